#pragma once

#include "app/AppTestSupport.hpp"
#include "engine/render/ScreenPoint.hpp"
#include "engine/render/Window.hpp"
#include "game/board/GridPoint.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <memory>
#include <string>
#include <vector>

class GameLogic;

namespace AppTest {

/// Fixture levels for the level scene: the texts of the levels and of one chapter holding them in order,
/// with the shipped skins (so every template the scene makes is the real one).
struct LevelSet {
    std::vector<nlohmann::json> levels;  ///< LevelConfig records
    std::string introTutorialLevelId = "none";
    std::string bushTutorialLevelId = "none";
    /// Levels per chapter, in order; empty: one chapter of every level. Chapters take the shipped skins in turn.
    std::vector<int> chapterSizes;
};

/// A level record: `id`, `lines` lines, units as {x, y, zombie}, walls and the right solution as
/// {x1, y1, x2, y2}.
nlohmann::json Level(const std::string& id, int lines, const std::vector<std::array<int, 3>>& units,
                     const std::vector<std::array<int, 4>>& walls, const std::vector<std::array<int, 4>>& solution = {});

/// The screen of a run: its size in pixels and the insets of a simulated phone.
struct ScreenSettings {
    int width = 540;
    int height = 960;
    Engine::Render::SafeAreaInsets insets;
};

/// The level scene of the game over fixture levels, headless at 540 x 960, entered directly (as `--scene
/// GameLevel` does) with the level to play stored first. Input goes through the engine's pointer path.
class LevelWorld {
public:
    explicit LevelWorld(LevelSet set, int levelIdxToPlay = 0, int curLevelIdx = -1, ScreenSettings screen = {});

    AppWorld& World() { return *_world; }
    Engine::Runtime& Runtime() { return _world->Runtime(); }
    GameLogic& Logic();
    /// Loads the level scene again (as replaying does) and runs its first frame.
    void Open();

    void Frames(int count);
    /// Frames of 1/60 s covering at least `seconds`.
    void Seconds(double seconds);

    Engine::Render::ScreenPoint ScreenOf(GridPoint point);
    /// A finger's drag from one grid point to another over `frames` moves, resting on the end for 3 frames
    /// before it lifts; `pointer` tells fingers apart.
    void Line(GridPoint from, GridPoint to, int frames = 6, int pointer = -1);
    /// A click at the centre of the element at `path` (a path from the scene root, as in state dumps); false
    /// when no such element is shown.
    bool Press(const std::string& path);
    bool Shown(const std::string& path);

    int Pref(const char* key);
    std::vector<nlohmann::json> Progressions() const;

private:
    LevelSet _set;
    std::unique_ptr<AppWorld> _world;
};

} // namespace AppTest
