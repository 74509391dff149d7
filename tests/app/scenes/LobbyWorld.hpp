#pragma once

#include "app/AppTestSupport.hpp"
#include "engine/render/FrameImage.hpp"
#include "engine/render/Window.hpp"
#include "engine/runtime/Device.hpp"
#include "engine/ui/Presentation.hpp"

#include <optional>
#include <string>
#include <vector>

class GameModelService;
class LevelSelectorScreen;
class MainMenuLogic;

namespace LobbyTest {

/// The chapters' looks, by position: the shipped pictures of the three skins.
extern const std::vector<std::string> kSkins;

struct LobbySettings {
    /// Level counts of the chapters, in order; chapter c uses the pictures of kSkins[c % 3].
    std::vector<int> chapters{8, 8};
    int width = 540;
    int height = 960;
    Engine::Render::SafeAreaInsets insets;
    /// Stored progress before the run starts; absent keys are left out of the preferences file.
    std::optional<int> curLevelIdx;
    std::optional<int> levelIdxToPlay;
    std::optional<int> finalLevelWonIdx;
};

/// A headless run of the real lobby scene over a small configuration written for the test, with the whole
/// presentation (window, canvases, the engine's pointer path), the shipped templates and pictures, and the
/// run's real preferences file.
class LobbyWorld {
public:
    explicit LobbyWorld(LobbySettings settings = {});
    ~LobbyWorld();

    Engine::Runtime& Runtime() { return _world.Runtime(); }
    AppTest::AppWorld& App() { return _world; }
    Engine::UI::InputSystem& Input() { return *_input; }
    Engine::Render::Window& Window() { return *_window; }

    /// Loads "LobbyScene" as the first scene of the run and draws its first frames.
    void Open(int frames = 2);
    MainMenuLogic& Logic();
    LevelSelectorScreen& Selector();
    GameModelService& Model();

    /// The object at a path from the lobby scene's root ("Lobby/SafeArea/PlayButton"); throws when absent.
    Engine::GameObject& Find(const std::string& path);
    Engine::GameObject* TryFind(const std::string& path);
    bool Shown(const std::string& path) { return Find(path).ActiveInHierarchy(); }
    /// A level's button in the open selector, by its shown number.
    Engine::GameObject& LevelButton(int number);
    /// A row of the open selector, counted from 1 over the whole list.
    Engine::GameObject& Row(int number);

    /// The element's rectangle on the screen, in pixels (origin lower left, y up).
    static Engine::PixelRect ScreenRect(const Engine::GameObject& element);
    /// A press and release at the centre of the element through the input system, then `frames` frames.
    void Click(const Engine::GameObject& element, int frames = 1);
    void Click(const std::string& path, int frames = 1) { Click(Find(path), frames); }
    void Frames(int count) { _world.Frames(count); }

    /// What a fresh run would read from the preferences file.
    int Stored(const std::string& key, int fallback = -100);
    std::string PrefsFileText();
    /// The lines the console wrote as errors or exceptions.
    std::vector<std::string> Problems();

    const LobbySettings& Settings() const { return _settings; }
    /// Pictures of the chapter at a position (the skin's level pictures and silhouettes).
    static std::string Picture(int chapter, const std::string& part);

private:
    LobbySettings _settings;
    AppTest::AppWorld _world;
    Engine::Render::Window* _window = nullptr;
    Engine::UI::InputSystem* _input = nullptr;
};

} // namespace LobbyTest
