/*
 * Checks what the attribution SDK reports about the device and the campaign. The device identifier
 * comes from a supplied function or else from the running engine, and the campaign name from
 * conversion data delivered after Init. Both hold a neutral value until then.
 */
#include "engine/platform/attribution/AttributionSdk.hpp"

#include "engine/runtime/Runtime.hpp"

#include "common/TempDir.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

TEST(AttributionSdkTest, TakesTheEnginesDeviceIdentifierOnceStarted)
{
    int reads = 0;
    Engine::Platform::AttributionSdk sdk({.deviceIdentifier = [&reads] {
        ++reads;
        return std::string("install-7");
    }});
    EXPECT_EQ(sdk.DeviceIdentifier(), "");
    EXPECT_THROW(sdk.Init("", "bundle", "object"), std::invalid_argument);
    sdk.Init("key", "com.example", "StatisticsManager");
    EXPECT_EQ(sdk.DeviceIdentifier(), "install-7");
    EXPECT_EQ(sdk.DeviceIdentifier(), "install-7");
    // Two lookups after Init share one read, so the source is not asked again for each call.
    EXPECT_EQ(reads, 1);

    // This part has to come before the runtime below is made, or the SDK would find an engine to
    // ask.
    Engine::Platform::AttributionSdk withoutEngine;
    withoutEngine.Init("key", "com.example", "StatisticsManager");
    EXPECT_EQ(withoutEngine.DeviceIdentifier(), "") << "no engine runtime is running";

    TestCommon::TempDir data;
    Engine::Runtime runtime(Engine::RuntimeSettings{.dataDir = data.Path()});
    Engine::Platform::AttributionSdk running;
    running.Init("key", "com.example", "StatisticsManager");
    EXPECT_EQ(running.DeviceIdentifier(), runtime.GetDevice().DeviceUniqueIdentifier());
}

TEST(AttributionSdkTest, TheCampaignIsUnknownUntilConversionDataNameOne)
{
    Engine::Platform::AttributionSdk sdk({.deviceIdentifier = [] { return std::string("id"); }});
    EXPECT_EQ(sdk.CampaignName(), "Unknown");
    sdk.DeliverConversionData({{"campaign", "ignored before init"}});
    EXPECT_EQ(sdk.CampaignName(), "Unknown");

    sdk.Init("key", "com.example", "StatisticsManager");
    int delivered = 0;
    sdk.ConversionDataReceived.Add([&](const auto&) { ++delivered; });
    sdk.DeliverConversionData({{"campaign", ""}});
    EXPECT_EQ(sdk.CampaignName(), "Unknown");
    sdk.DeliverConversionData({{"media_source", "x"}});
    EXPECT_EQ(sdk.CampaignName(), "Unknown");
    sdk.DeliverConversionData({{"campaign", "summer"}});
    EXPECT_EQ(sdk.CampaignName(), "summer");
    // The handler runs for each delivery after Init, even those that name no campaign. The one
    // before Init came before the handler was added and is not counted.
    EXPECT_EQ(delivered, 3);
}

} // namespace
