#pragma once

#include "core/analytics/AnalyticsManager.hpp"
#include "core/flogs/IFlogsManager.hpp"
#include "core/network/IHttpManager.hpp"

#include <memory>
#include <string>

namespace Quillhaven::QuillCore::AnalyticsSystem {

/// Ready-made managers over the frame-driven HTTP transport, without common parameters: their events carry
/// their own parameters, "type" and the required ones. Without an HTTP manager, a new one is made over
/// FrameTimeProvider::Instance() with no limit on parallel requests and a 60-second timeout, and started.
/// The production builders post to AnalyticsConstants::StatsSendEndpointProd(), the developer builders to
/// StatsSendEndpointDev(). All of them need a running engine.
class AnalyticsManagerBuilder {
public:
    /// An empty project name: "projectName can not be null or empty!"; a missing flogs manager:
    /// "flogsManager can not be null!". The os is the engine's platform name, the build version the
    /// application's version.
    static std::shared_ptr<AnalyticsManager> BuildProductionAnalyticsManager(
        const std::string& projectName, Flogs::IFlogsManagerPtr flogsManager,
        std::shared_ptr<HttpSystem::IHttpManager> httpManager = nullptr);
    static std::shared_ptr<AnalyticsManager> BuildDeveloperAnalyticsManager(
        const std::string& projectName, Flogs::IFlogsManagerPtr flogsManager,
        std::shared_ptr<HttpSystem::IHttpManager> httpManager = nullptr);

    /// A missing holder: "requiredEventParametersHolder can not be null or empty!".
    static std::shared_ptr<AnalyticsManager> BuildProductionAnalyticsManager(
        std::shared_ptr<const RequiredEventParametersHolder> requiredEventParametersHolder,
        Flogs::IFlogsManagerPtr flogsManager, std::shared_ptr<HttpSystem::IHttpManager> httpManager);
    static std::shared_ptr<AnalyticsManager> BuildDeveloperAnalyticsManager(
        std::shared_ptr<const RequiredEventParametersHolder> requiredEventParametersHolder,
        Flogs::IFlogsManagerPtr flogsManager, std::shared_ptr<HttpSystem::IHttpManager> httpManager);

private:
    static std::shared_ptr<const RequiredEventParametersHolder> HolderFor(const std::string& projectName,
                                                                           const Flogs::IFlogsManagerPtr& flogsManager);
    static std::shared_ptr<AnalyticsManager> Build(std::shared_ptr<const RequiredEventParametersHolder> holder,
                                                   Flogs::IFlogsManagerPtr flogsManager,
                                                   std::shared_ptr<HttpSystem::IHttpManager> httpManager,
                                                   bool production);
};

} // namespace Quillhaven::QuillCore::AnalyticsSystem
