/*
 * Checks how the engine's frame loop becomes update notifications: one provider object survives
 * scene loads, raises its event each frame with that frame's delta, and routes a handler's error
 * to its own error event or, with no listener there, to the console. The tests move time through
 * RunFrames alone, so handlers run inside that call and their effects can be checked right after
 * it.
 */
#include "core/coroutines/FrameTimeProvider.hpp"

#include "common/ConsoleCapture.hpp"
#include "common/TempDir.hpp"
#include "core/errors/SystemExceptions.hpp"
#include "engine/runtime/Runtime.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace Quillhaven::QuillCore::CoroutineSystem {
namespace {

class FrameTimeProviderTest : public testing::Test {
protected:
    // Must stay above the runtime, whose settings read dataDir.Path() during construction; reverse
    // destruction then keeps the directory until the runtime is gone.
    TestCommon::TempDir dataDir;
    TestCommon::ConsoleCapture console;
    Engine::Runtime runtime{Engine::RuntimeSettings{.assetRoots = {}, .dataDir = dataDir.Path(), .seed = 1}};
};

TEST_F(FrameTimeProviderTest, InstanceLivesOnOnePersistentObject)
{
    runtime.RegisterScene("Lobby", [](Engine::Runtime&) {});
    runtime.RegisterScene("GameLevel", [](Engine::Runtime&) {});
    runtime.LoadScene("Lobby");
    auto provider = FrameTimeProvider::Instance();
    EXPECT_EQ(FrameTimeProvider::Instance(), provider);
    EXPECT_EQ(provider->GetGameObject().Name(), "-FrameTimeProvider");
    runtime.LoadScene("GameLevel");
    runtime.RunFrames(1);
    EXPECT_EQ(FrameTimeProvider::Instance(), provider);
    EXPECT_FALSE(provider->IsDestroyed());
}

TEST_F(FrameTimeProviderTest, RaisesOnUpdateEveryFrameWithFrameDelta)
{
    auto provider = FrameTimeProvider::Instance();
    std::vector<float> deltas;
    provider->OnUpdate().Add([&] { deltas.push_back(provider->deltaTime()); });
    // 0.25 is exact in both double and float, so the recorded deltas can be compared for equality
    // without a tolerance.
    runtime.RunFrames(3, 0.25);
    EXPECT_EQ(deltas, (std::vector<float>{0.25f, 0.25f, 0.25f}));
}

TEST_F(FrameTimeProviderTest, HandlerErrorGoesToOnErrorAndSkipsTheRestOfTheFrame)
{
    auto provider = FrameTimeProvider::Instance();
    int later = 0;
    provider->OnUpdate().Add([] { Raise(InvalidOperationException("tick failed")); });
    provider->OnUpdate().Add([&] { ++later; });
    ExceptionPtr seen;
    provider->OnError().Add([&](FrameTimeProvider& sender, const ExceptionPtr& error) {
        EXPECT_EQ(&sender, provider.get());
        seen = error;
    });
    runtime.RunFrames(1);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->Message(), "tick failed");
    // The counting handler was added second, so the first handler's error ended the round before
    // its turn came.
    EXPECT_EQ(later, 0);
    EXPECT_TRUE(console.Texts(Engine::LogType::Exception).empty());
}

TEST_F(FrameTimeProviderTest, HandlerErrorWithoutOnErrorGoesToConsole)
{
    auto provider = FrameTimeProvider::Instance();
    provider->OnUpdate().Add([] { Raise(InvalidOperationException("tick failed")); });
    runtime.RunFrames(1);
    const auto texts = console.Texts(Engine::LogType::Exception);
    ASSERT_EQ(texts.size(), 1u);
    // The logged text holds type name and message only; the trace travels in the entry's separate
    // stackTrace field.
    EXPECT_EQ(texts[0], "System.InvalidOperationException: tick failed");
    EXPECT_FALSE(console.All().back().stackTrace.empty());
}

} // namespace
} // namespace Quillhaven::QuillCore::CoroutineSystem
