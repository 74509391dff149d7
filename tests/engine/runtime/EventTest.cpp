/*
 * Checks who owns an event's handler and for how long. Subscribing returns a handle, and the
 * handler stays registered until that handle is reset, overwritten or destroyed. The tests raise
 * events before and after such steps and compare the calls counted, covering moves, copies,
 * removal during a raise and use from several threads.
 */
#include "engine/runtime/Event.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Engine::Event;
using Engine::Subscription;

TEST(Subscription, RemovesItsHandlerWhenDestroyedOrReset)
{
    Event<int> event;
    std::vector<int> seen;
    {
        Subscription kept = event.Subscribe([&](int v) { seen.push_back(v); });
        event.Raise(1);
        EXPECT_TRUE(kept.Active());
    }
    event.Raise(2);
    Subscription reset = event.Subscribe([&](int v) { seen.push_back(10 * v); });
    event.Raise(3);
    reset.Reset();
    event.Raise(4);
    // The values 2 and 4 were raised while no handler was registered. The 3 went to the second
    // handler, which stores ten times the value.
    EXPECT_EQ(seen, (std::vector<int>{1, 30}));
    EXPECT_FALSE(reset.Active());
    EXPECT_EQ(event.Count(), 0u);
}

TEST(Subscription, MovesOwnershipOfTheHandler)
{
    Event<> event;
    int calls = 0;
    Subscription first = event.Subscribe([&] { ++calls; });
    Subscription second = std::move(first);
    first.Reset();  // the moved-from handle holds nothing
    event.Raise();
    Subscription third;
    third = std::move(second);
    event.Raise();
    // Assigning an empty handle releases the handler held so far, so the third raise is not
    // counted and the total stays at 2.
    third = Subscription();
    event.Raise();
    EXPECT_EQ(calls, 2);
}

TEST(Subscription, MayOutliveItsEvent)
{
    Subscription survivor;
    {
        Event<> event;
        survivor = event.Subscribe([] {});
        EXPECT_TRUE(survivor.Active());
    }
    EXPECT_FALSE(survivor.Active());
    survivor.Reset();  // nothing to remove, and nothing touches the gone event
}

TEST(Subscription, AHandlerMayDropItsOwnSubscriptionWhileRaised)
{
    Event<> event;
    int calls = 0;
    // The handler needs a handle it can destroy from within. It captures the optional by
    // reference, which is filled before the first raise.
    std::optional<Subscription> self;
    self = event.Subscribe([&] {
        ++calls;
        self.reset();
    });
    event.Raise();
    event.Raise();
    EXPECT_EQ(calls, 1);
}

TEST(Subscription, AnEmptyHandlerGivesAnEmptyHandle)
{
    Event<> event;
    Subscription none = event.Subscribe({});
    EXPECT_FALSE(none.Active());
    EXPECT_EQ(event.Count(), 0u);
}

TEST(Subscription, ASetRemovesEverythingItHolds)
{
    Event<> a;
    Event<> b;
    int calls = 0;
    Engine::SubscriptionSet set;
    set += a.Subscribe([&] { ++calls; });
    set += b.Subscribe([&] { ++calls; });
    a.Raise();
    b.Raise();
    set.Clear();
    a.Raise();
    b.Raise();
    EXPECT_EQ(calls, 2);
}

TEST(Event, MovingKeepsSubscriptionsWithTheMovedList)
{
    Event<> original;
    int calls = 0;
    Subscription sub = original.Subscribe([&] { ++calls; });
    // The handle follows the handlers to the new event: its reset removes the handler there. Of
    // the three raises only the first finds one, as the old event is left empty.
    Event<> moved = std::move(original);
    moved.Raise();
    original.Raise();
    sub.Reset();
    moved.Raise();
    EXPECT_EQ(calls, 1);
}

TEST(Event, CopyTakesTheHandlersButNotTheSubscriptions)
{
    Event<> original;
    int calls = 0;
    Subscription sub = original.Subscribe([&] { ++calls; });
    // The handle still belongs to the original, so resetting it leaves the copy's handler in
    // place.
    Event<> copy = original;
    sub.Reset();
    copy.Raise();     // the copy still has the handler
    original.Raise(); // the original does not
    EXPECT_EQ(calls, 1);
}

TEST(Event, HandlersMayBeAddedAndRemovedFromSeveralThreads)
{
    Event<> event;
    std::atomic<int> calls{0};
    std::atomic<bool> stop{false};
    std::thread raiser([&] {
        while (!stop) {
            event.Raise();
        }
    });
    std::vector<std::thread> subscribers;
    for (int t = 0; t < 4; ++t) {
        subscribers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                // The handle ends with each pass, so the four threads make 8000 additions and
                // removals while the raiser runs. How many raises meet a handler depends on
                // timing, so the calls are not checked, just that none stays behind.
                Subscription s = event.Subscribe([&] { ++calls; });
            }
        });
    }
    for (auto& s : subscribers) {
        s.join();
    }
    // Set after the subscribers have been joined, so that raising goes on for as long as handlers
    // come and go.
    stop = true;
    raiser.join();
    EXPECT_EQ(event.Count(), 0u);
}

} // namespace
