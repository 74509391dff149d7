#pragma once

#include "engine/platform/advertising/AdvertCard.hpp"
#include "engine/platform/attribution/AdvertiserIdentifierSource.hpp"
#include "engine/runtime/Event.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {
class Runtime;
}

namespace Engine::Platform {

enum class AdUnit { RewardedVideo, Interstitial, Offerwall, Banner };

std::string_view AdUnitName(AdUnit unit);

/// Why a load or a show failed, as the SDK reports it.
struct AdvertError {
    int code = 0;
    std::string description;
};

struct AdvertisingSdkSettings {
    /// Time from a load request until the interstitial is ready (frame-loop real time).
    double interstitialLoadSeconds = 3;
    /// Time from initialisation, and from the end of each showing, until a rewarded video is available.
    double rewardedVideoLoadSeconds = 3;
    /// Time a shown advert stays up before its close control appears.
    double closeCountdownSeconds = 3;
    /// Where the advertiser identifier is kept between runs; empty: in memory only, for this run.
    std::filesystem::path dataDir;
};

/// The advertising SDK's layer for desktop. No advertising network is reached: adverts "load" after a set
/// time and are shown as a full-screen "Advertisement" card (kept across scene loads, over everything else)
/// whose close control appears after a countdown. The game is never held up: a shown card only covers the
/// screen while the frame loop goes on. Timers advance with the frame loop's real time and stand still
/// while the SDK is paused. Notifications are raised on the main thread, from inside the call or frame
/// that causes them. As a runtime system it is also the runtime's advertiser identifier source.
class AdvertisingSdk : public AdvertiserIdentifierSource {
public:
    AdvertisingSdk(Runtime& runtime, AdvertisingSdkSettings settings = {});
    ~AdvertisingSdk() override;

    /// The SDK of the runtime, added on first use with the default settings and the runtime's data dir.
    static AdvertisingSdk& Of(Runtime& runtime);
    const AdvertisingSdkSettings& Settings() const { return _settings; }

    /// Writes what this integration offers to the console.
    void ValidateIntegration() const;
    /// Starts one ad unit with the application key (8 hexadecimal digits; std::invalid_argument otherwise,
    /// without quoting the key). Starting a unit that has started changes nothing.
    void Init(const std::string& appKey, AdUnit unit);
    bool IsInitialized(AdUnit unit) const;

    /// Starts loading an interstitial; nothing when one is ready or loading. Before the interstitial unit
    /// has started, the load fails at once (InterstitialAdLoadFailedEvent).
    void LoadInterstitial();
    bool IsInterstitialReady() const;
    /// Shows the ready interstitial and uses it up; without one, or while another advert shows, raises
    /// InterstitialAdShowFailedEvent.
    void ShowInterstitial(const std::string& placement);
    bool IsRewardedVideoAvailable() const;
    void ShowRewardedVideo(const std::string& placement);

    void SetPause(bool paused) { _paused = paused; }
    bool IsPaused() const { return _paused; }

    /// A random identifier in the 8-4-4-4-12 hexadecimal form, made once per installation.
    std::string AdvertiserIdentifier() const override;

    struct ShownAdvert {
        AdUnit unit = AdUnit::Interstitial;
        std::string placement;
    };
    const std::optional<ShownAdvert>& Showing() const { return _showing; }
    /// The advert's card while one shows, else nullptr.
    const AdvertCard* Card() const { return _card.get(); }
    /// Closes the advert being shown, as its close control does (tools and tests); false when none shows.
    bool CloseAdvert();
    /// A tap on the advert itself; false when none shows.
    bool ClickAdvert();

    void BeginFrame(Runtime& runtime) override;
    void Shutdown(Runtime& runtime) override;

    Event<> InterstitialAdReadyEvent;
    Event<const AdvertError&> InterstitialAdLoadFailedEvent;
    Event<> InterstitialAdShowSucceededEvent;
    Event<const AdvertError&> InterstitialAdShowFailedEvent;
    Event<> InterstitialAdClickedEvent;
    Event<> InterstitialAdOpenedEvent;
    Event<> InterstitialAdClosedEvent;

    Event<bool> RewardedVideoAvailabilityChangedEvent;
    Event<> RewardedVideoAdOpenedEvent;
    Event<const std::string&> RewardedVideoAdRewardedEvent;  ///< placement; after the countdown was watched
    Event<const AdvertError&> RewardedVideoAdShowFailedEvent;
    Event<> RewardedVideoAdClickedEvent;
    Event<> RewardedVideoAdClosedEvent;

private:
    enum class LoadState { Idle, Loading, Ready };
    void Advance(double seconds);
    void StartRewardedLoad();
    void Show(AdUnit unit, const std::string& placement);

    Runtime& _runtime;
    AdvertisingSdkSettings _settings;
    bool _interstitialStarted = false;
    bool _rewardedStarted = false;
    bool _paused = false;
    LoadState _interstitial = LoadState::Idle;
    double _interstitialRemaining = 0;
    LoadState _rewarded = LoadState::Idle;
    double _rewardedRemaining = 0;
    std::optional<ShownAdvert> _showing;
    std::unique_ptr<AdvertCard> _card;
    mutable std::string _advertiserId;
};

} // namespace Engine::Platform
