/*
 * Stands in for an advertising network: timers play the part of loading, and an AdvertCard the
 * part of the advert. BeginFrame drives Advance, which moves the interstitial and the rewarded
 * video from Loading to Ready. An interstitial has to be requested with LoadInterstitial after
 * Init and again after each showing, whereas a rewarded video starts loading at Init and again
 * when it is closed. Both units share _showing and _card, so only one advert shows at a time.
 */
#include "engine/platform/advertising/AdvertisingSdk.hpp"

#include "engine/runtime/Console.hpp"
#include "engine/runtime/Device.hpp"
#include "engine/runtime/Runtime.hpp"

#include <random>
#include <stdexcept>
#include <system_error>

namespace Engine::Platform {

namespace {

constexpr const char* IdentifierFile = "advertiser-id";
constexpr int NotInitialisedCode = 508;
constexpr int NoAdvertCode = 509;
constexpr int AlreadyShowingCode = 520;
// Frame deltas arrive as floats; their sum over a few seconds is off by far less than this.
constexpr double kTolerance = 1e-4;

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool IsAppKey(const std::string& key)
{
    if (key.size() != 8) {
        return false;
    }
    for (char c : key) {
        if (!IsHex(c)) {
            return false;
        }
    }
    return true;
}

// Accepts just the form NewIdentifier writes: 36 characters, dashes at 8, 13, 18 and 23, and
// lower-case digits elsewhere. Upper-case hexadecimal is refused.
bool IsIdentifier(const std::string& text)
{
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        bool lowerHex = (text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f');
        if (dash ? text[i] != '-' : !lowerHex) {
            return false;
        }
    }
    return true;
}

/// A version-4 (random) identifier, as phones hand out for advertising.
std::string NewIdentifier()
{
    std::random_device device;
    unsigned char bytes[16];
    for (int i = 0; i < 16; i += 4) {
        // Each 32-bit word fills four bytes, lowest byte first.
        std::uint32_t word = device();
        for (int k = 0; k < 4; ++k) {
            bytes[i + k] = static_cast<unsigned char>(word >> (k * 8));
        }
    }
    // Sets the version and variant bits and keeps the rest random. For example 0xAB in byte 6
    // becomes 0x4B, and 0xFF in byte 8 becomes 0xBF.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    static constexpr char digits[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            id += '-';
        }
        id += digits[bytes[i] >> 4];
        id += digits[bytes[i] & 0x0f];
    }
    return id;
}

} // namespace

std::string_view AdUnitName(AdUnit unit)
{
    switch (unit) {
    case AdUnit::RewardedVideo:
        return "RewardedVideo";
    case AdUnit::Interstitial:
        return "Interstitial";
    case AdUnit::Offerwall:
        return "Offerwall";
    case AdUnit::Banner:
        return "Banner";
    }
    return "Unknown";
}

AdvertisingSdk::AdvertisingSdk(Runtime& runtime, AdvertisingSdkSettings settings)
    : _runtime(runtime), _settings(std::move(settings))
{
}

AdvertisingSdk::~AdvertisingSdk() = default;

// An SDK added earlier, perhaps with other settings, is returned as it is. The reference is taken
// before the pointer is moved into the runtime, as sdk is empty afterwards.
AdvertisingSdk& AdvertisingSdk::Of(Runtime& runtime)
{
    if (auto* sdk = runtime.GetSystem<AdvertisingSdk>()) {
        return *sdk;
    }
    auto sdk = std::make_shared<AdvertisingSdk>(runtime, AdvertisingSdkSettings{.dataDir = runtime.DataDir()});
    AdvertisingSdk& ref = *sdk;
    runtime.AddSystem(std::move(sdk));
    return ref;
}

void AdvertisingSdk::ValidateIntegration() const
{
    Console::Log("Advertising SDK integration: desktop adverts (interstitial and rewarded video shown as a local "
                 "card, no advertising network)");
}

// The key is checked before any state changes, so a malformed one throws even for a unit that has
// started. It is not stored, and the message gives only its length.
void AdvertisingSdk::Init(const std::string& appKey, AdUnit unit)
{
    if (!IsAppKey(appKey)) {
        throw std::invalid_argument("the advertising SDK's application key must be 8 hexadecimal digits (the key given has " +
                                    std::to_string(appKey.size()) + " characters)");
    }
    switch (unit) {
    case AdUnit::Interstitial:
        _interstitialStarted = true;
        break;
    case AdUnit::RewardedVideo:
        // Without this check a second Init would restart a running load or throw away a video that
        // is ready.
        if (!_rewardedStarted) {
            _rewardedStarted = true;
            StartRewardedLoad();
        }
        break;
    case AdUnit::Offerwall:
    case AdUnit::Banner:
        // Desktop has neither: the units start, and never have anything to show.
        break;
    }
    Console::Log("Advertising SDK: " + std::string(AdUnitName(unit)) + " ad unit initialised");
}

bool AdvertisingSdk::IsInitialized(AdUnit unit) const
{
    switch (unit) {
    case AdUnit::Interstitial:
        return _interstitialStarted;
    case AdUnit::RewardedVideo:
        return _rewardedStarted;
    // Init keeps no flag for Offerwall and Banner, so they report false even after it.
    default:
        return false;
    }
}

void AdvertisingSdk::LoadInterstitial()
{
    if (!_interstitialStarted) {
        InterstitialAdLoadFailedEvent.Raise({NotInitialisedCode, "the interstitial ad unit is not initialised"});
        return;
    }
    // A repeated request neither restarts the timer nor raises an event. The state is Idle again
    // while an interstitial shows, so the next one can be loaded during the showing.
    if (_interstitial != LoadState::Idle) {
        return;
    }
    _interstitial = LoadState::Loading;
    _interstitialRemaining = _settings.interstitialLoadSeconds;
    // With no load time the advert is ready before this call returns, so the ready event reaches
    // handlers from inside it.
    if (_interstitialRemaining <= 0) {
        _interstitial = LoadState::Ready;
        InterstitialAdReadyEvent.Raise();
    }
}

bool AdvertisingSdk::IsInterstitialReady() const { return _interstitial == LoadState::Ready; }

bool AdvertisingSdk::IsRewardedVideoAvailable() const { return _rewarded == LoadState::Ready; }

// Called from Init and after each closing. With no load time the availability event is raised
// within the call.
void AdvertisingSdk::StartRewardedLoad()
{
    _rewarded = LoadState::Loading;
    _rewardedRemaining = _settings.rewardedVideoLoadSeconds;
    if (_rewardedRemaining <= 0) {
        _rewarded = LoadState::Ready;
        RewardedVideoAvailabilityChangedEvent.Raise(true);
    }
}

void AdvertisingSdk::ShowInterstitial(const std::string& placement)
{
    // Checked before the load state, so a call during a showing reports the showing advert even
    // when nothing is loaded either.
    if (_showing) {
        InterstitialAdShowFailedEvent.Raise({AlreadyShowingCode, "an advert is already showing"});
        return;
    }
    if (_interstitial != LoadState::Ready) {
        InterstitialAdShowFailedEvent.Raise({NoAdvertCode, "no interstitial is loaded"});
        return;
    }
    // Used up before the events are raised, so a handler can already request the next
    // interstitial.
    _interstitial = LoadState::Idle;
    Show(AdUnit::Interstitial, placement);
    InterstitialAdOpenedEvent.Raise();
    InterstitialAdShowSucceededEvent.Raise();
}

void AdvertisingSdk::ShowRewardedVideo(const std::string& placement)
{
    if (_showing) {
        RewardedVideoAdShowFailedEvent.Raise({AlreadyShowingCode, "an advert is already showing"});
        return;
    }
    if (_rewarded != LoadState::Ready) {
        RewardedVideoAdShowFailedEvent.Raise({NoAdvertCode, "no rewarded video is available"});
        return;
    }
    _rewarded = LoadState::Idle;
    // Raised before Show, so its handlers still find Showing() empty and no card.
    RewardedVideoAvailabilityChangedEvent.Raise(false);
    Show(AdUnit::RewardedVideo, placement);
    RewardedVideoAdOpenedEvent.Raise();
}

void AdvertisingSdk::Show(AdUnit unit, const std::string& placement)
{
    _showing = ShownAdvert{unit, placement};
    AdvertCardContent content;
    // The placement "shop" gives "Interstitial · shop"; an empty placement leaves just the unit's
    // name.
    content.detail = std::string(unit == AdUnit::RewardedVideo ? "Rewarded video" : "Interstitial") +
                     (placement.empty() ? "" : " \u00b7 " + placement);
    content.closeCountdownSeconds = _settings.closeCountdownSeconds;
    // The callbacks capture this object, which owns the card. The close button ends up in
    // CloseAdvert, which drops that card.
    _card = std::make_unique<AdvertCard>(
        _runtime, content, [this] { ClickAdvert(); }, [this] { CloseAdvert(); });
}

// Only reports the tap; the advert stays up and its countdown goes on.
bool AdvertisingSdk::ClickAdvert()
{
    if (!_showing) {
        return false;
    }
    if (_showing->unit == AdUnit::RewardedVideo) {
        RewardedVideoAdClickedEvent.Raise();
    } else {
        InterstitialAdClickedEvent.Raise();
    }
    return true;
}

bool AdvertisingSdk::CloseAdvert()
{
    if (!_showing) {
        return false;
    }
    // The advert is moved out and the shared state cleared before any event is raised. A handler
    // then sees no advert showing, may show another, and gets false if it calls CloseAdvert again.
    ShownAdvert shown = std::move(*_showing);
    // Has to be read before the card is dropped. A direct call can close the advert during the
    // countdown, and then no reward is raised.
    bool watched = _card == nullptr || _card->CloseAvailable();
    _showing.reset();
    _card.reset();
    if (shown.unit == AdUnit::RewardedVideo) {
        if (watched) {
            RewardedVideoAdRewardedEvent.Raise(shown.placement);
        }
        // Comes after the reward, so handlers know the outcome by the time of closing. The next
        // load starts only once they have returned.
        RewardedVideoAdClosedEvent.Raise();
        StartRewardedLoad();
    } else {
        InterstitialAdClosedEvent.Raise();
    }
    return true;
}

void AdvertisingSdk::Advance(double seconds)
{
    // Pausing freezes both load timers and the card's countdown, as all three advance below.
    if (_paused || seconds <= 0) {
        return;
    }
    if (_interstitial == LoadState::Loading) {
        _interstitialRemaining -= seconds;
        // A remainder of 0.00005 left by float error counts as finished and does not cost one more
        // frame.
        if (_interstitialRemaining <= kTolerance) {
            _interstitial = LoadState::Ready;
            InterstitialAdReadyEvent.Raise();
        }
    }
    if (_rewarded == LoadState::Loading) {
        _rewardedRemaining -= seconds;
        if (_rewardedRemaining <= kTolerance) {
            _rewarded = LoadState::Ready;
            RewardedVideoAvailabilityChangedEvent.Raise(true);
        }
    }
    // If a handler above has just shown an advert, its new card already advances by this frame's
    // time.
    if (_card) {
        _card->Advance(seconds);
    }
}

// Uses the unscaled frame time, so slowing or stopping game time does not hold up adverts.
void AdvertisingSdk::BeginFrame(Runtime& runtime) { Advance(runtime.GetTime().unscaledDeltaTime); }

// Takes the advert down quietly: no closed or rewarded event is raised, and no new load is
// started.
void AdvertisingSdk::Shutdown(Runtime& runtime)
{
    (void)runtime;
    _card.reset();
    _showing.reset();
}

// The first result is cached in a mutable member, so later calls on this object return the same
// identifier. Without a data directory it lasts only as long as the object does.
std::string AdvertisingSdk::AdvertiserIdentifier() const
{
    if (!_advertiserId.empty()) {
        return _advertiserId;
    }
    if (_settings.dataDir.empty()) {
        _advertiserId = NewIdentifier();
        return _advertiserId;
    }
    // IsIdentifier is passed to judge stored text, and NewIdentifier to supply a new value.
    _advertiserId = LoadOrCreateStoredIdentifier(_settings.dataDir / IdentifierFile, IsIdentifier, NewIdentifier,
                                                 "advertiser identifier");
    return _advertiserId;
}

} // namespace Engine::Platform
