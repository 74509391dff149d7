/*
 * Runs FPSCounter at frame lengths the tests choose and checks the count it publishes once a
 * measuring period has passed, with the period at its default or set by a template.
 */
#include "app/AppTestSupport.hpp"

#include "app/services/FPSCounter.hpp"
#include "engine/runtime/GameObject.hpp"

#include <gtest/gtest.h>

namespace {

TEST(FPSCounter, CountsTheFramesOfEachSecondOfRealTime)
{
    AppTest::AppWorld world{{.scenes = false}};
    auto& counter = world.Runtime().CreateObject("FPS")->AddComponent<FPSCounter>();
    world.Runtime().RunFrames(59);
    EXPECT_EQ(counter.calculatedFPS, 0) << "nothing is known during the first second";
    world.Runtime().RunFrames(61);
    // The first period may close one frame late through rounding, so 61 is accepted as well.
    EXPECT_GE(counter.calculatedFPS, 60);
    EXPECT_LE(counter.calculatedFPS, 61);
    world.Runtime().RunFrames(60);
    EXPECT_EQ(counter.calculatedFPS, 60);
    // Thirty frames a second of real time, whatever the game's clock does.
    world.Runtime().SetTimeScale(0);
    world.Runtime().RunFrames(60, 1.0 / 30.0);
    EXPECT_EQ(counter.calculatedFPS, 30);
}

TEST(FPSCounter, APeriodFromTheTemplate)
{
    AppTest::AppWorld world{{.scenes = false}};
    std::filesystem::create_directories(world.AssetRoot() / "ui" / "test");
    std::ofstream(world.AssetRoot() / "ui" / "test" / "Probe.template.json")
        << R"({"name": "Probe", "components": [{"type": "FPSCounter", "deltaTime": 0.5}]})";
    world.Restart();
    auto* counter = world.Runtime().Instantiate("Probe")->GetComponent<FPSCounter>();
    ASSERT_NE(counter, nullptr);
    world.Runtime().RunFrames(90);
    // The count is not scaled up to a second: half a second at 60 frames a second gives 30.
    EXPECT_EQ(counter->calculatedFPS, 30);
}

} // namespace
