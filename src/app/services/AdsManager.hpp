#pragma once

#include "app/services/AdsType.hpp"
#include "engine/runtime/Component.hpp"
#include "engine/runtime/Event.hpp"

#include <string>
#include <string_view>

namespace Engine::Platform {
class AdvertisingSdk;
}

/// When the game shows a full-screen advert: ShowForce at once, ShowByOthers only after a one-minute
/// cool-down, ShowByVictory on every second victory and then as ShowByOthers. Every advert shown is reported
/// to the statistics ("user_ads"). The cool-down is measured on the frame loop's real time, so it runs on
/// while the game is paused or slowed and is not fooled by changes of the wall clock. Nothing here waits for
/// an advert: a call returns at once, and the advert covers the screen while the game goes on.
class AdsManager : public Engine::Component {
public:
    static constexpr std::string_view Victory_Screen_Next_Button = "Victory_Screen_Next_Button";
    static constexpr std::string_view Game_Screen_Repeat_Button = "Game_Screen_Repeat_Button";
    static constexpr std::string_view Game_Screen_Hint_Button = "Game_Screen_Hint_Button";
    static constexpr std::string_view Defeat_Screen_Skip_Button = "Defeat_Screen_Skip_Button";
    static constexpr std::string_view Defeat_Screen_Repeat_Button = "Defeat_Screen_Repeat_Button";
    /// Minutes between two rate-limited adverts.
    static constexpr int CoolDown = 1;

    /// Keeps the object across scene loads, takes the two application keys from the build settings (raising
    /// when they are missing or malformed; the statistics settings are not its business), initialises the
    /// runtime's advertising SDK for rewarded video and interstitials, loads an interstitial and starts the
    /// first cool-down.
    void Init();

    void ShowForce(AdsType type, std::string_view placement);
    void ShowByOthers(AdsType type, std::string_view placement);
    void ShowByVictory(AdsType type, std::string_view placement);

    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

    const std::string& AppKey() const { return _appKey; }
    /// Frame-loop real time (seconds since the runtime started) before which rate-limited adverts wait.
    double NextShowPossibilityTime() const { return _nextShowPossibilityTime; }

    int victoryCount = 0;

private:
    double Now() const;
    void Release();

    std::string _appKeyIos;
    std::string _appKeyAndroid;
    std::string _appKey;
    double _nextShowPossibilityTime = 0;
    Engine::Platform::AdvertisingSdk* _sdk = nullptr;
    /// The SDK's interstitial notifications; the handles may outlive the SDK.
    Engine::SubscriptionSet _subscriptions;
};
