/*
 * Assembles a working manager from a project name or a ready holder. The public builders differ in
 * where the holder comes from and in the production flag; all of them end in Build, which picks
 * the address, supplies a transport if none was given and connects the backend to the manager. The
 * overloads taking a name call HolderFor first, so their argument errors appear before any
 * transport is created.
 */
#include "core/analytics/AnalyticsManagerBuilder.hpp"

#include "core/analytics/AnalyticsConstants.hpp"
#include "core/analytics/QuillAnalyticsBackend.hpp"
#include "core/coroutines/FrameTimeProvider.hpp"
#include "core/network/HttpManager.hpp"
#include "engine/runtime/Runtime.hpp"

namespace Quillhaven::QuillCore::AnalyticsSystem {

// The flogs manager is not used for the holder. It is checked here so that a missing one is
// reported before the engine is asked for its device.
std::shared_ptr<const RequiredEventParametersHolder> AnalyticsManagerBuilder::HolderFor(
    const std::string& projectName, const Flogs::IFlogsManagerPtr& flogsManager)
{
    if (projectName.empty()) {
        Raise(ArgumentNullException::WithMessage("projectName can not be null or empty!"));
    }
    if (!flogsManager) {
        Raise(ArgumentNullException::WithMessage("flogsManager can not be null!"));
    }
    Engine::Device& device = Engine::Runtime::Current().GetDevice();
    return std::make_shared<RequiredEventParametersHolder>(projectName, device.PlatformName(), device.ApplicationVersion());
}

// Takes its pointers by value and moves them on, so the finished manager shares ownership of the
// holder, backend and flogs manager, and the backend receives the transport.
std::shared_ptr<AnalyticsManager> AnalyticsManagerBuilder::Build(
    std::shared_ptr<const RequiredEventParametersHolder> holder, Flogs::IFlogsManagerPtr flogsManager,
    std::shared_ptr<HttpSystem::IHttpManager> httpManager, bool production)
{
    if (!holder) {
        Raise(ArgumentNullException::WithMessage("requiredEventParametersHolder can not be null or empty!"));
    }
    if (!flogsManager) {
        Raise(ArgumentNullException::WithMessage("flogsManager can not be null!"));
    }
    // Both branches read the build settings, so an engine must be running even when the caller
    // supplies the holder.
    std::string endpoint = production ? AnalyticsConstants::StatsSendEndpointProd() : AnalyticsConstants::StatsSendEndpointDev();
    if (!httpManager) {
        auto settings = std::make_shared<HttpSystem::HttpTransportSettings>();
        // Zero stands for no limit on parallel requests, not for none allowed.
        settings->Concurency = 0;
        settings->Timeout = 60;
        httpManager = std::make_shared<HttpSystem::HttpManager>(CoroutineSystem::FrameTimeProvider::Instance(), settings);
        // Only a transport made here is initialised; one passed in is used as it is, so starting
        // it stays with the caller.
        httpManager->Init();
    }
    auto backend = std::make_shared<QuillAnalyticsBackend>(std::move(endpoint), std::move(httpManager));
    return std::make_shared<AnalyticsManager>(std::move(holder), std::move(backend), std::move(flogsManager));
}

std::shared_ptr<AnalyticsManager> AnalyticsManagerBuilder::BuildProductionAnalyticsManager(
    const std::string& projectName, Flogs::IFlogsManagerPtr flogsManager,
    std::shared_ptr<HttpSystem::IHttpManager> httpManager)
{
    // This has to be a statement of its own. HolderFor only borrows flogsManager, and the next
    // line moves it; nested in the Build call, the move could happen first, because the order of
    // argument evaluation is unspecified, and the check would see a null pointer.
    auto holder = HolderFor(projectName, flogsManager);
    return Build(std::move(holder), std::move(flogsManager), std::move(httpManager), true);
}

std::shared_ptr<AnalyticsManager> AnalyticsManagerBuilder::BuildDeveloperAnalyticsManager(
    const std::string& projectName, Flogs::IFlogsManagerPtr flogsManager,
    std::shared_ptr<HttpSystem::IHttpManager> httpManager)
{
    // Kept apart from the Build call for the same reason as in the production builder.
    auto holder = HolderFor(projectName, flogsManager);
    return Build(std::move(holder), std::move(flogsManager), std::move(httpManager), false);
}

std::shared_ptr<AnalyticsManager> AnalyticsManagerBuilder::BuildProductionAnalyticsManager(
    std::shared_ptr<const RequiredEventParametersHolder> requiredEventParametersHolder,
    Flogs::IFlogsManagerPtr flogsManager, std::shared_ptr<HttpSystem::IHttpManager> httpManager)
{
    // No checks are needed before the call, as Build tests the holder and then the flogs manager.
    return Build(std::move(requiredEventParametersHolder), std::move(flogsManager), std::move(httpManager), true);
}

std::shared_ptr<AnalyticsManager> AnalyticsManagerBuilder::BuildDeveloperAnalyticsManager(
    std::shared_ptr<const RequiredEventParametersHolder> requiredEventParametersHolder,
    Flogs::IFlogsManagerPtr flogsManager, std::shared_ptr<HttpSystem::IHttpManager> httpManager)
{
    // False selects the development address; nothing else differs from the production overload.
    return Build(std::move(requiredEventParametersHolder), std::move(flogsManager), std::move(httpManager), false);
}

} // namespace Quillhaven::QuillCore::AnalyticsSystem
