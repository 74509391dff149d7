/*
 * Checks how a drag listener turns pointer presses and moves into start, under and end reports,
 * both in its default mode and when a press alone starts the drag. The scene injects one pointer
 * event at a time and runs a frame after each. All three kinds of report land in one list, so
 * their order can be compared as well as their positions.
 */
#include "game/level/DragListener.hpp"

#include "engine/runtime/Runtime.hpp"
#include "engine/ui/Presentation.hpp"
#include "engine/ui/PointerSurface.hpp"
#include "engine/runtime/TemplateFields.hpp"

#include "common/ConsoleCapture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Engine::Render::ScreenPoint;

namespace {

struct Reported {
    char kind;  // 'S'tart, 'U'nder, 'E'nd
    ScreenPoint at;
    friend bool operator==(const Reported&, const Reported&) = default;
};

// Lets GoogleTest print a failed comparison in readable form, such as S(120, 100).
std::ostream& operator<<(std::ostream& out, const Reported& r)
{
    return out << r.kind << "(" << r.at.x << ", " << r.at.y << ")";
}

/// A listener on a board object of its own (no PointerSurface given: it adds one), under a headless
/// presentation whose drag threshold is 5 pixels at 540 x 960.
class ListenerScene {
public:
    explicit ListenerScene(bool forcePointerDown)
    {
        _input = &Engine::UI::AddPresentation(_runtime, {.headless = true, .width = 540, .height = 960}).input;
        Engine::ObjectRef board = _runtime.CreateObject("Board");
        nlohmann::json fields{{"_ForcePointerDownDragStart", forcePointerDown}};
        listener = &board->AddComponent<DragListener>();
        // The mode is loaded the way a template would set it, before the first frame runs and
        // before any pointer event arrives.
        listener->Deserialize(Engine::TemplateFields(fields, *board, "Board", "DragListener"));
        // The handlers capture this scene's address, so the scene must stay where it was created.
        _subscriptions += listener->OnStartDragGraphic.Subscribe([this](ScreenPoint p) { reported.push_back({'S', p}); });
        _subscriptions += listener->OnPointerUnderGraphic.Subscribe([this](ScreenPoint p) { reported.push_back({'U', p}); });
        _subscriptions += listener->OnStopDragGraphic.Subscribe([this](ScreenPoint p) { reported.push_back({'E', p}); });
    }

    // The frame delivers the injected event before the next one is added. It has a length of 0, so
    // no time passes.
    void Down(ScreenPoint p, int pointer = -1) { _input->InjectPointerDown(p, pointer); _runtime.RunFrames(1, 0.0); }
    void Move(ScreenPoint p, int pointer = -1) { _input->InjectPointerMove(p, pointer); _runtime.RunFrames(1, 0.0); }
    void Up(ScreenPoint p, int pointer = -1) { _input->InjectPointerUp(p, pointer); _runtime.RunFrames(1, 0.0); }

    DragListener* listener = nullptr;
    std::vector<Reported> reported;

private:
    // Members are destroyed in reverse order: the subscriptions go first, while the runtime that
    // holds the listener still exists, and the console capture goes last.
    TestCommon::ConsoleCapture _console;
    Engine::Runtime _runtime;
    Engine::UI::InputSystem* _input = nullptr;
    Engine::SubscriptionSet _subscriptions;
};

// The start is reported where the drag is recognised, 20 pixels along at (120,100), not where the
// press was. The first under report comes at the same point. Releasing where the pointer already
// is adds only the end.
TEST(DragListenerTest, ByDefaultTheDragStartsWhenTheEngineSeesOneAndEndsWithIt)
{
    ListenerScene scene(false);
    EXPECT_NE(scene.listener->GetGameObject().GetComponent<Engine::UI::PointerSurface>(), nullptr);
    scene.Down({100, 100});
    scene.Move({103, 100});  // within the threshold
    EXPECT_TRUE(scene.reported.empty());
    scene.Move({120, 100});
    scene.Move({140, 110});
    scene.Up({140, 110});
    EXPECT_EQ(scene.reported, (std::vector<Reported>{{'S', {120, 100}}, {'U', {120, 100}}, {'U', {140, 110}},
                                                     {'E', {140, 110}}}));
    // A press that never becomes a drag reports nothing.
    scene.reported.clear();
    scene.Down({300, 300});
    scene.Up({301, 300});
    EXPECT_TRUE(scene.reported.empty());
}

// The press reports the start at once, but a move of 3 pixels is still within the threshold and
// gives no under report. The release at (141,112) is a new position, so it reports under before
// the end.
TEST(DragListenerTest, WithForcedStartTheDragRunsFromPointerDownToPointerUp)
{
    ListenerScene scene(true);
    scene.Down({100, 100});
    scene.Move({103, 100});
    scene.Move({140, 110});
    scene.Up({141, 112});
    EXPECT_EQ(scene.reported, (std::vector<Reported>{{'S', {100, 100}}, {'U', {140, 110}}, {'U', {141, 112}},
                                                     {'E', {141, 112}}}));
    scene.reported.clear();
    scene.Down({300, 300});
    // Without any movement the drag still has a start and an end, with nothing in between.
    scene.Up({300, 300});
    EXPECT_EQ(scene.reported, (std::vector<Reported>{{'S', {300, 300}}, {'E', {300, 300}}}));
}

// The parameter is the forced-start flag, so both modes have to follow the same rule.
class OnePointer : public testing::TestWithParam<bool> {};

TEST_P(OnePointer, OtherPointersAreIgnoredWhileOneIsFollowed)
{
    ListenerScene scene(GetParam());
    scene.Down({100, 100}, -1);
    // Moving 30 pixels passes the threshold, so by now the pointer is followed in either mode.
    scene.Move({130, 100}, -1);
    ASSERT_EQ(scene.listener->FollowedPointer(), -1);
    scene.reported.clear();
    // A whole press, drag and release of another pointer must leave no trace and must not end the
    // drag in progress.
    scene.Down({300, 300}, 0);
    scene.Move({330, 300}, 0);
    scene.Up({330, 300}, 0);
    EXPECT_TRUE(scene.reported.empty());
    EXPECT_EQ(scene.listener->FollowedPointer(), -1);
    scene.Move({160, 100}, -1);
    scene.Up({160, 100}, -1);
    EXPECT_EQ(scene.reported, (std::vector<Reported>{{'U', {160, 100}}, {'E', {160, 100}}}));
    EXPECT_FALSE(scene.listener->FollowedPointer());

    // Once the first has ended, another pointer may drag.
    scene.reported.clear();
    scene.Down({300, 300}, 1);
    scene.Move({330, 300}, 1);
    scene.Up({330, 300}, 1);
    // Start, under and end in both modes. The start lies at (300,300) when forced and at (330,300)
    // otherwise, so only its kind is checked.
    ASSERT_EQ(scene.reported.size(), 3U);
    EXPECT_EQ(scene.reported.front().kind, 'S');
    EXPECT_EQ(scene.reported.back(), (Reported{'E', {330, 300}}));
}

INSTANTIATE_TEST_SUITE_P(Modes, OnePointer, testing::Bool(), [](const testing::TestParamInfo<bool>& p) {
    return p.param ? "StartOnPointerDown" : "StartOnDrag";
});

} // namespace
