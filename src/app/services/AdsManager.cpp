/*
 * Decides when an advert may be shown and passes the request to the advertising SDK. ShowByVictory
 * filters by victory count and calls ShowByOthers, which filters by time and calls ShowForce,
 * which checks that an advert is ready. Init must run first: until then _sdk is null, and
 * ShowForce only logs an error. The SDK's interstitial events are merely logged; no decision here
 * depends on them.
 */
#include "app/services/AdsManager.hpp"

#include "core/build/BuildSettings.hpp"
#include "engine/platform/advertising/AdvertisingSdk.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"
#include "statistics/StatisticsManager.hpp"

using Engine::Console;
using Engine::Platform::AdUnit;
using Engine::Platform::AdvertError;
using Engine::Platform::AdvertisingSdk;

double AdsManager::Now() const { return GetRuntime().GetTime().realtimeSinceStartup; }

void AdsManager::Init()
{
    Engine::Runtime& runtime = GetRuntime();
    runtime.DontDestroyOnLoad(GetGameObject());
    auto keys = Quillhaven::QuillCore::BuildUtils::BuildSettings::LoadAdvertisingAppKeys(runtime.GetResources());
    _appKeyIos = keys.Ios;
    _appKeyAndroid = keys.Android;

    // Drops the subscriptions of an earlier Init, so calling it again does not log each event
    // twice. The keys are loaded before this, so a failure there leaves the previous setup in
    // place.
    Release();
    _sdk = &AdvertisingSdk::Of(runtime);
    _sdk->ValidateIntegration();
    _appKey = _appKeyAndroid;

    // Subscribing comes before the SDK's Init and the first load, so that events raised during
    // either are logged too.
    _subscriptions += _sdk->InterstitialAdReadyEvent.Subscribe([] { Console::LogWarning("InterstitialAdReadyEvent"); });
    _subscriptions += _sdk->InterstitialAdLoadFailedEvent.Subscribe([](const AdvertError& error) {
        Console::LogWarning("InterstitialAdLoadFailedEvent " + error.description);
    });
    _subscriptions += _sdk->InterstitialAdShowSucceededEvent.Subscribe(
        [] { Console::LogWarning("InterstitialAdShowSucceededEvent"); });
    _subscriptions += _sdk->InterstitialAdShowFailedEvent.Subscribe([](const AdvertError& error) {
        Console::LogWarning("InterstitialAdShowFailedEvent " + error.description);
    });
    _subscriptions += _sdk->InterstitialAdClickedEvent.Subscribe([] { Console::LogWarning("InterstitialAdClickedEvent"); });
    _subscriptions += _sdk->InterstitialAdOpenedEvent.Subscribe([] { Console::LogWarning("InterstitialAdOpenedEvent"); });
    _subscriptions += _sdk->InterstitialAdClosedEvent.Subscribe([] { Console::LogWarning("InterstitialAdClosedEvent"); });

    _sdk->Init(_appKey, AdUnit::RewardedVideo);
    _sdk->Init(_appKey, AdUnit::Interstitial);
    _sdk->LoadInterstitial();
    // CoolDown is in minutes and the clock in seconds: an Init at 12 s allows the first
    // rate-limited advert at 72 s.
    _nextShowPossibilityTime = Now() + CoolDown * 60.0;
}

void AdsManager::ShowForce(AdsType type, std::string_view placement)
{
    if (_sdk == nullptr) {
        Console::LogError("AdsManager is not initialised: no advert is shown");
        return;
    }
    const std::string placementName(placement);
    switch (type) {
    case AdsType::Interstitial:
        // An advert that is not ready ends the call here, before the reload and the statistics
        // report below.
        if (!_sdk->IsInterstitialReady()) {
            Console::LogError("Interstitial not ready");
            return;
        }
        _sdk->ShowInterstitial(placementName);
        break;
    case AdsType::RewardedVideo:
        if (!_sdk->IsRewardedVideoAvailable()) {
            Console::LogError("Rewarded video not Available");
            return;
        }
        _sdk->ShowRewardedVideo(placementName);
        break;
    case AdsType::Offerwall:
    case AdsType::Banner:
        break;
    }
    // Requests the next interstitial right away, so that it has time to load before the following
    // request.
    _sdk->LoadInterstitial();
    if (auto* statistics = Statistics::StatisticsManager::Instance()) {
        statistics->SendUserAds(1, placementName, std::string(AdsTypeName(type)));
    } else {
        Console::LogWarning("AdsManager: no statistics manager, the advert is not reported");
    }
    Console::Log("AdsManager show ads");
}

void AdsManager::ShowByOthers(AdsType type, std::string_view placement)
{
    if (Now() < _nextShowPossibilityTime) {
        return;
    }
    // The next slot is booked before ShowForce runs, so an attempt that finds no advert ready uses
    // up the minute as well. Direct calls to ShowForce neither check nor move this time.
    _nextShowPossibilityTime = Now() + CoolDown * 60.0;
    ShowForce(type, placement);
}

void AdsManager::ShowByVictory(AdsType type, std::string_view placement)
{
    ++victoryCount;
    // Victory 1 only logs, victory 2 asks for an advert, victory 3 logs again. If the cool-down
    // refuses victory 2, the next chance is victory 4.
    if (victoryCount % 2 == 0) {
        ShowByOthers(type, placement);
    } else {
        Console::Log("AdsManager victory counter not ready");
    }
}

void AdsManager::OnApplicationPause(bool paused)
{
    // The application may be paused before Init or after Release, when there is no SDK to tell.
    if (_sdk != nullptr) {
        _sdk->SetPause(paused);
    }
}

void AdsManager::Release()
{
    _subscriptions.Clear();
    _sdk = nullptr;
}

void AdsManager::OnDestroy() { Release(); }
