/*
 * Checks loading pictures and texts by name through a runtime's resources, both at once and with a
 * completion callback. The fixture writes real files to a temporary folder and runs a headless
 * window, whose picture cache decodes them and counts how often it does. An asynchronous request
 * returns an operation right away; the next step of the runtime completes it before the components
 * update. Callbacks and updates write to one shared journal, so its content proves the order of
 * events. Each picture request names a target object, and its callback is dropped if that target
 * has been destroyed first.
 */
#include "engine/render/Camera.hpp"
#include "engine/render/FrameImage.hpp"
#include "engine/render/PictureCache.hpp"
#include "engine/render/RenderComponents.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Window.hpp"
#include "engine/runtime/Runtime.hpp"

#include "common/ConsoleCapture.hpp"
#include "common/TempDir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Engine;

namespace {

constexpr double kStep = 1.0 / 60.0;
// The three channels differ from each other, so a mix-up of their order would show in the
// comparison.
constexpr Render::Rgba8 kDotColour{10, 200, 30};

// Turns a result into one line that the journal can be compared with, such as "dot loaded 7x3" or
// "missing not found". The size is added when the result carries one.
std::string Describe(const PictureLoad& load)
{
    // Indexed by the numeric value of the status, so the order of these words must match the order
    // of the enum.
    static const char* const statuses[] = {"loaded", "not found", "unreadable"};
    std::string text = load.name + " " + statuses[static_cast<int>(load.status)];
    if (load.nativeSize) {
        text += " " + std::to_string(int(load.nativeSize->x)) + "x" + std::to_string(int(load.nativeSize->y));
    }
    return text;
}

// Notes each frame's update, to place the completions within the frame.
class UpdateProbe : public Component {
public:
    // Must be set before the first frame, because Update uses it without a check; MakeTarget does
    // so right after adding the component.
    std::vector<std::string>* journal = nullptr;
    void Update(float) override { journal->push_back("update"); }
};

// A headless game over real picture files: a 7 x 3 PNG, a 240 x 60 SVG, a PNG that is not one, and a text.
class PictureLoadTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The folder has to exist before the files below can be written into it.
        std::filesystem::create_directories(_assets.Path() / "ui");
        ASSERT_TRUE(Render::FrameImage(7, 3, {kDotColour.r, kDotColour.g, kDotColour.b, 255}).SavePng(_assets / "ui/dot.png"));
        Write("ui/wide.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"240\" height=\"60\" viewBox=\"0 0 240 60\">"
                             "<rect width=\"240\" height=\"60\" fill=\"#0000ff\"/></svg>");
        // The name promises a PNG but the content is plain text, so the file is found and then
        // fails to decode.
        Write("ui/broken.png", "this is not a picture");
        Write("notes.txt", "some notes");
        _runtime = std::make_unique<Runtime>(RuntimeSettings{{_assets.Path()}, {}, {}});
        Render::RegisterComponents(_runtime->Components());
        auto window = std::make_shared<Render::Window>(
            *_runtime, Render::WindowSettings{.headless = true, .width = 200, .height = 200});
        // Kept as a plain pointer for the counters and the last frame. It is taken before the
        // shared pointer is moved into the runtime, and is valid as long as that runtime keeps the
        // window.
        _window = window.get();
        _runtime->AddSystem(std::move(window));
    }

    /// A fresh game over the same files.
    void Restart()
    {
        // The old runtime goes before the new one is made, and references to its objects end here,
        // so callers create their targets afterwards. The console capture is not emptied and keeps
        // earlier messages.
        _runtime.reset();
        _journal.clear();
        SetUp();
    }

    void Write(const std::string& relative, const std::string& text)
    {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before anything reads it.
        std::ofstream(_assets.Path() / relative, std::ios::binary) << text;
    }

    /// An object with a component, both live targets.
    Component& MakeTarget(const std::string& name)
    {
        // The reference is good until the component is destroyed.
        auto& probe = _runtime->CreateObject(name)->AddComponent<UpdateProbe>();
        probe.journal = &_journal;
        return probe;
    }

    std::function<void(const PictureLoad&)> Record(const std::string& tag = "")
    {
        // The tag is copied into the callback, which runs in a later frame when the caller's
        // string may be gone.
        return [this, tag](const PictureLoad& load) { _journal.push_back(tag + Describe(load)); };
    }

    Resources& Res() { return _runtime->GetResources(); }
    // Counts from the creation of the current window, so tests compare differences or start from a
    // fresh one.
    std::int64_t Decodes() { return _window->Pictures().Decodes(); }

    // Members are destroyed in reverse order: the runtime goes before the asset folder it reads
    // from, and the console capture ends last.
    TestCommon::ConsoleCapture _console;
    TestCommon::TempDir _assets;
    std::unique_ptr<Runtime> _runtime;
    Render::Window* _window = nullptr;
    std::vector<std::string> _journal;
};

TEST_F(PictureLoadTest, CompletionsComeAtTheStartOfTheNextFrameInTheOrderAsked)
{
    Component& target = MakeTarget("button");
    // Lets the target go through a first frame; the "update" this writes is then cleared, so the
    // journal starts empty.
    _runtime->Step(kStep);
    _journal.clear();

    std::shared_ptr<AsyncOperation> again;
    // The callback asks for another picture while completions are being worked off. That load must
    // wait for the following frame, or a chain of such requests could hold up a single frame for
    // ever.
    auto first = Res().LoadPictureAsync("dot", RefTo(target), [&](const PictureLoad& load) {
        _journal.push_back(Describe(load));
        again = Res().LoadPictureAsync("ui/dot", RefTo(target), Record("again: "));
    });
    auto text = Res().LoadTextAsync("notes", [&](const std::optional<std::string>& notes) {
        _journal.push_back("text " + notes.value_or("missing"));
    });
    auto wide = Res().LoadPictureAsync("wide", RefTo(target), Record());
    auto missing = Res().LoadPictureAsync("missing", RefTo(target), Record());
    EXPECT_TRUE(_journal.empty()) << "nothing is reported inside the call";
    EXPECT_FALSE(first->IsDone());
    EXPECT_EQ(Decodes(), 0) << "nothing is read inside the call";

    _runtime->Step(kStep);
    // Pictures and texts are completed in one common order, the order of asking. A missing picture
    // keeps its place too, and the target's update comes after all of them.
    EXPECT_EQ(_journal, (std::vector<std::string>{"dot loaded 7x3", "text some notes", "wide loaded 240x60",
                                                  "missing not found", "update"}));
    for (const auto& operation : {first, text, wide, missing}) {
        EXPECT_TRUE(operation->IsDone());
    }
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->IsDone()) << "a load asked for by a completion waits for the next frame";

    _journal.clear();
    _runtime->Step(kStep);
    EXPECT_EQ(_journal, (std::vector<std::string>{"again: ui/dot loaded 7x3", "update"}));
    EXPECT_TRUE(again->IsDone());
}

TEST_F(PictureLoadTest, MissingAndUnreadablePicturesAreReportedAsSuch)
{
    struct Case {
        const char* name;
        const char* expected;
    };
    // The file ui/dot.png answers to its bare name and to its path without the ending. The name
    // notes belongs to an existing text file, which does not count as a picture.
    const std::vector<Case> cases{
        {"dot", "dot loaded 7x3"},          {"ui/dot", "ui/dot loaded 7x3"},     {"wide", "wide loaded 240x60"},
        {"missing", "missing not found"}, {"broken", "broken unreadable"}, {"notes", "notes not found"},
    };
    Component& target = MakeTarget("image");
    for (const Case& c : cases) {
        Res().LoadPictureAsync(c.name, RefTo(target), Record());
    }
    _runtime->Step(kStep);
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        expected.push_back(c.expected);
    }
    // The target's own update follows the completions of the same frame.
    expected.push_back("update");
    EXPECT_EQ(_journal, expected);
    // The loads right away answer the same.
    for (const Case& c : cases) {
        EXPECT_EQ(Describe(Res().LoadPicture(c.name)), c.expected);
    }
    // Every name has been asked for twice by now, once in each way, but a problem is logged once
    // per name.
    EXPECT_EQ(_console.Texts(LogType::Warning).size(), 2U) << "missing and notes, once each";
    EXPECT_EQ(_console.Texts(LogType::Error).size(), 1U) << "broken, once";
}

TEST_F(PictureLoadTest, ATargetWhoseDestroyCameFirstGetsNoCallAndNothingIsRead)
{
    // The moments at which the target is destroyed, relative to the request and to the frame that
    // would complete it.
    enum class Destroy { Never, BetweenFrames, ItsObject, InTheFrameBefore, ByAnEarlierCompletion };
    struct Case {
        const char* label;
        Destroy destroy;
        const char* picture;
    };
    const std::vector<Case> cases{
        {"live", Destroy::Never, "dot"},
        {"destroy asked for between frames", Destroy::BetweenFrames, "dot"},
        {"a missing picture too", Destroy::BetweenFrames, "missing"},
        {"its object destroyed", Destroy::ItsObject, "wide"},
        {"destroyed in the frame of the request", Destroy::InTheFrameBefore, "dot"},
        {"destroyed by a completion before its own", Destroy::ByAnEarlierCompletion, "dot"},
    };
    for (const Case& c : cases) {
        // Each case gets a new runtime and window, so no picture is left in the cache from the
        // case before and a decode is sure to be counted.
        Restart();
        SCOPED_TRACE(c.label);
        Component& target = MakeTarget("target");
        Component& other = MakeTarget("other");
        _runtime->Step(kStep);
        std::shared_ptr<AsyncOperation> operation;
        int calls = 0;
        auto count = [&calls](const PictureLoad&) { ++calls; };
        switch (c.destroy) {
        case Destroy::Never:
            operation = Res().LoadPictureAsync(c.picture, RefTo(target), count);
            break;
        case Destroy::BetweenFrames:
            operation = Res().LoadPictureAsync(c.picture, RefTo(target), count);
            target.Destroy();
            break;
        case Destroy::ItsObject:
            operation = Res().LoadPictureAsync(c.picture, RefTo(target), count);
            // Destroying the object takes its components with it, so a component used as the
            // target counts as destroyed as well.
            target.GetGameObject().Destroy();
            break;
        case Destroy::InTheFrameBefore: {
            // Runs a given action from within an update, so that the request and the destroy both
            // happen in the middle of a frame.
            struct AskThenDestroy : Component {
                std::function<void()> act;
                void Update(float) override
                {
                    if (act) {
                        // The action is emptied before it is called, so later frames do not ask
                        // for the picture again.
                        std::exchange(act, nullptr)();
                    }
                }
            };
            _runtime->CreateObject("asker")->AddComponent<AskThenDestroy>().act = [&] {
                operation = Res().LoadPictureAsync(c.picture, RefTo(target), count);
                target.GetGameObject().Destroy();
            };
            _runtime->Step(kStep);  // asks in its first update; the destroy takes effect at the end of the frame
            ASSERT_TRUE(operation);
            // The request was made after this frame's completions had run, so it is still open
            // when the step returns.
            EXPECT_FALSE(operation->IsDone());
            break;
        }
        case Destroy::ByAnEarlierCompletion:
            // This load belongs to the other target, which stays alive, and it was asked for
            // first. Its callback therefore runs and destroys the target just before the second
            // load has its turn.
            Res().LoadPictureAsync("wide", RefTo(other), [&](const PictureLoad&) { target.Destroy(); });
            operation = Res().LoadPictureAsync(c.picture, RefTo(target), count);
            break;
        }
        // Read after the switch, because one of the cases has already stepped a frame of its own.
        const std::int64_t decodesBefore = Decodes();
        _runtime->Step(kStep);
        EXPECT_TRUE(operation->IsDone()) << "the operation completes either way";
        const bool live = c.destroy == Destroy::Never;
        EXPECT_EQ(calls, live ? 1 : 0);
        // In that case the picture of the other target is still decoded, so one read is expected
        // although the watched callback is not called.
        const std::int64_t readByOthers = c.destroy == Destroy::ByAnEarlierCompletion ? 1 : 0;
        EXPECT_EQ(Decodes() - decodesBefore, (live ? 1 : 0) + readByOthers);
        // One more frame shows that a dropped callback is not merely late.
        _runtime->Step(kStep);
        EXPECT_EQ(calls, live ? 1 : 0) << "and never later";
    }
}

TEST_F(PictureLoadTest, DrawingALoadedPictureDecodesNothingAgain)
{
    ObjectRef camera = _runtime->CreateObject("Camera");
    // With a half-height of 1 the 200-pixel screen shows 2 world units, which makes 100 pixels per
    // unit.
    camera->AddComponent<Render::Camera>().SetOrthographicSize(1);
    ObjectRef holder = _runtime->CreateObject("holder");
    auto& png = _runtime->CreateObject("png", holder.Get())->AddComponent<Render::SpriteRenderer>();
    png.GetTransform().SetPosition({-0.5f, 0, 0});
    auto& svg = _runtime->CreateObject("svg", holder.Get())->AddComponent<Render::SpriteRenderer>();
    // At 100 pixels per unit, 0.5 to the right of the centre is x = 150, and the PNG at -0.5 sits
    // at x = 50. A size of 0.8 covers at most 80 pixels, so the two do not touch.
    svg.GetTransform().SetPosition({0.5f, 0, 0});
    for (auto* sprite : {&png, &svg}) {
        sprite->SetSize({0.8f, 0.8f});
    }
    // The sprite has no picture until this callback sets it, so what is drawn comes from the load
    // that was just completed.
    Res().LoadPictureAsync("dot", RefTo(png), [&](const PictureLoad& load) { png.SetPicture(load.name); });
    Res().LoadPictureAsync("wide", RefTo(svg), [&](const PictureLoad& load) { svg.SetPicture(load.name); });
    _runtime->Step(kStep);
    // The load and the first drawing fall into the same step, and the two pictures have been
    // decoded once each.
    EXPECT_EQ(Decodes(), 2);
    for (int frame = 0; frame < 3; ++frame) {
        _runtime->Step(kStep);
    }
    EXPECT_EQ(Decodes(), 2) << "drawn three times, read once";
    EXPECT_EQ(_window->Stats().svgRasterizations, 1) << "one raster for the one drawn size";
    auto image = _window->LastFrame();
    ASSERT_TRUE(image);
    // At a half-height of 1 world unit the 200-pixel screen spans -1..1: the PNG's centre is at x = 50.
    const Render::Rgba8 atPng = image->AtScreenPoint({50, 100});
    EXPECT_EQ(atPng, kDotColour) << int(atPng.r) << "," << int(atPng.g) << "," << int(atPng.b);
    EXPECT_EQ(image->AtScreenPoint({150, 100}), (Render::Rgba8{0, 0, 255}));
}

TEST_F(PictureLoadTest, ACompletionThatRaisesIsReportedAndTheOthersStillRun)
{
    Component& target = MakeTarget("image");
    // The two failing callbacks differ on purpose in what they throw: a standard exception here
    // and a plain int next, which a handler for std::exception alone would let through.
    auto raising = Res().LoadPictureAsync("dot", RefTo(target), [](const PictureLoad&) {
        throw std::runtime_error("no room for it");
    });
    auto text = Res().LoadTextAsync("notes", [](const std::optional<std::string>&) { throw 42; });
    auto next = Res().LoadPictureAsync("wide", RefTo(target), Record());
    EXPECT_NO_THROW(_runtime->Step(kStep));
    // The third request still gets its callback and the update still runs, so a failing callback
    // stops neither the queue nor the frame.
    EXPECT_EQ(_journal, (std::vector<std::string>{"wide loaded 240x60", "update"}));
    EXPECT_TRUE(raising->IsDone());
    EXPECT_TRUE(text->IsDone());
    EXPECT_TRUE(next->IsDone());
    // Each exception is logged in the order of the requests and names the resource concerned, so
    // the failing callback can be found.
    const auto errors = _console.Texts(LogType::Exception);
    ASSERT_EQ(errors.size(), 2U);
    EXPECT_NE(errors[0].find("picture \"dot\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("no room for it"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("text \"notes\""), std::string::npos) << errors[1];
}

TEST_F(PictureLoadTest, ATargetThatWasNeverSetIsRefused)
{
    try {
        // A target that was not set is a mistake of the caller and is refused inside the call,
        // with no step needed. A target destroyed later is no error; its callback is dropped
        // quietly.
        Res().LoadPictureAsync("dot", Ref<Object>(), Record());
        FAIL() << "no error";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find("\"dot\""), std::string::npos) << error.what();
    }
}

// Without a window nothing decodes pictures, so a load can tell whether the file exists but not
// how large the picture is.
TEST(PictureLoadWithoutAWindow, PicturesAreOnlyLookedUp)
{
    TestCommon::ConsoleCapture console;
    TestCommon::TempDir assets;
    ASSERT_TRUE(Render::FrameImage(7, 3).SavePng(assets / "dot.png"));
    Runtime runtime(RuntimeSettings{{assets.Path()}, {}, {}});
    const PictureLoad found = runtime.GetResources().LoadPicture("dot");
    EXPECT_TRUE(found.Found());
    EXPECT_FALSE(found.nativeSize.has_value());
    const PictureLoad missing = runtime.GetResources().LoadPicture("nothing");
    EXPECT_EQ(missing.status, PictureLoad::Status::NotFound);
    EXPECT_EQ(console.Texts(LogType::Warning).size(), 1U);

    // A window's cache decodes while the window lives, and the resources fall back once it is gone.
    {
        // Constructing the window on the runtime is enough to make its cache available; it is not
        // added as a system here.
        Render::Window window(runtime, Render::WindowSettings{.headless = true, .width = 32, .height = 32});
        EXPECT_EQ(runtime.GetResources().LoadPicture("dot").nativeSize, (Vector2{7, 3}));
    }
    // After the window has gone the file is still found, but the size is unknown again.
    EXPECT_FALSE(runtime.GetResources().LoadPicture("dot").nativeSize.has_value());
}

} // namespace
