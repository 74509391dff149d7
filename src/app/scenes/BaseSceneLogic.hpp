#pragma once

#include "engine/runtime/Object.hpp"
#include "engine/runtime/SceneController.hpp"

class RemoteConfigsService;
class GameModelService;
class LocalizationManager;
class AdsManager;
class SoundsManager;
namespace Statistics {
class StatisticsManager;
}

/// Base of the scene controllers. When a controller is created it makes sure the shared services exist once
/// for the whole run: it finds the live ones and creates the missing ones, in this order, each on its own
/// object kept across scene loads and initialised at once: RemoteConfigsService, GameModelService,
/// LocalizationManager, AdsManager, StatisticsManager, SoundsManager (from the "SoundsManager" template).
/// When a service cannot start (missing or invalid shipped data), the console says why and the game quits
/// with exit code 1; the controller then does nothing more.
class BaseSceneLogic : public Engine::SceneController {
public:
    static constexpr int StartupFailureExitCode = 1;

    void OnCreated() override;

    /// The services were all found or created; false after a start-up failure.
    bool ServicesReady() const { return _servicesReady; }

protected:
    Engine::Ref<RemoteConfigsService> _remoteConfigsService;
    Engine::Ref<GameModelService> _gameModelService;
    Engine::Ref<LocalizationManager> _localizationManager;
    Engine::Ref<Statistics::StatisticsManager> _statisticsManager;
    Engine::Ref<AdsManager> _adsManager;
    Engine::Ref<SoundsManager> _soundsManager;

private:
    void InitialiseSocialSdk();
    void FindServices();
    void CreateMissingServices();

    bool _servicesReady = false;
};
