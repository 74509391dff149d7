/*
 * Exercises a wait object that serves both as an event handler and as a condition a coroutine can
 * yield on. The coroutine tests share one wait between an Engine::Event and a routine of Waiter,
 * raise the event, then run frames so that the routine resumes and stores what it saw. The other
 * tests call the handler directly or check the constructor, with no runtime.
 */
#include "app/services/WaitForAction.hpp"
#include "common/TempDir.hpp"
#include "engine/runtime/Event.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class Waiter : public Engine::Component {
public:
    // The pointer is taken by value, so the suspended coroutine holds its own share of the wait.
    Engine::Routine WaitFor(std::shared_ptr<WaitForAction<>> wait)
    {
        co_yield wait;
        resumedInFrame = GetRuntime().GetTime().frameCount;
    }
    Engine::Routine WaitForText(std::shared_ptr<WaitForAction<std::string>> wait)
    {
        co_yield wait;
        text = *wait->Arg();
    }
    std::int64_t resumedInFrame = -1;
    std::string text;
};

struct WaitWorld {
    // Members are built in this order and destroyed in reverse: the runtime needs the directory's
    // path, and the waiter reference needs the runtime.
    TestCommon::TempDir data;
    Engine::Runtime runtime{Engine::RuntimeSettings{.dataDir = data.Path()}};
    Waiter& waiter = runtime.CreateObject("Waiter")->AddComponent<Waiter>();
};

TEST(WaitForAction, ARoutineResumesAtTheFirstCheckAfterTheEventFired)
{
    WaitWorld world;
    Engine::Event<> finished;
    auto wait = std::make_shared<WaitForAction<>>();
    finished.Add(wait->GetHandler());
    world.waiter.StartRoutine(world.waiter.WaitFor(wait));

    world.runtime.RunFrames(5);
    EXPECT_EQ(world.waiter.resumedInFrame, -1);
    EXPECT_FALSE(wait->Dispatched());
    finished.Raise();
    EXPECT_TRUE(wait->Dispatched());
    world.runtime.RunFrames(1);
    // Frames 1 to 5 ran before Raise, so the single frame after it is number 6.
    EXPECT_EQ(world.waiter.resumedInFrame, 6);
}

TEST(WaitForAction, TheActionRunsOnEveryCallAndTheConditionCompletesOnce)
{
    int actions = 0;
    auto wait = std::make_shared<WaitForAction<>>([&] { ++actions; });
    auto handler = wait->GetHandler();
    EXPECT_TRUE(wait->KeepWaiting());
    handler();
    handler();
    EXPECT_EQ(actions, 2);
    EXPECT_FALSE(wait->KeepWaiting());
    wait->HandleInvokeEvent();
    EXPECT_TRUE(wait->Dispatched());
}

TEST(WaitForActionOfT, KeepsTheArgumentOfTheFirstCall)
{
    WaitWorld world;
    std::vector<std::string> seen;
    auto wait = std::make_shared<WaitForAction<std::string>>([&](std::string text) { seen.push_back(text); });
    Engine::Event<std::string> chosen;
    chosen.Add(wait->GetHandler());
    world.waiter.StartRoutine(world.waiter.WaitForText(wait));
    EXPECT_FALSE(wait->Arg().has_value());
    chosen.Raise("first");
    chosen.Raise("second");
    world.runtime.RunFrames(1);
    // Both calls reach the action, but Arg keeps the first: seen grows to two entries while the
    // routine reads "first".
    EXPECT_EQ(world.waiter.text, "first");
    EXPECT_EQ(*wait->Arg(), "first");
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
}

TEST(WaitForActionOfT, RefusesAMissingAction)
{
    try {
        WaitForAction<int> wait{std::function<void(int)>()};
        FAIL() << "a missing action was accepted";
    } catch (const Quillhaven::QuillCore::ArgumentNullException& error) {
        EXPECT_EQ(error.Message(), "Instruction: WaitForAction<T>, event can not be null");
    }
}

} // namespace
