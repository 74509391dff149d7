/*
 * Drives a timeout module with a clock moved by hand and a tick raised by hand, so deadlines are
 * reached without waiting. The fixture shares both fakes with the module: moving the date alone
 * notifies nobody, and the module compares times when a tick arrives or when its reached flag is
 * read. The tests follow it through start, refresh, firing, stop, reset and destruction, counting
 * notifications and the handlers left on the tick event.
 */
#include "core/network/TimeoutModule.hpp"

#include "core/errors/SystemExceptions.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Quillhaven::QuillCore;
using namespace Quillhaven::QuillCore::Network;
using Utils::DateTime;
using Utils::TimeSpan;

class ManualTicks : public ITickProvider {
public:
    Engine::Event<const void*>& OnTick() override { return _onTick; }
    void Tick() { _onTick.Raise(this); }

private:
    Engine::Event<const void*> _onTick;
};

class ManualDate : public IDateProvider {
public:
    DateTime GetCurrentTime() override { return now; }
    // A negative amount sets the clock back, which one test relies on.
    void Advance(int milliseconds) { now = now.Add(TimeSpan::FromMilliseconds(milliseconds)); }
    // A fixed starting moment keeps the results independent of the machine's clock.
    DateTime now{2024, 5, 1, 12, 0, 0};
};

/// Exposes the refresh that only subclasses may use.
class RefreshableTimeout : public TimeoutModule {
public:
    using TimeoutModule::TimeoutModule;
    using TimeoutModuleBase::UpdateTime;
    int starts = 0;
    int stops = 0;

protected:
    void StartInternal() override { ++starts; }
    void StopInternal() override { ++stops; }
};

class TimeoutModuleTest : public ::testing::Test {
protected:
    TimeoutModuleTest()
    {
        module.Timeout(1000);
        module.OnTimeout().Add([this](const void* sender) {
            ++fired;
            lastSender = sender;
        });
    }

    void AdvanceAndTick(int milliseconds)
    {
        date->Advance(milliseconds);
        ticks->Tick();
    }

    std::shared_ptr<ManualTicks> ticks = std::make_shared<ManualTicks>();
    std::shared_ptr<ManualDate> date = std::make_shared<ManualDate>();
    // Must stay below ticks and date: members are initialised in declaration order, and this
    // initialiser reads both.
    RefreshableTimeout module{ticks, date};
    int fired = 0;
    const void* lastSender = nullptr;
};

TEST_F(TimeoutModuleTest, FiresOnceWhenTheTimeoutIsReached)
{
    module.Start();
    // One millisecond short of the 1000 limit; the next step lands exactly on it, so reaching the
    // limit already counts.
    AdvanceAndTick(999);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(module.Active());

    AdvanceAndTick(1);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(lastSender, &module);
    EXPECT_FALSE(module.Active());
    EXPECT_TRUE(module.TimeoutReached());
    EXPECT_EQ(module.stops, 1);

    AdvanceAndTick(5000);
    EXPECT_EQ(fired, 1);
    // Firing also takes the module off the tick event, which is why the late tick above could not
    // fire it again.
    EXPECT_EQ(ticks->OnTick().Count(), 0u);
}

TEST_F(TimeoutModuleTest, RefreshMovesTheDeadline)
{
    module.Start();
    AdvanceAndTick(800);
    // Refreshing at 800 makes the deadline 1800, so 1799 is still quiet and 1800 fires.
    module.UpdateTime();
    AdvanceAndTick(999);
    EXPECT_EQ(fired, 0);
    AdvanceAndTick(1);
    EXPECT_EQ(fired, 1);
}

TEST_F(TimeoutModuleTest, ReadingTheFlagChecksTheClock)
{
    module.Start();
    date->Advance(1500);
    // No tick was raised, so this read itself has to notice that 1500 exceeds 1000, raise the
    // event and end the run.
    EXPECT_TRUE(module.TimeoutReached());
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(module.Active());
}

TEST_F(TimeoutModuleTest, StartStopAndResetFollowTheirRules)
{
    module.Start();
    EXPECT_EQ(module.starts, 1);
    try {
        module.Start();
        FAIL() << "expected an error";
    } catch (const InvalidOperationException& error) {
        EXPECT_EQ(error.Message(), "TimeoutModule double start attempt");
    }
    module.Stop();
    // A second stop is accepted silently and must not reach StopInternal again.
    module.Stop();
    EXPECT_EQ(module.stops, 1);
    try {
        module.UpdateTime();
        FAIL() << "expected an error";
    } catch (const InvalidOperationException& error) {
        EXPECT_EQ(error.Message(), "Try to update TimeoutModule in passive state");
    }

    module.Start();
    AdvanceAndTick(1000);
    EXPECT_TRUE(module.TimeoutReached());
    // Reset clears the flag left by the finished run.
    module.Reset();
    EXPECT_FALSE(module.TimeoutReached());
    module.Start();
    EXPECT_TRUE(module.Active());
}

TEST_F(TimeoutModuleTest, ClockGoingBackCountsAsNoTimeAndZeroFiresAtOnce)
{
    module.Start();
    // Elapsed time would be -5000 here; it must not fire the module.
    AdvanceAndTick(-5000);
    EXPECT_EQ(fired, 0);
    module.Stop();

    module.Timeout(0);
    module.Start();
    // The clock has not moved, yet zero elapsed already meets a limit of zero.
    ticks->Tick();
    EXPECT_EQ(fired, 1);
}

TEST_F(TimeoutModuleTest, SourcesAreRequired)
{
    EXPECT_THROW(TimeoutModule(nullptr, date), ArgumentNullException);
    EXPECT_THROW(TimeoutModule(ticks, nullptr), ArgumentNullException);
}

TEST_F(TimeoutModuleTest, DestroyedModuleStopsListening)
{
    {
        // Leaves the scope while still running, so the destructor has to remove the handler;
        // otherwise the longer-lived event would keep one for a dead module.
        TimeoutModule transient(ticks, date);
        transient.Start();
        EXPECT_EQ(ticks->OnTick().Count(), 1u);
    }
    EXPECT_EQ(ticks->OnTick().Count(), 0u);
}

} // namespace
