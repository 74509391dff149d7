#include "GameProcess.hpp"
#include "robot/Frames.hpp"
#include "robot/InputScriptWriter.hpp"
#include "robot/ObjectPaths.hpp"
#include "robot/ShippedContent.hpp"
#include "robot/StateDumpView.hpp"

#include "common/ChildProcess.hpp"
#include "common/TempDir.hpp"
#include "common/TestPaths.hpp"
#include "common/display/XvfbDisplay.hpp"
#include "engine/render/FrameImage.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// A new player's first minutes in a real window on an X server: the real pointer (XTEST through xdotool)
// presses the lobby's play button, steps through the first level's tutorial, drags the winning fence and goes
// on to the next level. What the window shows is held against the headless picture of the same moment.
//
// The windowed game runs an input script too, but one of `dump` commands only: it puts no input in, and it
// lets the test see where the buttons are and which frame the game is at, so that each step waits for the
// game, never for a guessed time, and a loaded machine only makes the run slower.

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace E2E;
using Environment = std::map<std::string, std::optional<std::string>>;

// Frames at the game's fixed 1/60 s step.
constexpr int kStepToStep = 2 * Frames::Fade + Frames::AfterFadeIn; // from a counted press to the next step's press
constexpr int kWinScreenSettles = 150;  // from the victory screen's first frame to its still picture
constexpr int kWatchEvery = 2;          // the windowed game's state is written every this many frames
constexpr int kWatchFrames = 60 * 60 * 5;
constexpr auto kStepTimeout = 90s;      // generous: a loaded machine runs the game at a fraction of its pace

// How far the window's picture may be from the headless one: the same layout, with room for the victory
// screen's turning rays caught at another angle and for rounding in the window's upload.
constexpr double kMeanChannelLimit = 4.0;
constexpr double kDifferingShareLimit = 0.02;

const ShippedContent& Content()
{
    static const ShippedContent content = ShippedContent::Load(TestCommon::AssetsDir());
    return content;
}

struct Pixel {
    double x = 0;
    double y = 0;
};

/// Where a board grid point is in the window, from the board area the dump reports and the board framing of
/// the shipped level scene: the board's world rectangle is fitted into the area, centred, and grid points lie
/// a quarter of a world unit apart. Only the outcome of the drag is checked, so a wrong figure here fails the
/// test rather than hiding a fault.
class BoardPixels {
public:
    static BoardPixels FromShippedScene(const nlohmann::json& areaRect)
    {
        const nlohmann::json scene = ReadJson(TestCommon::AssetsDir() / "ui" / "level" / "GameLevel.template.json");
        const nlohmann::json* framing = FindComponent(scene, "BoardFraming");
        if (framing == nullptr) {
            throw std::runtime_error("the level scene has no BoardFraming component");
        }
        BoardPixels board;
        board._minX = (*framing)["boardMin"][0].get<double>();
        board._minY = (*framing)["boardMin"][1].get<double>();
        board._maxX = (*framing)["boardMax"][0].get<double>();
        board._maxY = (*framing)["boardMax"][1].get<double>();
        const double x = areaRect[0].get<double>();
        const double y = areaRect[1].get<double>();
        const double w = areaRect[2].get<double>();
        const double h = areaRect[3].get<double>();
        board._scale = std::min(w / (board._maxX - board._minX), h / (board._maxY - board._minY));
        board._centreX = x + w / 2;
        board._centreY = y + h / 2;
        return board;
    }

    Pixel At(int gridX, int gridY) const
    {
        constexpr double kGridStep = 0.25;
        const double worldX = gridX * kGridStep;
        const double worldY = gridY * kGridStep;
        // Window rows grow downwards, world y upwards.
        return {_centreX + (worldX - (_minX + _maxX) / 2) * _scale,
                _centreY - (worldY - (_minY + _maxY) / 2) * _scale};
    }

private:
    static const nlohmann::json* FindComponent(const nlohmann::json& node, std::string_view type)
    {
        if (node.is_object()) {
            if (node.value("type", "") == type) {
                return &node;
            }
            for (const auto& [key, value] : node.items()) {
                if (const nlohmann::json* found = FindComponent(value, type)) {
                    return found;
                }
            }
        } else if (node.is_array()) {
            for (const nlohmann::json& value : node) {
                if (const nlohmann::json* found = FindComponent(value, type)) {
                    return found;
                }
            }
        }
        return nullptr;
    }

    double _minX = 0, _minY = 0, _maxX = 1, _maxY = 1;
    double _scale = 1;
    double _centreX = 0, _centreY = 0;
};

nlohmann::json LinesJson(const std::vector<GridLine>& lines)
{
    nlohmann::json json = nlohmann::json::array();
    for (const GridLine& line : lines) {
        json.push_back({{line.x1, line.y1}, {line.x2, line.y2}});
    }
    return json;
}

/// The statistics sink is not running here: the game's requests go to a closed port.
Environment Quiet()
{
    return {{"FENCELINE_STATS_URL", "http://127.0.0.1:9/event"},
            {"FENCELINE_FLOGS_URL", "http://127.0.0.1:9/addlog"},
            {"LC_ALL", "en_US.UTF-8"},
            {"SDL_AUDIODRIVER", "dummy"}};
}

class RealWindowRun : public testing::Test {
protected:
    /// The windowed game's latest state once `ready` holds for it; fails the test (with what the game
    /// showed last) after the timeout or when the game ended.
    StateDumpView WaitFor(const std::string& what, const std::function<bool(const StateDumpView&)>& ready)
    {
        const auto deadline = std::chrono::steady_clock::now() + kStepTimeout;
        std::string last = "no state written yet";
        while (std::chrono::steady_clock::now() < deadline) {
            StateDumpView state(ReadJson(live));
            if (state.Valid()) {
                if (ready(state)) {
                    return state;
                }
                last = "frame " + std::to_string(state.Json().value("frame", -1)) + " in " +
                       state.Json().value("scene", "?");
            }
            if (game == nullptr || !game->Running()) {
                throw std::runtime_error("the game ended while waiting for " + what + " (" + last + ")\n" +
                                         (game != nullptr ? game->Output() : std::string()));
            }
            std::this_thread::sleep_for(10ms);
        }
        throw std::runtime_error("timed out waiting for " + what + " (" + last + ")");
    }

    StateDumpView WaitForFrame(int frame)
    {
        return WaitFor("frame " + std::to_string(frame), [&](const StateDumpView& s) { return Frame(s) >= frame; });
    }

    static int Frame(const StateDumpView& state) { return state.Json().value("frame", -1); }

    void MoveTo(Pixel pixel)
    {
        int x = static_cast<int>(std::lround(pixel.x));
        int y = static_cast<int>(std::lround(pixel.y));
        // xdotool waits for a move to the pointer's own place until its time runs out (some 15 s), as the
        // move never shows; a pixel aside is the same place to a button.
        if (pointer && pointer->first == x && pointer->second == y) {
            ++x;
        }
        display.MovePointerInWindow(window, x, y);
        pointer = {x, y};
    }

    /// A click on the centre of the shown element, as the state reports it; returns the frame it was seen at.
    int ClickOn(const StateDumpView& state, std::string_view path)
    {
        const nlohmann::json* element = state.Element(path);
        if (element == nullptr) {
            throw std::runtime_error(std::string(path) + " is not shown at frame " + std::to_string(Frame(state)));
        }
        const nlohmann::json& r = (*element)["rect"];
        MoveTo({r[0].get<double>() + r[2].get<double>() / 2, r[1].get<double>() + r[3].get<double>() / 2});
        display.Click();
        return Frame(state);
    }

    /// A script of state dumps only, one every few frames, for as long as a slow run can take.
    void WriteWatchScript(const fs::path& file) const
    {
        InputScriptWriter script;
        for (int frame = 0; frame < kWatchFrames; frame += kWatchEvery) {
            script.At(frame).Dump(live);
        }
        script.Write(file);
    }

    /// The same path through the game, headless and scripted, pictured once the victory screen stands still.
    void PictureHeadlessVictory(const ShippedLevel& level, const fs::path& shot)
    {
        const fs::path dump = work.Path() / "headless-victory.json";
        InputScriptWriter script;
        script.At(30).Press(Paths::LobbyPlay);
        const int levelStart = script.Frame() + 1;
        script.At(levelStart + 1 + Frames::Fade + Frames::AfterFadeIn).Press(Paths::IntroTutorialNext);
        for (int step = 2; step <= Frames::IntroSteps; ++step) {
            script.Wait(kStepToStep).Press(Paths::IntroTutorialNext);
        }
        script.Wait(2 * Frames::Fade + 10);
        int lifted = script.Frame();
        for (std::size_t i = 0; i < level.solution.size(); ++i) {
            lifted = script.Line(level.solution[i]);
            script.At(lifted + 5);
        }
        // The victory screen comes about two seconds after the winning line.
        script.At(lifted + 2 * 60 + 10 + kWinScreenSettles).Shot(shot).Dump(dump).Quit();
        const fs::path file = work.Path() / "headless.txt";
        script.Write(file);
        TestCommon::ProgramResult run = TestCommon::RunProgram(
            {.argv = {FENCELINE_GAME, "--headless", "--data-dir", (work.Path() / "headless-data").string(),
                      "--input-script", file.string()},
             .environment = Quiet()},
            120s);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        StateDumpView state(ReadJson(dump));
        ASSERT_TRUE(state.Shows(Paths::WinNext)) << "the headless run is not on the victory screen";
    }

    TestCommon::TempDir work{"fenceline-realwindow"};
    fs::path data = work.Path() / "data";
    fs::path live = work.Path() / "live.json";
    TestDisplay::XvfbDisplay display{{.width = 1280, .height = 1024}};
    TestCommon::ChildProcess* game = nullptr;
    std::string window;
    std::optional<std::pair<int, int>> pointer;  // where MoveTo left it
};

TEST_F(RealWindowRun, TheRealPointerPlaysTheFirstLevelAndItsProgressIsStored)
{
    const ShippedLevel& level = Content().Level(1);
    ASSERT_EQ(level.id, Content().introTutorialId) << "the first level is the one with the intro tutorial";
    ASSERT_FALSE(level.solution.empty());
    const fs::path headlessShot = work.Path() / "headless.png";
    ASSERT_NO_FATAL_FAILURE(PictureHeadlessVictory(level, headlessShot));

    const fs::path watch = work.Path() / "watch.txt";
    WriteWatchScript(watch);
    const fs::path finalState = work.Path() / "final.json";
    Environment environment = Quiet();
    game = &display.Start("game",
                          {FENCELINE_GAME, "--data-dir", data.string(), "--input-script", watch.string(),
                           "--dump-state", finalState.string()},
                          environment);
    window = display.WaitForWindow(game->Pid()).value_or("");
    ASSERT_FALSE(window.empty()) << game->Output();
    ASSERT_TRUE(display.WaitForSize(window, 540, 960)) << game->Output();

    try {
        // The lobby, then its play button.
        StateDumpView lobby = WaitFor("the lobby's play button", [](const StateDumpView& s) {
            return s.Json().value("scene", "") == "LobbyScene" && s.Shows(Paths::LobbyPlay);
        });
        ClickOn(WaitForFrame(Frame(lobby) + 20), Paths::LobbyPlay);

        // The tutorial, step by step: press next once a step has faded in; a press that came too early
        // does not count, and the next try comes a step's time later, until the tutorial lets go of the board.
        StateDumpView tutorial = WaitFor("the intro tutorial", [](const StateDumpView& s) {
            return s.Json().value("scene", "") == "GameLevel" && s.Shows(Paths::IntroTutorialNext);
        });
        int pressAt = Frame(tutorial) + 1 + Frames::Fade + Frames::AfterFadeIn;
        int presses = 0;
        for (;;) {
            StateDumpView state = WaitFor("the next tutorial step", [&](const StateDumpView& s) {
                return !s.Shows(Paths::IntroTutorialNext) || Frame(s) >= pressAt;
            });
            if (!state.Shows(Paths::IntroTutorialNext)) {
                break;
            }
            ASSERT_LT(presses, 3 * Frames::IntroSteps) << "the tutorial does not end";
            const int seen = ClickOn(state, Paths::IntroTutorialNext);
            ++presses;
            // The press is handled within a few frames of the one seen; the next step counts from there.
            pressAt = Frame(WaitForFrame(seen + 4)) + kStepToStep;
        }
        EXPECT_GE(presses, Frames::IntroSteps);

        // The winning fence, dragged by the real pointer from wall to wall, a move in each frame or so.
        StateDumpView board = WaitForFrame(Frame(WaitFor("the board", [](const StateDumpView& s) {
                                               return s.Shows(Paths::BoardArea);
                                           })) + 10);
        const BoardPixels pixels = BoardPixels::FromShippedScene((*board.Element(Paths::BoardArea))["rect"]);
        for (const GridLine& line : level.solution) {
            const Pixel from = pixels.At(line.x1, line.y1);
            const Pixel to = pixels.At(line.x2, line.y2);
            MoveTo(from);
            display.PressButton();
            int frame = Frame(WaitForFrame(Frame(board) + kWatchEvery));
            constexpr int kMoves = 10;
            for (int k = 1; k <= kMoves; ++k) {
                const double t = static_cast<double>(k) / kMoves;
                MoveTo({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
                frame = Frame(WaitForFrame(frame + kWatchEvery));
            }
            // At rest on the far wall for a moment, as a finger lifts.
            frame = Frame(WaitForFrame(frame + 4));
            display.ReleaseButton();
            board = WaitForFrame(frame + 5);
        }
        StateDumpView won = WaitFor("the level to be won", [](const StateDumpView& s) {
            return s.Json().contains("level") && s.Level().value("result", "") == "won";
        });
        EXPECT_EQ(won.Level()["id"], level.id);
        EXPECT_EQ(won.Level()["lines"], LinesJson(level.solution)) << "the kept lines, against the solution";

        // The victory screen as X shows it, against the headless picture of it.
        StateDumpView victory = WaitFor("the victory screen", [](const StateDumpView& s) { return s.Shows(Paths::WinNext); });
        victory = WaitForFrame(Frame(victory) + kWinScreenSettles);
        std::string error;
        auto shown = display.Screenshot(window, &error);
        ASSERT_TRUE(shown.has_value()) << error;
        auto pictured = Engine::Render::FrameImage::Load(headlessShot);
        ASSERT_TRUE(pictured.has_value());
        ASSERT_EQ(shown->Width(), pictured->Width());
        ASSERT_EQ(shown->Height(), pictured->Height());
        const TestDisplay::ImageDifference difference = TestDisplay::CompareImages(*shown, *pictured);
        RecordProperty("window_mean_channel_difference", std::to_string(difference.meanChannel));
        RecordProperty("window_differing_share", std::to_string(difference.differingShare));
        EXPECT_LT(difference.meanChannel, kMeanChannelLimit);
        EXPECT_LT(difference.differingShare, kDifferingShareLimit);
        // Both pictures stay with the display's logs, to be looked at.
        shown->SavePng(display.LogDir() / "window.png");
        fs::copy_file(headlessShot, display.LogDir() / "headless.png", fs::copy_options::overwrite_existing);

        // Next: the second level starts.
        ClickOn(victory, Paths::WinNext);
        const std::string secondId = Content().Level(2).id;
        WaitFor("the second level", [&](const StateDumpView& s) {
            return s.Json().contains("level") && s.Level().value("id", "") == secondId;
        });
    } catch (const std::exception& failed) {
        FAIL() << failed.what() << "\n" << game->Output()
               << "\n(FENCELINE_KEEP_DISPLAY_LOGS=1 keeps the display's logs, in " << display.LogDir() << ")";
    }

    display.PressKeys("ctrl+q");
    ASSERT_EQ(game->Wait(30s).value_or(-1), 0) << game->Output();
    StateDumpView state(ReadJson(finalState));
    ASSERT_TRUE(state.Valid()) << game->Output();
    EXPECT_EQ(state.Json()["scene"], "GameLevel");
    EXPECT_EQ(state.Level()["id"], Content().Level(2).id);
    EXPECT_EQ(state.Prefs()["CurLevelIdx"], 1);
    const nlohmann::json stored = ReadJson(data / "prefs.json");
    ASSERT_TRUE(stored.is_object());
    EXPECT_EQ(stored["CurLevelIdx"], 1) << "the progress is in the preferences file";
    EXPECT_EQ(stored["LevelIdxToPlay"], 1);
}

} // namespace
