/*
 * Exercises cancellation from source to token to registered callbacks. Cancelling marks the source
 * and runs the callbacks in registration order, and a registration can withdraw its callback
 * before that. Linked sources listen to their parents through the same mechanism, so the later
 * tests look at direction, lifetime and what happens when callbacks throw or destroy the source.
 */
#include "core/tasks/CancellationTokenSource.hpp"

#include "core/errors/AggregateException.hpp"
#include "core/errors/SystemExceptions.hpp"
#include "core/tasks/TaskTestSupport.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace Quillhaven::QuillCore::QuillTasks {
namespace {

using Testing::GameError;

TEST(CancellationTokenSourceTest, CancelRunsCallbacksOnceInRegistrationOrder)
{
    CancellationTokenSource source;
    const auto token = source.Token();
    std::vector<int> order;
    token.Register([&] { order.push_back(1); });
    token.Register([&] { order.push_back(2); });
    EXPECT_FALSE(token.IsCancellationRequested());
    source.Cancel();
    EXPECT_TRUE(token.IsCancellationRequested());
    EXPECT_TRUE(source.IsCancellationRequested());
    // A repeated cancel does nothing, so the order below holds each callback once.
    source.Cancel();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(CancellationTokenSourceTest, RegisteringOnCancelledTokenRunsAtOnce)
{
    CancellationTokenSource source;
    source.Cancel();
    int runs = 0;
    auto registration = source.Token().Register([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    // The callback has already run during Register, so nothing is left to withdraw.
    EXPECT_FALSE(registration.Unregister());
}

TEST(CancellationTokenSourceTest, UnregisteredCallbackDoesNotRun)
{
    CancellationTokenSource source;
    int runs = 0;
    auto registration = source.Token().Register([&] { ++runs; });
    EXPECT_TRUE(registration.Unregister());
    // Only the call that really removes the callback reports true.
    EXPECT_FALSE(registration.Unregister());
    source.Cancel();
    EXPECT_EQ(runs, 0);
}

TEST(CancellationTokenSourceTest, CallbackMayUnregisterALaterOne)
{
    CancellationTokenSource source;
    // Declared before the callbacks because the first one captures it by reference; it is filled
    // in only after that callback is registered.
    CancellationTokenRegistration later;
    int laterRuns = 0;
    source.Token().Register([&] { later.Unregister(); });
    later = source.Token().Register([&] { ++laterRuns; });
    // The first callback withdraws the second while cancellation is already under way, so the run
    // must check each callback again before calling it.
    source.Cancel();
    EXPECT_EQ(laterRuns, 0);
}

TEST(CancellationTokenSourceTest, DefaultTokenIsNeverCancelled)
{
    const CancellationToken none = CancellationToken::None();
    EXPECT_FALSE(none.CanBeCanceled());
    EXPECT_FALSE(none.IsCancellationRequested());
    // A token that can never be cancelled has no use for the callback, so the registration is
    // empty from the start.
    EXPECT_FALSE(none.Register([] {}).Unregister());
    EXPECT_NO_THROW(none.ThrowIfCancellationRequested());
    // A missing callback is refused even on a token that would never call it.
    EXPECT_THROW(none.Register(nullptr), ArgumentNullException);
}

TEST(CancellationTokenSourceTest, CallbackErrorsComeOutTogetherAfterAllRan)
{
    CancellationTokenSource source;
    int runs = 0;
    source.Token().Register([] { Raise(GameError("first")); });
    source.Token().Register([&] { ++runs; });
    source.Token().Register([] { throw std::runtime_error("second"); });
    try {
        source.Cancel();
        FAIL();
    } catch (const AggregateException& error) {
        // Both failures are collected in callback order, and the one in the middle still runs. A
        // plain standard exception is wrapped so that its text can be read through Message.
        ASSERT_EQ(error.InnerExceptions().size(), 2u);
        EXPECT_EQ(error.InnerExceptions()[0]->Message(), "first");
        EXPECT_EQ(error.InnerExceptions()[1]->Message(), "second");
    }
    EXPECT_EQ(runs, 1);
    // The source counts as cancelled even though Cancel threw.
    EXPECT_TRUE(source.IsCancellationRequested());
    EXPECT_THROW(source.Token().ThrowIfCancellationRequested(), OperationCanceledException);
}

TEST(CancellationTokenSourceTest, LinkedSourceFollowsAnyParentButNotTheOtherWay)
{
    CancellationTokenSource a;
    CancellationTokenSource b;
    // A token that cannot be cancelled is allowed among the parents and adds nothing.
    auto linked = CancellationTokenSource::CreateLinkedTokenSource({a.Token(), b.Token(), CancellationToken::None()});
    int runs = 0;
    linked->Token().Register([&] { ++runs; });

    auto other = CancellationTokenSource::CreateLinkedTokenSource({a.Token()});
    other->Cancel();
    // Cancelling a child must not reach its parent.
    EXPECT_FALSE(a.IsCancellationRequested());

    b.Cancel();
    EXPECT_TRUE(linked->IsCancellationRequested());
    EXPECT_EQ(runs, 1);
    // The linked source was already cancelled through b, so a second parent changes nothing.
    a.Cancel();
    EXPECT_EQ(runs, 1);
}

TEST(CancellationTokenSourceTest, LinkedToCancelledParentStartsCancelled)
{
    CancellationTokenSource parent;
    parent.Cancel();
    auto linked = CancellationTokenSource::CreateLinkedTokenSource({parent.Token()});
    EXPECT_TRUE(linked->IsCancellationRequested());
}

TEST(CancellationTokenSourceTest, TokenAloneKeepsLinkedSourceListening)
{
    CancellationTokenSource parent;
    // The linked source's own pointer is gone after this statement; the token has to keep alive
    // whatever listens to the parent.
    CancellationToken token = CancellationTokenSource::CreateLinkedTokenSource({parent.Token()})->Token();
    // Nothing is kept from this one, and the parent must still cancel without trouble.
    CancellationTokenSource::CreateLinkedTokenSource({parent.Token()});
    parent.Cancel();
    EXPECT_TRUE(token.IsCancellationRequested());
}

TEST(CancellationTokenSourceTest, CallbackMayDropTheSource)
{
    auto source = std::make_unique<CancellationTokenSource>();
    int runs = 0;
    // Destroys the source from inside its own Cancel. The remaining callbacks must still run, so
    // the running call may not depend on the source object after this point.
    source->Token().Register([&] { source.reset(); });
    source->Token().Register([&] { ++runs; });
    source->Cancel();
    EXPECT_EQ(runs, 1);
}

TEST(CancellationTokenSourceTest, TokensOfOneSourceAreEqual)
{
    CancellationTokenSource a;
    CancellationTokenSource b;
    EXPECT_EQ(a.Token(), a.Token());
    EXPECT_FALSE(a.Token() == b.Token());
    // A default token and None compare equal.
    EXPECT_EQ(CancellationToken(), CancellationToken::None());
}

} // namespace
} // namespace Quillhaven::QuillCore::QuillTasks
