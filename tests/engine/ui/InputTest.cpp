#include "UITestScene.hpp"

#include "engine/ui/Button.hpp"
#include "engine/ui/InputBlocker.hpp"
#include "engine/ui/KeyShortcuts.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/PointerSurface.hpp"
#include "engine/ui/ScrollList.hpp"
#include "engine/ui/VerticalLayout.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace Engine;
using namespace Engine::UI;
using Engine::Render::ScreenPoint;
using UITest::Placement;

namespace {

const Placement kCentred{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {200, 200}};

Placement At(Vector2 position, Vector2 size = {200, 200}) { return {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size}; }

struct Recorded {
    PointerEventKind kind;
    ScreenPoint position;
};

/// The board surface: receives what no element catches.
struct BoardRecorder {
    std::vector<Recorded> events;

    explicit BoardRecorder(PointerSurface& surface)
    {
        auto add = [this](PointerEventKind kind) {
            return [this, kind](const PointerEventData& data) { events.push_back({kind, data.position}); };
        };
        surface.PointerDown.Add(add(PointerEventKind::Down));
        surface.PointerUp.Add(add(PointerEventKind::Up));
        surface.Click.Add(add(PointerEventKind::Click));
        surface.BeginDrag.Add(add(PointerEventKind::BeginDrag));
        surface.Drag.Add(add(PointerEventKind::Drag));
        surface.EndDrag.Add(add(PointerEventKind::EndDrag));
    }
    std::vector<PointerEventKind> Kinds() const
    {
        std::vector<PointerEventKind> kinds;
        for (const Recorded& r : events) {
            kinds.push_back(r.kind);
        }
        return kinds;
    }
};

struct InputFixture : ::testing::Test {
    UITest::Scene scene;
    Canvas* canvas = nullptr;
    PointerSurface* board = nullptr;

    void SetUp() override
    {
        scene.Start();
        canvas = &scene.MakeCanvas();
        board = &scene.Runtime().CreateObject("Board")->AddComponent<PointerSurface>();
    }

    Button& MakeButton(const std::string& name, GameObject& parent, const Placement& placement, int& clicks)
    {
        Image& image = scene.MakeImage(name, parent, placement, Color::White());
        auto& button = image.GetGameObject().AddComponent<Button>();
        button.AddListener([&clicks] { ++clicks; });
        return button;
    }

    void Click(ScreenPoint point)
    {
        scene.Input().InjectClick(point);
        scene.Step();
    }
};

using K = PointerEventKind;

TEST_F(InputFixture, AClickReachesTheTopMostButtonOnly)
{
    int lower = 0, upper = 0, other = 0;
    MakeButton("Lower", canvas->GetGameObject(), At({0, 0}, {400, 400}), lower);
    MakeButton("Upper", canvas->GetGameObject(), At({0, 0}), upper);
    Canvas& front = scene.MakeCanvas("Front", 1);
    MakeButton("Other", front.GetGameObject(), At({0, 300}), other);
    BoardRecorder recorder(*board);

    Click({270, 480});  // both buttons lie here; the later sibling is on top
    EXPECT_EQ(upper, 1);
    EXPECT_EQ(lower, 0);
    Click({270 + 80, 480});  // only the lower one
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 1);
    Click({270, 480 + 150});  // the front canvas's button over the lower one
    EXPECT_EQ(other, 1);
    EXPECT_EQ(lower, 1);
    EXPECT_TRUE(recorder.events.empty());
    Click({20, 20});  // nothing of the interface there: the board gets it
    EXPECT_EQ(recorder.Kinds(), (std::vector<K>{K::Down, K::Up, K::Click}));
}

/// A handler of every press kind that counts what it receives.
struct CountingHandler : Component, PointerHandler {
    std::vector<PointerEventKind> received;
    bool AcceptsPointer(PointerEventKind kind) const override { return kind != PointerEventKind::Scroll; }
    void OnPointer(PointerEventKind kind, const PointerEventData&) override { received.push_back(kind); }
};

TEST_F(InputFixture, EveryHandlerOfTheElementHitHearsThePressButNotItsParents)
{
    // A button and a click sound on one object both hear the click; a handler on the parent hears nothing,
    // because the element itself takes the events.
    int clicks = 0;
    Image& parent = scene.MakeImage("Panel", canvas->GetGameObject(), At({0, 0}, {600, 600}), Color::White());
    auto& outer = parent.GetGameObject().AddComponent<CountingHandler>();
    Button& button = MakeButton("Button", parent.GetGameObject(), At({0, 0}), clicks);
    auto& alongside = button.GetGameObject().AddComponent<CountingHandler>();

    Click({270, 480});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(alongside.received, (std::vector<K>{K::Down, K::Up, K::Click}));
    EXPECT_TRUE(outer.received.empty());
}

TEST_F(InputFixture, ElementsThatCatchThePointerShieldWhatLiesBelowAndTextDoesNot)
{
    int clicks = 0;
    Button& button = MakeButton("Button", canvas->GetGameObject(), kCentred, clicks);
    GameObject& caption = scene.MakeElement("Caption", button.GetGameObject(), kCentred);
    caption.AddComponent<Label>().SetText("Play");
    Click({270, 480});  // the label on the button lets the press through to the button
    EXPECT_EQ(clicks, 1);

    Image& cover = scene.MakeImage("Cover", canvas->GetGameObject(), kCentred, {0, 0, 0, 0});
    Click({270, 480});  // even a transparent image catches the pointer
    EXPECT_EQ(clicks, 1);
    cover.SetRaycastTarget(false);
    Click({270, 480});
    EXPECT_EQ(clicks, 2);
    cover.SetRaycastTarget(true);
    cover.GetGameObject().SetActive(false);  // a hidden element catches nothing
    Click({270, 480});
    EXPECT_EQ(clicks, 3);
    button.GetTransform().SetLocalScale({0, 0, 1});  // nor does one scaled to nothing
    BoardRecorder recorder(*board);
    Click({270, 480});
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(recorder.Kinds(), (std::vector<K>{K::Down, K::Up, K::Click}));
}

TEST_F(InputFixture, ListenersCanBeAddedRemovedAndClearedAndOnlyInteractableButtonsReact)
{
    int first = 0;
    Button& button = MakeButton("Button", canvas->GetGameObject(), kCentred, first);
    int second = 0;
    HandlerId id = button.AddListener([&second] { ++second; });
    Click({270, 480});
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(button.RemoveListener(id));
    EXPECT_FALSE(button.RemoveListener(id));
    Click({270, 480});
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 1);

    button.SetInteractable(false);
    BoardRecorder recorder(*board);
    Click({270, 480});
    EXPECT_EQ(first, 2);
    EXPECT_TRUE(recorder.events.empty());  // a disabled button still covers the board
    button.SetInteractable(true);
    button.RemoveAllListeners();
    EXPECT_EQ(button.ListenerCount(), 0u);
    Click({270, 480});
    EXPECT_EQ(first, 2);
}

TEST_F(InputFixture, ReleasingElsewhereIsNoClickAndAPressedButtonLooksPressed)
{
    int clicks = 0;
    Button& button = MakeButton("Button", canvas->GetGameObject(), kCentred, clicks);
    scene.Input().InjectPointerDown({270, 480});
    auto frame = scene.Frame();
    EXPECT_TRUE(button.IsPressed());
    EXPECT_TRUE(UITest::Near(frame.AtScreenPoint({270, 480}), {200, 200, 200}, 3));
    scene.Input().InjectPointerUp({270, 480});
    frame = scene.Frame();
    EXPECT_FALSE(button.IsPressed());
    EXPECT_TRUE(UITest::Near(frame.AtScreenPoint({270, 480}), {255, 255, 255}, 3));
    EXPECT_EQ(clicks, 1);

    // Down on the button, up beside it (closer than the drag threshold): no click.
    scene.Input().InjectPointerDown({318, 480});
    scene.Input().InjectPointerUp({322, 480});
    scene.Step();
    EXPECT_EQ(clicks, 1);
    button.SetInteractable(false);
    frame = scene.Frame();
    EXPECT_TRUE(UITest::Near(frame.AtScreenPoint({270, 480}), {100, 100, 100}, 3));  // disabled colour, half opaque
}

TEST_F(InputFixture, ShortMovesAreAClickAndLongerOnesADrag)
{
    BoardRecorder recorder(*board);
    // 10 pixels at the reference width of 1080 is 5 pixels on a 540 pixel wide screen.
    EXPECT_FLOAT_EQ(scene.Input().DragThresholdPixels(scene.Runtime().GetDevice().Screen()), 5.0f);
    scene.Input().InjectDrag({100, 100}, {103, 102}, 3);
    scene.Step();
    EXPECT_EQ(recorder.Kinds(), (std::vector<K>{K::Down, K::Up, K::Click}));

    recorder.events.clear();
    scene.Input().InjectDrag({100, 100}, {140, 100}, 4);
    scene.Step();
    EXPECT_EQ(recorder.Kinds(), (std::vector<K>{K::Down, K::BeginDrag, K::Drag, K::Drag, K::Drag, K::Drag, K::Up,
                                                K::EndDrag}));
    ASSERT_EQ(recorder.events.size(), 8u);
    EXPECT_EQ(recorder.events[0].position, (ScreenPoint{100, 100}));
    EXPECT_EQ(recorder.events[1].position, (ScreenPoint{110, 100}));  // the first move past the threshold
    EXPECT_EQ(recorder.events[5].position, (ScreenPoint{140, 100}));
    EXPECT_EQ(recorder.events[7].position, (ScreenPoint{140, 100}));
}

TEST_F(InputFixture, TouchesAreTrackedApartFromEachOther)
{
    int clicks = 0;
    MakeButton("Button", canvas->GetGameObject(), At({0, 400}), clicks);
    BoardRecorder recorder(*board);
    scene.Input().InjectPointerDown({100, 100}, 0);
    scene.Input().InjectPointerMove({100, 160}, 0);
    scene.Input().InjectClick({270, 680}, 1);
    scene.Input().InjectPointerMove({100, 200}, 0);
    scene.Step();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(scene.Input().IsPointerDown(0));
    EXPECT_FALSE(scene.Input().IsPointerDown(1));
    scene.Input().InjectPointerUp({100, 200}, 0);
    scene.Step();
    EXPECT_EQ(recorder.Kinds(), (std::vector<K>{K::Down, K::BeginDrag, K::Drag, K::Drag, K::Up, K::EndDrag}));
}

TEST_F(InputFixture, AnInputBlockerKeepsEverythingFromTheBoard)
{
    BoardRecorder recorder(*board);
    GameObject& blocker = scene.MakeElement("Blocker", canvas->GetGameObject(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {0, 0}});
    blocker.AddComponent<InputBlocker>();
    scene.Input().InjectDrag({100, 100}, {300, 300});
    scene.Input().InjectClick({400, 800});
    scene.Step();
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_TRUE(UITest::Near(scene.Frame().AtScreenPoint({270, 480}), {0, 0, 0}));  // it draws nothing

    blocker.SetActive(false);
    scene.Input().InjectClick({400, 800});
    scene.Step();
    EXPECT_EQ(recorder.Kinds(), (std::vector<K>{K::Down, K::Up, K::Click}));
}

TEST_F(InputFixture, AnElementSurfaceReceivesTheEventsOverItsRectangle)
{
    GameObject& area = scene.MakeElement("Area", canvas->GetGameObject(), kCentred);
    auto& surface = area.AddComponent<PointerSurface>();
    EXPECT_FALSE(surface.IsBoardSurface());
    BoardRecorder onArea(surface);
    BoardRecorder onBoard(*board);
    scene.Input().InjectDrag({270, 480}, {270, 600}, 2);
    scene.Step();
    EXPECT_EQ(onArea.Kinds(), (std::vector<K>{K::Down, K::BeginDrag, K::Drag, K::Drag, K::Up, K::EndDrag}));
    EXPECT_TRUE(onBoard.events.empty());
}

TEST_F(InputFixture, AHandlerThatThrowsIsReportedAndInputGoesOn)
{
    int clicks = 0;
    Button& button = MakeButton("Button", canvas->GetGameObject(), kCentred, clicks);
    button.AddListener([] { throw std::runtime_error("boom"); });
    Click({270, 480});
    Click({270, 480});
    EXPECT_EQ(clicks, 2);
}

// SDL reports window pixels with y growing downwards and touches as fractions of the window; the events the
// interface receives carry screen pixels with y growing upwards.
void PushMouse(Uint32 type, int x, int y, Uint32 which = 0)
{
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.which = which;
        event.motion.state = SDL_BUTTON_LMASK;
        event.motion.x = x;
        event.motion.y = y;
    } else {
        event.button.which = which;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = x;
        event.button.y = y;
    }
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushFinger(Uint32 type, SDL_FingerID finger, float x, float y)
{
    SDL_Event event{};
    event.type = type;
    event.tfinger.fingerId = finger;
    event.tfinger.x = x;
    event.tfinger.y = y;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

TEST_F(InputFixture, PlatformMouseAndTouchEventsTakeThePathOfScriptedInput)
{
    BoardRecorder recorder(*board);
    PushMouse(SDL_MOUSEBUTTONDOWN, 100, 860);
    PushMouse(SDL_MOUSEMOTION, 140, 860);
    PushMouse(SDL_MOUSEBUTTONUP, 140, 860);
    // The mouse events SDL makes up from touches would count every touch twice.
    PushMouse(SDL_MOUSEBUTTONDOWN, 300, 300, SDL_TOUCH_MOUSEID);
    PushMouse(SDL_MOUSEBUTTONUP, 300, 300, SDL_TOUCH_MOUSEID);
    scene.Step();
    EXPECT_EQ(recorder.Kinds(), (std::vector<K>{K::Down, K::BeginDrag, K::Drag, K::Up, K::EndDrag}));
    ASSERT_EQ(recorder.events.size(), 5u);
    EXPECT_EQ(recorder.events[0].position, (ScreenPoint{100, 100}));
    EXPECT_EQ(recorder.events[4].position, (ScreenPoint{140, 100}));

    // A button 100 pixels square centred on (270, 720): a quarter of the way down from the top.
    int clicks = 0;
    MakeButton("Button", canvas->GetGameObject(), At({0, 480}), clicks);
    recorder.events.clear();
    PushFinger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
    PushFinger(SDL_FINGERDOWN, 9, 0.1f, 0.9f);
    PushFinger(SDL_FINGERUP, 7, 0.5f, 0.25f);
    PushFinger(SDL_FINGERMOTION, 9, 0.1f, 0.8f);
    scene.Step();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(scene.Input().IsPointerDown(1));  // the second finger, numbered after the first
    PushFinger(SDL_FINGERUP, 9, 0.1f, 0.8f);
    scene.Step();
    EXPECT_FALSE(scene.Input().IsPointerDown(1));
    EXPECT_EQ(recorder.Kinds(), (std::vector<K>{K::Down, K::BeginDrag, K::Drag, K::Up, K::EndDrag}));
    ASSERT_EQ(recorder.events.size(), 5u);
    EXPECT_NEAR(recorder.events[0].position.x, 54, 1e-3);
    EXPECT_NEAR(recorder.events[0].position.y, 96, 1e-3);
    EXPECT_NEAR(recorder.events[2].position.y, 192, 1e-3);
}

struct ScrollFixture : InputFixture {
    ScrollList* list = nullptr;
    RectTransform* content = nullptr;
    std::vector<int> clicks = std::vector<int>(10, 0);

    void SetUp() override
    {
        InputFixture::SetUp();
        // A 600 x 400 unit viewport (300 x 200 pixels, 120..420 x 380..580) over ten rows of 100 units.
        GameObject& viewport = scene.MakeElement("List", canvas->GetGameObject(), At({0, 0}, {600, 400}));
        list = &viewport.AddComponent<ScrollList>();
        GameObject& rows = scene.MakeElement("Content", viewport, {{0, 1}, {1, 1}, {0.5f, 1}, {}, {0, 0}});
        rows.AddComponent<VerticalLayout>();
        content = rows.GetComponent<RectTransform>();
        for (int i = 0; i < 10; ++i) {
            MakeButton("Row" + std::to_string(i), rows, At({0, 0}, {0, 100}), clicks[static_cast<std::size_t>(i)]);
        }
        scene.Step();
    }
};

TEST_F(ScrollFixture, DraggingMovesTheContentByItsAnchoredY)
{
    EXPECT_EQ(content->Size().y, 1000);
    scene.Input().InjectDrag({270, 420}, {270, 520}, 5);  // 100 pixels up: 200 canvas units
    scene.Step();
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 200);
    EXPECT_EQ(clicks, std::vector<int>(10, 0));  // a drag that starts on a row is no click

    scene.Input().InjectDrag({270, 420}, {270, 900}, 5);  // far past the end: stops with the last row at the bottom
    scene.Step();
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 600);
    scene.Input().InjectDrag({270, 560}, {270, 200}, 5);  // and back down to the top
    scene.Step();
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 0);
}

TEST_F(ScrollFixture, TheWheelScrollsAndRowsOutsideTheViewportAreNeitherDrawnNorHit)
{
    scene.Input().InjectScroll({270, 480}, -2);  // two notches towards the user: down the list
    scene.Step();
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 240);
    scene.Input().InjectScroll({20, 20}, -2);  // not over the list
    scene.Step();
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 240);

    // Rows 2 and 3 are now at the top of the viewport (row 2 spans 40 units above it): row 6 lies below it.
    Click({270, 575});
    EXPECT_EQ(clicks[2], 1);
    Click({270, 370});  // where row 6 would be, below the viewport
    EXPECT_EQ(clicks[6], 0);
    auto frame = scene.Frame();
    EXPECT_TRUE(UITest::Near(frame.AtScreenPoint({270, 480}), {255, 255, 255}));
    EXPECT_TRUE(UITest::Near(frame.AtScreenPoint({270, 370}), {0, 0, 0}));
    EXPECT_TRUE(UITest::Near(frame.AtScreenPoint({270, 590}), {0, 0, 0}));
}

TEST_F(ScrollFixture, ContentSetBeyondItsRangeOnlyMovesBackTowardsIt)
{
    content->SetAnchoredPosition({0, 900});  // as a program may set it to show a late row at the top
    scene.Input().InjectScroll({270, 480}, -1);
    scene.Step();
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 900);
    scene.Input().InjectScroll({270, 480}, 1);
    scene.Step();
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 780);
}


/// A finger that goes down at (270, y) and moves `pixelsPerFrame` up the screen in each of `frames` frames,
/// then rests for `restFrames` frames and lifts; returns after the frame of the release.
void Swipe(UITest::Scene& scene, float y, float pixelsPerFrame, int frames, int restFrames = 0)
{
    scene.Input().InjectPointerDown({270, y});
    scene.Step();
    for (int i = 1; i <= frames; ++i) {
        scene.Input().InjectPointerMove({270, y + pixelsPerFrame * static_cast<float>(i)});
        scene.Step();
    }
    scene.Step(restFrames);
    scene.Input().InjectPointerUp({270, y + pixelsPerFrame * static_cast<float>(frames)});
    scene.Step();
}

TEST_F(ScrollFixture, AFlickGlidesOnSlowingDownUntilItStops)
{
    Swipe(scene, 400, 10, 5);  // 50 pixels in 5 frames: 100 canvas units at 1200 units a second
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 100) << "the frame of the release moves nothing more";
    float speed = list->Velocity();
    EXPECT_GT(speed, 300);
    EXPECT_LT(speed, 1200);

    std::vector<float> steps;
    float last = content->AnchoredPosition().y;
    for (int frame = 0; frame < 600 && list->Velocity() != 0; ++frame) {
        scene.Step();
        steps.push_back(content->AnchoredPosition().y - last);
        last = content->AnchoredPosition().y;
    }
    EXPECT_EQ(list->Velocity(), 0) << "the glide ends";
    ASSERT_GT(steps.size(), 10u);
    for (std::size_t i = 1; i < steps.size(); ++i) {
        EXPECT_GT(steps[i], 0) << "frame " << i;
        EXPECT_LE(steps[i], steps[i - 1] + 1e-3f) << "frame " << i;
    }
    // About speed / ln(1 / 0.135) further than the drag alone; well short of the end at 600.
    EXPECT_GT(last, 100 + speed / 2.2f);
    EXPECT_LT(last, 100 + speed / 1.8f);
    scene.Step(30);
    EXPECT_EQ(content->AnchoredPosition().y, last);
}

TEST_F(ScrollFixture, AFingerThatRestsBeforeItLiftsThrowsNothing)
{
    Swipe(scene, 400, 10, 5, 30);
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 100);
    EXPECT_EQ(list->Velocity(), 0);
    scene.Step(20);
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 100);
}

TEST_F(ScrollFixture, AFlickStopsAtEitherEndAndNeverPassesIt)
{
    Swipe(scene, 390, 40, 5);  // 400 units in 5 frames: far more glide than the 200 units left
    scene.Step(120);
    EXPECT_NEAR(content->AnchoredPosition().y, 600, 1e-3) << "the last row rests on the bottom edge";
    EXPECT_EQ(list->Velocity(), 0);

    Swipe(scene, 560, -40, 5);  // and back down the list, past its start
    for (int frame = 0; frame < 120; ++frame) {
        scene.Step();
        EXPECT_GE(content->AnchoredPosition().y, -1e-3f);
    }
    EXPECT_NEAR(content->AnchoredPosition().y, 0, 1e-3);
    EXPECT_EQ(list->Velocity(), 0);
}

TEST_F(ScrollFixture, ANewDragOrTheWheelCatchesAGlidingList)
{
    Swipe(scene, 400, 10, 5);
    scene.Step(2);
    ASSERT_NE(list->Velocity(), 0);
    // The finger goes down on a row and moves just past the drag threshold: the list holds still under it.
    scene.Input().InjectPointerDown({270, 450});
    scene.Input().InjectPointerMove({270, 456});
    scene.Step();
    float held = content->AnchoredPosition().y;
    scene.Step(10);
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, held);
    scene.Input().InjectPointerUp({270, 456});
    scene.Step(10);
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, held) << "a release after resting throws nothing";

    Swipe(scene, 400, 10, 5);
    scene.Input().InjectScroll({270, 480}, -1);
    scene.Step();
    float wheeled = content->AnchoredPosition().y;
    scene.Step(10);
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, wheeled);
}

TEST_F(ScrollFixture, ClampingBringsAPositionSetBeyondTheEndsBack)
{
    for (auto [set, expected] : {std::pair{900.0f, 600.0f}, {-50.0f, 0.0f}, {250.0f, 250.0f}}) {
        content->SetAnchoredPosition({0, set});
        list->ClampToEnds();
        EXPECT_FLOAT_EQ(content->AnchoredPosition().y, expected) << "set to " << set;
    }
}

TEST_F(ScrollFixture, WithoutInertiaAFlickStopsWithTheFinger)
{
    list->SetInertia(false);
    Swipe(scene, 400, 10, 5);
    scene.Step(20);
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 100);
}

} // namespace

TEST_F(InputFixture, AKeyClicksTheFirstOfItsButtonsThatAClickCouldReach)
{
    int first = 0, second = 0, third = 0;
    Button& hidden = MakeButton("Hidden", canvas->GetGameObject(), At({-300, 0}), first);
    MakeButton("Covered", canvas->GetGameObject(), At({0, 0}), second);
    MakeButton("Free", canvas->GetGameObject(), At({300, 0}), third);
    hidden.GetGameObject().SetActive(false);
    // An element over the second button catches the pointer there.
    scene.MakeImage("Cover", canvas->GetGameObject(), At({0, 0}, {300, 300}), Color::White());
    auto& keys = canvas->GetGameObject().AddComponent<KeyShortcuts>();
    keys.Bind("Escape", {"Hidden", "Covered", "Free"});
    keys.Bind("Q", {"Covered"});

    scene.Input().InjectKeyDown("Escape");
    scene.Step(2);  // the key in one frame, its click in the next
    EXPECT_EQ(first + second, 0);
    EXPECT_EQ(third, 1);
    scene.Input().InjectKeyDown("Q");
    scene.Input().InjectKeyDown("Unbound");
    scene.Step(2);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(third, 1);
}
