/*
 * Checks that a runtime holds one social SDK, which Of creates on first use and returns again
 * later, and that Init takes effect once, with or without a handler.
 */
#include "engine/platform/social/SocialSdk.hpp"
#include "engine/runtime/Runtime.hpp"

#include <gtest/gtest.h>

namespace {

TEST(SocialSdk, IsAddedOnceAndInitialisesOnce)
{
    Engine::Runtime runtime;
    Engine::Platform::SocialSdk& sdk = Engine::Platform::SocialSdk::Of(runtime);
    EXPECT_EQ(&Engine::Platform::SocialSdk::Of(runtime), &sdk);
    EXPECT_FALSE(sdk.IsInitialized());

    int completed = 0;
    sdk.Init([&] { ++completed; });
    EXPECT_TRUE(sdk.IsInitialized());
    // The handler has run before Init returns, without a frame.
    EXPECT_EQ(completed, 1);
    sdk.Init([&] { ++completed; });
    // A repeated Init drops its handler uncalled.
    EXPECT_EQ(completed, 1);
}

TEST(SocialSdk, InitialisesWithoutHandlers)
{
    Engine::Runtime runtime;
    Engine::Platform::SocialSdk& sdk = Engine::Platform::SocialSdk::Of(runtime);
    sdk.Init();
    EXPECT_TRUE(sdk.IsInitialized());
}

} // namespace
