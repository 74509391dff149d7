/*
 * Checks that the analytics and remote log endpoints come from the BuildSettings.json of the
 * running Engine::Runtime, and that an environment variable can override one. The same file is
 * parsed directly for the expected values, so no address from it is repeated here.
 */
#include "core/analytics/AnalyticsConstants.hpp"

#include "core/build/BuildSettings.hpp"
#include "core/errors/SystemExceptions.hpp"
#include "core/flogs/FlogsConfig.hpp"
#include "engine/runtime/Runtime.hpp"

#include "common/ScopedEnv.hpp"
#include "common/TempDir.hpp"
#include "common/TestPaths.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace {

using Quillhaven::QuillCore::InvalidOperationException;
using Quillhaven::QuillCore::AnalyticsSystem::AnalyticsConstants;
using Quillhaven::QuillCore::BuildUtils::BuildSettings;
using Quillhaven::QuillCore::Flogs::FlogsConsts;
using TestCommon::ScopedEnv;

nlohmann::json ShippedJson()
{
    std::ifstream in(TestCommon::AssetsDir() / "config" / "BuildSettings.json");
    return nlohmann::json::parse(in);
}

TEST(AnalyticsConstantsTest, TheLibraryEndpointsComeFromTheEnginesResources)
{
    ScopedEnv stats(BuildSettings::StatsUrlVariable, "http://127.0.0.1:9/env/event");
    ScopedEnv flogs(BuildSettings::FlogsUrlVariable, nullptr);
    // No runtime exists yet, so there are no resources to read the settings from.
    EXPECT_THROW(BuildSettings::Current(), InvalidOperationException);
    {
        // The scope ends this runtime, whose asset root lacks the file, before the next one
        // starts. The failed lookup must not spoil the later ones.
        TestCommon::TempDir empty;
        Engine::Runtime runtime({.assetRoots = {empty.Path()}});
        EXPECT_THROW(AnalyticsConstants::StatsSendEndpointProd(), InvalidOperationException);
    }
    Engine::Runtime runtime({.assetRoots = {TestCommon::AssetsDir()}});
    BuildSettings file = BuildSettings::Parse(ShippedJson().dump());
    // Only this endpoint has an override; the three below must match the file.
    EXPECT_EQ(AnalyticsConstants::StatsSendEndpointProd(), "http://127.0.0.1:9/env/event");
    EXPECT_EQ(AnalyticsConstants::StatsSendEndpointDev(), file.StatisticsEndpointDevelopment);
    EXPECT_EQ(FlogsConsts::FLOGS_PRODUCTION_ENDPOINT(), file.RemoteLogEndpointProduction);
    EXPECT_EQ(FlogsConsts::FLOGS_DEVELOPER_ENDPOINT(), file.RemoteLogEndpointDevelopment);
}

} // namespace
