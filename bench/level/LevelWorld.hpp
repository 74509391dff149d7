#pragma once

#include "engine/render/ScreenPoint.hpp"
#include "game/board/GridPoint.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace Engine {
class GameObject;
class Runtime;
}
namespace Engine::Render {
class Window;
}
namespace Engine::UI {
class InputSystem;
}
class GameLogic;

struct LevelWorldSettings {
    /// false: a real window on the display the environment names (DISPLAY), presented as a player sees it;
    /// the construction then raises when there is none.
    bool headless = true;
};

/// The game as its main program builds it, at 540 x 960 (headless unless asked otherwise): the presentation, the dummy audio
/// device, web requests and the advertising SDK, the game's components and scenes, over the shipped and
/// generated assets and a temporary data dir. The level to play is stored in the preferences the way the
/// progress store keeps it; the world starts where a player does (the preload scene, then the lobby), so
/// the level scene finds its services made.
class LevelWorld {
public:
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 960;
    static constexpr double kFrame = 1.0 / 60.0;

    /// Raises std::runtime_error when no shipped level has that id.
    explicit LevelWorld(const std::string& levelId, LevelWorldSettings settings = {});
    ~LevelWorld();
    LevelWorld(const LevelWorld&) = delete;
    LevelWorld& operator=(const LevelWorld&) = delete;

    Engine::Runtime& Runtime() { return *_runtime; }
    Engine::Render::Window& Window() { return *_window; }
    Engine::UI::InputSystem& Input() { return *_input; }

    /// Loads the level scene (at once, between frames); the next frame is its first.
    void LoadLevel();
    /// Loads the level scene and runs frames until its board is built and a little longer, so that the
    /// level's opening (counter, music) has settled. Raises std::runtime_error when the board never comes.
    void PlayLevel();
    void Frame();
    /// Frames paced to real time as the game's loop paces them: each one waits for the next 1/60 s.
    void PacedFrames(int count);
    /// The level scene's controller; raises std::runtime_error outside the level scene.
    GameLogic& Logic();
    /// The object at `path` from the level scene's root, or nullptr.
    Engine::GameObject* SceneObject(const std::string& path);

    /// Where a grid point shows, through the level camera, as the drawer reads a finger back.
    Engine::Render::ScreenPoint ScreenOf(GridPoint point);
    /// A finger drawing from one grid point to another through the input system: down, `frames` moves,
    /// a rest on the end point for 3 frames, and the frame of the up, in which the drawer judges the line.
    void DrawLine(GridPoint from, GridPoint to, int frames = 10);

private:
    std::filesystem::path _data;
    std::unique_ptr<Engine::Runtime> _runtime;
    Engine::Render::Window* _window = nullptr;
    Engine::UI::InputSystem* _input = nullptr;
};
