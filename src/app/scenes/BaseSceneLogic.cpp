/*
 * Brings up the services that scenes share, at the moment a scene controller is created. OnCreated
 * runs three steps in a fixed order: the social SDK, a search for services that are already alive,
 * then the creation of those not found. The refs filled by the search decide what the last step
 * does, so it creates nothing when every service is alive. A standard exception from these steps
 * ends in one handler, which logs it and asks the runtime to quit.
 */
#include "app/scenes/BaseSceneLogic.hpp"

#include "app/services/AdsManager.hpp"
#include "app/services/LocalizationManager.hpp"
#include "app/services/SoundsManager.hpp"
#include "app/services/StartupError.hpp"
#include "engine/platform/social/SocialSdk.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"
#include "game/board/GameModelService.hpp"
#include "game/board/RemoteConfigsService.hpp"
#include "statistics/StatisticsManager.hpp"

#include <exception>

namespace {

// An empty ref stands for "not alive"; CreateMissingServices tests for exactly that.
template <class T>
Engine::Ref<T> FindService(Engine::Runtime& runtime)
{
    T* found = runtime.FindObjectOfType<T>();
    return found != nullptr ? Engine::RefTo(*found) : Engine::Ref<T>();
}

/// A new service on an object of its own name, initialised by `init`. An object whose service failed to start
/// is dropped, so that nobody finds a half-made service.
template <class T, class Init>
Engine::Ref<T> CreateService(Engine::Runtime& runtime, const char* name, Init&& init)
{
    Engine::GameObject& object = *runtime.CreateObject(name);
    T& service = object.AddComponent<T>();
    try {
        init(service);
    } catch (...) {
        object.Destroy();
        // Rethrown unchanged, so that OnCreated can log the original cause.
        throw;
    }
    return Engine::RefTo(service);
}

} // namespace

void BaseSceneLogic::OnCreated()
{
    // Stays false unless all three steps succeed, so a derived controller can test ServicesReady()
    // before it uses the refs.
    _servicesReady = false;
    try {
        InitialiseSocialSdk();
        FindServices();
        CreateMissingServices();
        _servicesReady = true;
    } catch (const std::exception& error) {
        Engine::Console::LogError(std::string("The game cannot start: ") + error.what());
        GetRuntime().Quit(StartupFailureExitCode);
    }
}

void BaseSceneLogic::InitialiseSocialSdk()
{
    Engine::Platform::SocialSdk& social = Engine::Platform::SocialSdk::Of(GetRuntime());
    if (!social.IsInitialized()) {
        Engine::Console::Log("Social SDK is not initialised: initialising it");
        social.Init();
    }
}

void BaseSceneLogic::FindServices()
{
    Engine::Runtime& runtime = GetRuntime();
    _remoteConfigsService = FindService<RemoteConfigsService>(runtime);
    _gameModelService = FindService<GameModelService>(runtime);
    _localizationManager = FindService<LocalizationManager>(runtime);
    _adsManager = FindService<AdsManager>(runtime);
    _statisticsManager = FindService<Statistics::StatisticsManager>(runtime);
    _soundsManager = FindService<SoundsManager>(runtime);
}

// The order matters: the model service is initialised with the configuration service, and the
// sounds with the model service, so each must be set before the one that takes it. Found services
// are not initialised again.
void BaseSceneLogic::CreateMissingServices()
{
    Engine::Runtime& runtime = GetRuntime();
    if (!_remoteConfigsService) {
        _remoteConfigsService = CreateService<RemoteConfigsService>(runtime, "RemoteConfigsService",
                                                                    [](RemoteConfigsService& s) { s.Init(); });
    }
    if (!_gameModelService) {
        RemoteConfigsService* configs = _remoteConfigsService.Get();
        _gameModelService = CreateService<GameModelService>(runtime, "GameModelService",
                                                            [configs](GameModelService& s) { s.Init(configs); });
    }
    if (!_localizationManager) {
        _localizationManager = CreateService<LocalizationManager>(runtime, "LocalizationManager",
                                                                  [](LocalizationManager& s) { s.Init(); });
    }
    if (!_adsManager) {
        _adsManager = CreateService<AdsManager>(runtime, "AdsManager", [](AdsManager& s) { s.Init(); });
    }
    if (!_statisticsManager) {
        _statisticsManager = CreateService<Statistics::StatisticsManager>(
            runtime, "StatisticsManager", [](Statistics::StatisticsManager& s) { s.Init(); });
    }
    if (!_soundsManager) {
        // Unlike the others, this service comes from a template and its component may sit on a
        // child. Once the object exists, each failure therefore destroys the whole object, and the
        // ref is set only after Init has succeeded.
        Engine::ObjectRef object = runtime.Instantiate("SoundsManager");
        if (!object) {
            throw StartupError("the \"SoundsManager\" template is missing or invalid");
        }
        SoundsManager* sounds = object->GetComponentInChildren<SoundsManager>();
        if (sounds == nullptr) {
            object->Destroy();
            throw StartupError("the \"SoundsManager\" template has no SoundsManager component");
        }
        try {
            sounds->Init(_gameModelService.Get());
        } catch (...) {
            object->Destroy();
            throw;
        }
        _soundsManager = Engine::RefTo(*sounds);
    }
}
