/*
 * Plays input scripts against a headless runtime and checks which pointer events, key names,
 * button clicks, files and error texts come out, and in which frame. Play parses the text and then
 * drives the frames in a fixed order: BeforeFrame, Step, AfterFrame. What the board surface raises
 * is appended to one shared list, which the tests read through Kinds and OfKind once the run is
 * over. Errors and exceptions are read from the captured console instead. The last test needs no
 * scene and only asks a runner for its last frame.
 */
#include "app/ScriptRunner.hpp"

#include "HeadlessScene.hpp"
#include "common/ConsoleCapture.hpp"
#include "engine/render/Camera.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/InputSystem.hpp"
#include "engine/ui/PointerSurface.hpp"
#include "game/board/Utils.hpp"

#include <SDL.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace {

using Engine::Render::ScreenPoint;
using Engine::UI::PointerEventKind;
using K = PointerEventKind;

// One pointer event as the board raised it, stamped with the frame in which its handler ran.
// Position and delta are held by value, so they can be read after the run.
struct Received {
    int frame;
    PointerEventKind kind;
    ScreenPoint position;
    Engine::Vector2 delta;
};

class ScriptRunnerTest : public testing::Test {
protected:
    ScriptRunnerTest()
    {
        canvas = &scene.MakeCanvas("Canvas");
        board = &runtime.CreateObject("Board")->AddComponent<Engine::UI::PointerSurface>();
        // One handler is subscribed per kind, and each lambda carries its own copy of the kind as
        // the label of what it records.
        for (K kind : {K::Down, K::BeginDrag, K::Drag, K::Up, K::EndDrag, K::Click}) {
            Engine::Event<const Engine::UI::PointerEventData&>* event = nullptr;
            switch (kind) {
            case K::Down: event = &board->PointerDown; break;
            case K::BeginDrag: event = &board->BeginDrag; break;
            case K::Drag: event = &board->Drag; break;
            case K::Up: event = &board->PointerUp; break;
            case K::EndDrag: event = &board->EndDrag; break;
            // Click is the one kind of the list above that reaches this branch.
            default: event = &board->Click; break;
            }
            subscriptions += event->Subscribe([this, kind](const Engine::UI::PointerEventData& data) {
                // All kinds go into the same list, so the order between them is kept. While a
                // handler runs, frameCount already includes the current frame, which is why
                // Frame() takes one off.
                received.push_back({Frame(), kind, data.position, data.delta});
            });
        }
    }

    /// The number of the frame being run, counted from 0 as the script counts.
    int Frame() const { return static_cast<int>(runtime.GetTime().frameCount) - 1; }

    /// Plays the script as a run does: its input queued before each Step, its shots and dumps after.
    ScriptRunner Play(const std::string& text, int frames)
    {
        InputScriptResult read = ParseInputScript(text, "S");
        EXPECT_TRUE(read.script.has_value()) << read.error;
        // A text that does not parse fails the test without ending it, so an empty script takes
        // its place and the frames still run.
        ScriptRunner runner(read.script.value_or(InputScript{}));
        // The quit request is looked at between frames only: the frame that asks to quit still
        // gets its AfterFrame, and no further frame starts.
        for (int frame = 0; frame < frames && !runtime.QuitRequested(); ++frame) {
            // The frame number passed here starts at 0 with each call, whereas Frame() counts the
            // runtime's own frames. The two agree only if the runtime was not stepped before.
            runner.BeforeFrame(runtime, frame);
            runtime.Step(1.0 / 60.0);
            runner.AfterFrame(runtime, frame);
        }
        // The runner is handed back so that a test can ask it about quitting, failed writes and
        // its last frame.
        return runner;
    }

    // Drops frames and positions, so that a whole sequence of events can be compared at once.
    std::vector<K> Kinds() const
    {
        std::vector<K> kinds;
        for (const Received& r : received) {
            kinds.push_back(r.kind);
        }
        return kinds;
    }
    // Keeps the order in which the events were raised: entry n is the n-th event of this kind.
    std::vector<Received> OfKind(K kind) const
    {
        std::vector<Received> found;
        for (const Received& r : received) {
            if (r.kind == kind) {
                found.push_back(r);
            }
        }
        return found;
    }

    // Members are built from top to bottom and destroyed in reverse. The console therefore
    // captures before the scene exists, runtime refers to a scene already built, and the
    // subscriptions are released before the scene goes.
    TestCommon::ConsoleCapture console;
    AppTest::HeadlessScene scene;
    Engine::Runtime& runtime = scene.Runtime();
    Engine::UI::Canvas* canvas = nullptr;
    Engine::UI::PointerSurface* board = nullptr;
    Engine::SubscriptionSet subscriptions;
    std::vector<Received> received;
};

TEST_F(ScriptRunnerTest, PointerInputIsHandledAtTheStartOfItsFrameInWindowPixels)
{
    // A + counts from the frame of the line before, so the three lines fall in frames 2, 2 + 3 = 5
    // and 5 + 1 = 6.
    Play("@2 down 100 200\n"
         "+3 move 140 200\n"
         "+1 up 140 200\n",
         10);
    // The first move after the press raises BeginDrag and Drag in one frame, and the release
    // raises Up before EndDrag. No Click is expected after a drag. The assertion ends the test on
    // a mismatch, since the entries are indexed below.
    ASSERT_EQ(Kinds(), (std::vector<K>{K::Down, K::BeginDrag, K::Drag, K::Up, K::EndDrag}));
    const std::vector<int> frames = {2, 5, 5, 6, 6};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(received[i].frame, frames[i]) << i;
    }
    // Window pixels count rows from the top; the engine's screen points count them from the bottom.
    EXPECT_EQ(received[0].position, (ScreenPoint{100, 760}));
    // Entry 3 is the release. Row 200 of the 960 rows gives 960 - 200 = 760, as for the press.
    EXPECT_EQ(received[3].position, (ScreenPoint{140, 760}));
}

// A drag script with the frames and positions it must produce. The press is not part of drags: it
// happens at the starting point in downFrame.
struct DragCase {
    std::string script;
    int downFrame;
    std::vector<std::pair<int, float>> drags;  ///< frame and x of every Drag
    int upFrame;
};

// GoogleTest finds this function by its argument type and shows its text for a failing case. The
// cases' scripts end in a line break, which is cut off here.
void PrintTo(const DragCase& c, std::ostream* out) { *out << c.script.substr(0, c.script.size() - 1); }

// Takes only the parameter interface from GoogleTest, because the fixture already brings the
// testing::Test base that TestWithParam would add a second time.
class ScriptDragTest : public ScriptRunnerTest, public testing::WithParamInterface<DragCase> {};

TEST_P(ScriptDragTest, SpreadsItsMovesOverItsFramesAndLiftsAFrameLater)
{
    const DragCase& c = GetParam();
    // The longest case lifts in frame 14, so 30 frames leave room for a late or repeated event to
    // show up.
    Play(c.script, 30);
    std::vector<Received> downs = OfKind(K::Down);
    std::vector<Received> ups = OfKind(K::Up);
    ASSERT_EQ(downs.size(), 1u);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(downs[0].frame, c.downFrame);
    EXPECT_EQ(downs[0].position, (ScreenPoint{100, 860}));
    std::vector<std::pair<int, float>> drags;
    for (const Received& r : OfKind(K::Drag)) {
        drags.emplace_back(r.frame, r.position.x);
        // Both ends of the drag lie in row 100, so the moves between them must stay at 960 - 100 =
        // 860.
        EXPECT_EQ(r.position.y, 860);
    }
    EXPECT_EQ(drags, c.drags);
    EXPECT_EQ(ups[0].frame, c.upFrame);
    EXPECT_EQ(ups[0].position, (ScreenPoint{200, 860}));
    EXPECT_EQ(OfKind(K::EndDrag).size(), 1u);
}

// For a start in frame s with n moves, move k falls in frame s + k at x = 100 + 100 * k / n, and
// the release in frame s + n + 1. With s = 1 and n = 4 that gives 125, 150, 175 and 200 in frames
// 2 to 5, then the release in frame 6. The second case leaves the count out and gets 10 moves: 110
// in frame 4, release in 3 + 10 + 1 = 14. With one move the pointer goes straight to the end.
INSTANTIATE_TEST_SUITE_P(
    Frames, ScriptDragTest,
    testing::Values(DragCase{"@1 drag 100 100 200 100 4\n", 1, {{2, 125}, {3, 150}, {4, 175}, {5, 200}}, 6},
                    DragCase{"@3 drag 100 100 200 100\n",
                             3,
                             {{4, 110}, {5, 120}, {6, 130}, {7, 140}, {8, 150}, {9, 160}, {10, 170}, {11, 180},
                              {12, 190}, {13, 200}},
                             14},
                    DragCase{"@0 drag 100 100 200 100 1\n", 0, {{1, 200}}, 2}));

TEST_F(ScriptRunnerTest, ALineGoesBetweenGridPointsAndRestsOnItsEndBeforeItLifts)
{
    auto& camera = runtime.CreateObject("Camera")->AddComponent<Engine::Render::Camera>();
    Engine::Vector3 low = Utils::ConvertGridPositionToWorldPosition(0, 0);
    Engine::Vector3 high = Utils::ConvertGridPositionToWorldPosition(33, 39);
    // The rectangle spans the grid points (0, 0) to (33, 39) with one world unit to spare on each
    // side.
    camera.FrameWorldRect({low.x - 1, low.y - 1}, {high.x + 1, high.y + 1});
    // Goes the way back from a screen point to a grid point, so the test depends on no pixel
    // values of the camera's framing.
    auto gridOf = [&](ScreenPoint point) {
        return Utils::ConvertWorldPositionToGridPosition(camera.ScreenToWorldPoint(point));
    };

    ScriptRunner runner = Play("@4 line 2 3 20 30 5\n", 20);
    // Press in frame 4, five moves in frames 5 to 9, three resting moves in 10 to 12, release in
    // 13.
    EXPECT_EQ(runner.LastFrame(), 4 + 5 + 3 + 1);
    std::vector<Received> downs = OfKind(K::Down);
    std::vector<Received> drags = OfKind(K::Drag);
    std::vector<Received> ups = OfKind(K::Up);
    ASSERT_EQ(downs.size(), 1u);
    ASSERT_EQ(ups.size(), 1u);
    ASSERT_EQ(drags.size(), 8u);
    EXPECT_EQ(downs[0].frame, 4);
    EXPECT_EQ(gridOf(downs[0].position), (GridPoint{2, 3}));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(drags[i].frame, 5 + i);
    }
    // Entry 4 is the fifth and last travelling move, the one that must reach the end point.
    EXPECT_EQ(gridOf(drags[4].position), (GridPoint{20, 30}));
    // The finger rests: three more moves on the spot before the release.
    for (int i = 5; i < 8; ++i) {
        EXPECT_EQ(drags[i].position, drags[4].position);
        // A resting move still raises Drag, with nothing moved since the one before.
        EXPECT_EQ(drags[i].delta, (Engine::Vector2{0, 0}));
    }
    EXPECT_EQ(ups[0].frame, 13);
    EXPECT_EQ(ups[0].position, drags[4].position);
}

TEST_F(ScriptRunnerTest, ALineWithoutACameraIsAnErrorAndTheRunGoesOn)
{
    // This test creates no camera, so the grid points of the first line cannot be turned into
    // pixels. The second line presses without lifting, which leaves a single Down as proof that
    // the script went on.
    Play("@1 line 0 0 5 5 2\n@2 down 10 10\n", 10);
    EXPECT_EQ(Kinds(), (std::vector<K>{K::Down})) << "only the down of line 2";
    EXPECT_EQ(console.Texts(Engine::LogType::Error),
              (std::vector<std::string>{
                  "input script S line 1 (frame 1): line: there is no camera to place the grid points with; the "
                  "line is not drawn"}));
}

TEST_F(ScriptRunnerTest, APressIsHitTestedLikeAClickSoACoveredElementGetsNothing)
{
    int under = 0;
    int over = 0;
    int side = 0;
    scene.MakeButton("Under", canvas->GetGameObject(), {100, 100, 200, 200}, under);
    // This button is made after "Under" and spans 50 to 350 both ways, so it covers the whole of
    // "Under", whose centre is (200, 200).
    scene.MakeButton("Over", canvas->GetGameObject(), {50, 50, 300, 300}, over);
    // Half under "Over": its centre (375, 150) is not.
    scene.MakeButton("Side", canvas->GetGameObject(), {300, 100, 150, 100}, side);
    // A press acts at the centre of the named element and goes to whatever lies on top there. The
    // first line therefore clicks "Over", which with its own press makes two.
    Play("@1 press Canvas/Under\n@2 press Canvas/Side\n@3 press Canvas/Over\n", 5);
    EXPECT_EQ(under, 0);
    EXPECT_EQ(over, 2);
    EXPECT_EQ(side, 1);
    EXPECT_TRUE(received.empty()) << "each press landed on an element";
    // A press that lands on a covering element is not reported as an error.
    EXPECT_TRUE(console.Texts(Engine::LogType::Error).empty());
}

TEST_F(ScriptRunnerTest, APressOfAHiddenOrUnknownElementIsAnErrorAndTheRunGoesOn)
{
    int hidden = 0;
    int shown = 0;
    // Switching the object off leaves its path known, so the message must differ from that of a
    // path which does not exist.
    scene.MakeButton("Hidden", canvas->GetGameObject(), {0, 0, 100, 100}, hidden).GetGameObject().SetActive(false);
    scene.MakeButton("Shown", canvas->GetGameObject(), {200, 0, 100, 100}, shown);
    // A line that fails still counts as the base of the next +1: the presses fall in frames 1, 2
    // and 3.
    Play("@1 press Canvas/Hidden\n"
         "+1 press Canvas/Missing\n"
         "+1 press Canvas/Shown\n",
         5);
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(console.Texts(Engine::LogType::Error),
              (std::vector<std::string>{
                  "input script S line 1 (frame 1): press Canvas/Hidden: the element is not shown",
                  "input script S line 2 (frame 2): press Canvas/Missing: no interface element has this path"}));
}

// Puts a key event into SDL's own queue. SDL_PushEvent returns 1 when the event was added, 0 when
// a filter dropped it and a negative number on error. A failed assertion leaves only this helper;
// the calling test goes on, marked as failed.
void PushKey(Uint32 type, SDL_Keycode key, Uint16 modifiers, Uint8 repeat = 0)
{
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = key;
    event.key.keysym.mod = modifiers;
    event.key.repeat = repeat;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

TEST_F(ScriptRunnerTest, KeysFromThePlatformAndFromTheScriptRaiseTheSameKeyDown)
{
    std::vector<std::pair<int, std::string>> keys;
    Engine::Subscription subscription = scene.Input().KeyDown.Subscribe(
        [&](const std::string& name) { keys.emplace_back(Frame(), name); });

    PushKey(SDL_KEYDOWN, SDLK_ESCAPE, KMOD_NONE);
    PushKey(SDL_KEYDOWN, SDLK_ESCAPE, KMOD_NONE, 1);  // held: the system repeats it
    PushKey(SDL_KEYUP, SDLK_ESCAPE, KMOD_NONE);
    // The Num Lock state must leave no trace in the key's name.
    PushKey(SDL_KEYDOWN, SDLK_q, KMOD_LCTRL | KMOD_NUM);
    // Left and right modifiers give the same name, and Alt comes before Shift.
    PushKey(SDL_KEYDOWN, SDLK_RETURN, KMOD_RALT | KMOD_LSHIFT);
    // A modifier pressed alone arrives with its own modifier bit set, yet must not be named as a
    // combination with itself.
    PushKey(SDL_KEYDOWN, SDLK_LSHIFT, KMOD_LSHIFT);
    PushKey(SDL_KEYDOWN, SDLK_F11, KMOD_NONE);
    runtime.Step(1.0 / 60.0);
    // Seven events went in and five names come out: the repeat and the release raise nothing. One
    // Step handles the whole queue, in the order pushed.
    const std::vector<std::pair<int, std::string>> platform = {
        {0, "Escape"}, {0, "Ctrl+Q"}, {0, "Alt+Shift+Return"}, {0, "Left Shift"}, {0, "F11"}};
    EXPECT_EQ(keys, platform);

    keys.clear();
    // Letter case and the order of modifiers in the script do not matter; the names come out as
    // the platform's do. The +0 keeps the third key in the frame of the second.
    Play("@1 key ctrl+q\n+1 key Escape\n+0 key shift+alt+RETURN\n", 4);
    const std::vector<std::pair<int, std::string>> scripted = {{2, "Ctrl+Q"}, {3, "Escape"}, {3, "Alt+Shift+Return"}};
    EXPECT_EQ(keys, scripted) << "the runtime ran one frame before the script started";
}

TEST_F(ScriptRunnerTest, AKeyHandlerThatRaisesIsReportedAndTheOtherKeysGoOut)
{
    std::vector<std::string> keys;
    // Subscribed before the recording handler: its exception for R keeps R from being recorded,
    // while N, in the same frame, gets through.
    Engine::Subscription failing = scene.Input().KeyDown.Subscribe([](const std::string& name) {
        if (name == "R") {
            throw std::runtime_error("boom");
        }
    });
    Engine::Subscription recording =
        scene.Input().KeyDown.Subscribe([&](const std::string& name) { keys.push_back(name); });
    Play("@0 key R\n@0 key N\n", 1);
    EXPECT_EQ(keys, (std::vector<std::string>{"N"}));
    ASSERT_EQ(console.Texts(Engine::LogType::Exception).size(), 1u);
    EXPECT_NE(console.Texts(Engine::LogType::Exception)[0].find("boom"), std::string::npos);
}

TEST_F(ScriptRunnerTest, ShotsAndDumpsSeeTheirFrameDrawnAndQuitEndsTheRunAfterIt)
{
    TestCommon::TempDir out;
    std::vector<std::string> keys;
    Engine::Subscription subscription =
        scene.Input().KeyDown.Subscribe([&](const std::string& name) { keys.push_back(name); });
    int clicks = 0;
    scene.MakeButton("Button", canvas->GetGameObject(), {0, 0, 100, 100}, clicks);
    // The quit stands first on purpose: the shot, dump and key of the same frame must still take
    // effect after it in the text.
    std::string script = "@3 quit\n"
                         "@3 shot " + (out / "frame3.png").string() + "\n"
                         "@3 dump " + (out / "frame3.json").string() + "\n"
                         "@3 key R\n"
                         "@4 key N\n";
    ScriptRunner runner = Play(script, 10);
    EXPECT_TRUE(runner.Quit());
    EXPECT_TRUE(runtime.QuitRequested());
    EXPECT_EQ(runtime.ExitCode(), 0);
    EXPECT_EQ(runtime.GetTime().frameCount, 4) << "frames 0 to 3";
    EXPECT_EQ(keys, (std::vector<std::string>{"R"})) << "input of frame 3 acts; frame 4 never runs";
    EXPECT_FALSE(runner.WriteFailed());

    std::ifstream png(out / "frame3.png", std::ios::binary);
    // Zeroed, so that a missing or short file fails the comparison instead of leaving the bytes
    // undefined. The letters PNG stand at bytes 1 to 3 of the format's signature.
    char signature[8] = {};
    png.read(signature, 8);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    std::ifstream dump(out / "frame3.json");
    // With exceptions off, a damaged file yields a discarded value and the checks below fail
    // normally.
    nlohmann::json state = nlohmann::json::parse(dump, nullptr, false);
    EXPECT_EQ(state["frame"], 3);
    // Entry 0 is the canvas itself, entry 1 the button.
    ASSERT_EQ(state["ui"].size(), 2u) << state.dump();
    EXPECT_EQ(state["ui"][1]["path"], "Canvas/Button");
}

TEST_F(ScriptRunnerTest, AShotOrDumpThatCannotBeWrittenIsCountedAndTheRunGoesOn)
{
    TestCommon::TempDir out;
    std::filesystem::create_directories(out / "taken");
    std::vector<std::string> keys;
    Engine::Subscription subscription =
        scene.Input().KeyDown.Subscribe([&](const std::string& name) { keys.push_back(name); });
    // A folder already stands at the dump's path, so no file can be put there. The key in frame 2
    // shows that the frames after the failure are still played.
    ScriptRunner runner = Play("@1 dump " + (out / "taken").string() + "\n@2 key R\n", 4);
    EXPECT_TRUE(runner.WriteFailed());
    EXPECT_EQ(keys, (std::vector<std::string>{"R"}));
    EXPECT_TRUE(std::filesystem::is_directory(out / "taken"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.Path()), {}), 1) << "no temporary file is left";
}

TEST(ScriptRunnerFrames, TheLastFrameCountsADragsRelease)
{
    // A drag ends at start + moves + 1, so 5 + 4 + 1 = 10. A line adds three resting moves: 5 + 2
    // + 3 + 1 = 11. Without a count a drag has 10 moves and ends at 16, later than the key in
    // frame 6. In the last case the drag ends at 8, so the dump in frame 20 decides. Without
    // commands the answer is -1.
    const std::vector<std::pair<std::string, int>> cases = {
        {"", -1},
        {"# nothing but a comment\n", -1},
        {"@5 quit\n", 5},
        {"@5 drag 0 0 1 1 4\n", 10},
        {"@5 line 0 0 1 1 2\n", 11},
        {"@5 drag 0 0 1 1\n@6 key R\n", 16},
        {"@5 drag 0 0 1 1 2\n@20 dump x.json\n", 20},
    };
    for (const auto& [text, last] : cases) {
        InputScriptResult read = ParseInputScript(text, "S");
        ASSERT_TRUE(read.script) << read.error;
        EXPECT_EQ(ScriptRunner(*read.script).LastFrame(), last) << text;
    }
}

} // namespace
