/*
 * Keeps the player's id, registration date and visit count in the preferences and turns moments of
 * the game into named events for the pipeline. Init claims the one static instance, loads or
 * creates that identity, then builds the pipeline, which reads its settings back through the same
 * instance; identity and build settings therefore have to be in place first. Later focus changes
 * close one session and open the next. The event methods build their event inside Guarded, so a
 * standard exception ends up on the console and not in the caller.
 */
#include "statistics/StatisticsManager.hpp"

#include "core/analytics/QuillAnalyticsEvent.hpp"
#include "core/errors/SystemExceptions.hpp"
#include "core/utils/DateTimeExtensions.hpp"
#include "engine/platform/attribution/AdvertiserIdentifierSource.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"

#include <fmt/format.h>

#include <charconv>
#include <limits>

namespace Statistics {

using namespace Quillhaven::QuillCore;
using AnalyticsSystem::QuillAnalyticsEvent;
using Utils::DateTimeExtensions;

namespace {

// Set by the first Init and cleared by that manager's destructor. It is a plain pointer without
// ownership or locking.
StatisticsManager* g_instance = nullptr;

/// Decimal text as the store keeps it: optional blanks around an optional sign and digits.
std::optional<std::int64_t> ParseSeconds(std::string_view text)
{
    // Yields nothing for blank text, trailing characters or a number outside 64 bits: " 1700 "
    // gives 1700, "12x" gives no value.
    std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) {
        return std::nullopt;
    }
    // Cannot be npos plus one here, because the check above has already found a non-blank
    // character.
    std::size_t end = text.find_last_not_of(" \t\r\n") + 1;
    std::string_view digits = text.substr(begin, end - begin);
    // std::from_chars accepts a minus sign but no plus, so a leading plus is taken off by hand.
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    std::int64_t value = 0;
    auto [ptr, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text has to be consumed. Without the pointer comparison "12x" would pass as 12.
    if (digits.empty() || error != std::errc() || ptr != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

// Turns a zero-based index into the number that is sent, 0 into 1. The sum is made in 64 bits to
// avoid signed overflow; the cast back wraps, so 2147483647 comes out as -2147483648. CountOneMore
// is the variant that stops at the maximum.
std::int32_t Plus1(std::int32_t value) { return static_cast<std::int32_t>(static_cast<std::int64_t>(value) + 1); }

/// A count that is stored and grows by one each time stays at the largest value instead of turning negative.
std::int32_t CountOneMore(std::int32_t count)
{
    // Compares before adding, since signed overflow would be undefined behaviour.
    return count == std::numeric_limits<std::int32_t>::max() ? count : count + 1;
}

// Runs the call and logs any std::exception under the given label. Nothing is rolled back:
// preferences written or members set before the throw stay as they are, and the steps left in the
// call are skipped. Exceptions of other types pass through.
template <class Call>
void Guarded(const char* what, Call&& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        Engine::Console::LogException(fmt::format("StatisticsManager: {0} failed: {1}", what, error.what()));
    }
}

// Shared ownership is what Send and the analytics manager's SendEvent take.
std::shared_ptr<QuillAnalyticsEvent> NewEvent(const char* type) { return std::make_shared<QuillAnalyticsEvent>(type); }

} // namespace

// Only stores the settings. The engine, the preferences and the clock are first used in Init.
StatisticsManager::StatisticsManager(StatisticsManagerSettings settings) : _settings(std::move(settings)) {}

// A second manager whose Init returned early must not clear the pointer to the active one, hence
// the comparison.
StatisticsManager::~StatisticsManager()
{
    if (g_instance == this) {
        g_instance = nullptr;
    }
}

StatisticsManager* StatisticsManager::Instance() { return g_instance; }

StatisticsManager::DateTime StatisticsManager::Now() const
{
    return _settings.clock ? _settings.clock() : DateTime::Now();
}

std::int64_t StatisticsManager::NowSeconds() const { return DateTimeExtensions::ToUnixTimestamp(Now()); }

// The instance is claimed before the steps run and stays claimed if they fail, so a later Init, on
// this or another manager, does not start again.
void StatisticsManager::Init()
{
    if (g_instance != nullptr) {
        return;
    }
    // Has to precede InitSteps: building the pipeline calls SenderSettingsOfInstance, which raises
    // an error while this pointer is null.
    g_instance = this;
    GetRuntime().DontDestroyOnLoad(GetGameObject());
    Engine::Console::Log("Init StatisticsManager");
    Guarded("start-up", [this] { InitSteps(); });
}

// The order matters. Build settings come first because the attribution SDK and the pipeline need
// them; the SDK, the time zone, the registration date and the visit count come before
// CreateSenders because they are copied into the pipeline's settings there. The events go last.
void StatisticsManager::InitSteps()
{
    Engine::Runtime& runtime = GetRuntime();
    // A failure here is caught on its own so that the rest still runs: the visit is counted and
    // stored, while _buildSettings stays empty and CreateSenders builds nothing.
    try {
        _buildSettings = _settings.buildSettings ? *_settings.buildSettings : BuildUtils::BuildSettings::Current();
    } catch (const std::exception& error) {
        Engine::Console::LogError(std::string("StatisticsManager: no statistics this run, the build settings are unusable: ")
                                  + error.what());
    }

    // The runtime's SDK is preferred. Otherwise the manager makes its own, owned by
    // _ownAttribution, and _attribution merely points to whichever is in use.
    _attribution = runtime.GetSystem<Engine::Platform::AttributionSdk>();
    if (_attribution == nullptr) {
        // The callback captures the runtime by reference, so the runtime must outlive any call the
        // SDK makes to it.
        _ownAttribution = std::make_unique<Engine::Platform::AttributionSdk>(Engine::Platform::AttributionSdkSettings{
            .deviceIdentifier = [&runtime] { return runtime.GetDevice().DeviceUniqueIdentifier(); }});
        _attribution = _ownAttribution.get();
    }
    if (_buildSettings) {
        Guarded("starting the attribution SDK", [this] {
            _attribution->Init(_buildSettings->AttributionDeveloperKey, _buildSettings->BundleIdentifier,
                               GetGameObject().Name());
        });
    }

    _moscowTimeZone = TimeZoneInfo::CreateCustomTimeZone("Moscow Time", Utils::TimeSpan(3, 0, 0),
                                                         "(UTC+03:00) Moscow Time", "Moscow Time");

    Engine::Preferences& prefs = runtime.Prefs();
    // The stored id is the mark of an earlier run. With it the visit count goes up by one; without
    // it the player is registered with visit 1.
    if (prefs.HasKey(IdKey)) {
        PreSessionStart();
        CreateSenders();
    } else {
        _userId = runtime.GetDevice().DeviceUniqueIdentifier();
        prefs.SetString(IdKey, _userId);
        _regDate = Now();
        prefs.SetString(RegDateKey, std::to_string(DateTimeExtensions::ToUnixTimestamp(_regDate)));
        _visits = 1;
        prefs.SetInt(VisitsKey, _visits);
        // Identity, date and count are saved before anything is sent, so a failure in the pipeline
        // or in an event does not make the next start register the player again.
        prefs.Save();
        CreateSenders();
        SendRegistration();
    }
    SendSessionStart();
}

// If the constructor throws, the assignment never happens and _senders stays null, which Send
// checks for.
void StatisticsManager::CreateSenders()
{
    if (!_buildSettings) {
        return;
    }
    Guarded("building the statistics pipeline", [this] { _senders = std::make_unique<StatsEventSender>(); });
}

// Runs inside StatsEventSender's parameterless constructor. When CreateSenders started that, an
// error raised here is caught by its Guarded call and start-up continues without a pipeline.
StatsEventSenderSettings StatisticsManager::SenderSettingsOfInstance()
{
    StatisticsManager* manager = g_instance;
    if (manager == nullptr) {
        Raise(InvalidOperationException("StatisticsManager has not been initialised"));
    }
    if (!manager->_buildSettings) {
        Raise(InvalidOperationException("StatisticsManager has no build settings"));
    }
    Engine::Runtime& runtime = manager->GetRuntime();
    const BuildUtils::BuildSettings& build = *manager->_buildSettings;
    StatsEventSenderSettings settings;
    settings.projectName = build.StatisticsProjectName;
    settings.statsEndpoint = build.StatisticsEndpointProduction;
    settings.flogsEndpoint = build.RemoteLogEndpointProduction;
    settings.applicationVersion = runtime.GetDevice().ApplicationVersion();
    settings.deviceUniqueIdentifier = runtime.GetDevice().DeviceUniqueIdentifier();
    settings.advertiserIdentifier = Engine::Platform::AdvertiserIdentifier(runtime);
    // Without an SDK the campaign gets the SDK's own unknown marker and the attribution device
    // identifier stays empty.
    if (manager->_attribution != nullptr) {
        settings.campaignName = manager->_attribution->CampaignName();
        settings.attributionDeviceIdentifier = manager->_attribution->DeviceIdentifier();
    } else {
        settings.campaignName = std::string(Engine::Platform::AttributionSdk::UnknownCampaign);
    }
    settings.regDate = manager->_regDate;
    // A copy of the count at this moment. When PreSessionStart counts another visit later, the
    // common parameters keep this value while session_id follows _visits.
    settings.visits = manager->_visits;
    settings.moscowTimeZone = manager->_moscowTimeZone;
    settings.now = manager->Now();
    settings.connection = manager->_settings.connection;
    return settings;
}

// Used at start-up for a known player and again whenever focus returns, so each return counts as a
// visit. It refreshes the members only; an existing pipeline is not rebuilt.
void StatisticsManager::PreSessionStart()
{
    Engine::Preferences& prefs = GetRuntime().Prefs();
    _userId = prefs.GetString(IdKey);

    std::string stored = prefs.GetString(RegDateKey);
    std::optional<DateTime> regDate;
    if (auto seconds = ParseSeconds(stored)) {
        // Text can be a valid number and still lie outside the range of a date. That case leaves
        // regDate empty and is repaired like unreadable text.
        try {
            regDate = DateTimeExtensions::FromUnixTimestamp(*seconds);
        } catch (const ArgumentOutOfRangeException&) {
        }
    }
    if (regDate) {
        _regDate = *regDate;
    } else {
        // A damaged date would otherwise stop the start-up before the pipeline exists; the player is
        // counted as registered now instead.
        _regDate = Now();
        std::string seconds = std::to_string(DateTimeExtensions::ToUnixTimestamp(_regDate));
        prefs.SetString(RegDateKey, seconds);
        Engine::Console::LogWarning(fmt::format(
            "StatisticsManager: the stored \"{0}\" value \"{1}\" is not a registration date; it is replaced by now ({2})",
            RegDateKey, stored.substr(0, 64), seconds));
    }

    // A missing count reads as 0 and becomes 1. The Save below also writes out a registration date
    // replaced above.
    _visits = CountOneMore(prefs.GetInt(VisitsKey, 0));
    prefs.SetInt(VisitsKey, _visits);
    prefs.Save();
}

std::int64_t StatisticsManager::LastVisit()
{
    // Zero means not read yet. Once a positive value is held it is returned for the rest of the
    // run, so later writes to the preference do not change what events report.
    if (_lastVisit > 0) {
        return _lastVisit;
    }
    Engine::Preferences& prefs = GetRuntime().Prefs();
    if (prefs.HasKey(LastVisitKey)) {
        _lastVisit = ParseSeconds(prefs.GetString(LastVisitKey)).value_or(0);
    }
    // Covers a missing key, unreadable text and a stored 0 alike.
    if (_lastVisit == 0) {
        _lastVisit = NowSeconds();
    }
    Engine::Console::Log("Last visit " + std::to_string(_lastVisit));
    return _lastVisit;
}

// Writes the preference and leaves _lastVisit alone: events of this run go on naming the previous
// visit, and the new time is picked up by the next run.
void StatisticsManager::StoreLastVisitNow()
{
    Engine::Preferences& prefs = GetRuntime().Prefs();
    prefs.SetString(LastVisitKey, std::to_string(NowSeconds()));
    prefs.Save();
}

// Has no guard of its own; exceptions from the analytics manager reach the Guarded call of the
// method that built the event.
void StatisticsManager::Send(const std::shared_ptr<AnalyticsSystem::IAnalyticsEvent>& analyticsEvent)
{
    if (_senders) {
        _senders->AnaliticsManager().SendEvent(analyticsEvent);
    }
}

void StatisticsManager::SendRegistration()
{
    Guarded("SendRegistration", [this] {
        auto event = NewEvent("registration");
        event->AddEventParameter("date", NowSeconds(), "/datetime", false);
        Send(event);
    });
}

void StatisticsManager::SendSessionStart()
{
    Guarded("SendSessionStart", [this] {
        // Taken before the event is built, so the session's duration counts from here even if
        // sending fails.
        _sessionStart = Now();
        auto event = NewEvent("session_start");
        event->AddEventParameter("last_visit", LastVisit(), "/datetime", false);
        event->AddEventParameter("session_id", _visits, "/ui64", false);
        event->AddEventParameter("date", NowSeconds(), "/datetime", false);
        Send(event);
    });
}

void StatisticsManager::SendSessionEnd()
{
    Guarded("SendSessionEnd", [this] {
        // Comes first so that the time is stored even when building or sending the event throws.
        StoreLastVisitNow();
        // Read once, so that the duration and the date sent describe the same instant.
        DateTime now = Now();
        double seconds = (now - _sessionStart).TotalSeconds();
        // Converting a double outside the int32 range would be undefined behaviour, so it is
        // limited first; the cast then drops the fraction, 90.7 seconds becoming 90. A clock set
        // back during the session gives a negative duration.
        double limited = std::clamp(seconds, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                    static_cast<double>(std::numeric_limits<std::int32_t>::max()));
        auto event = NewEvent("session_end");
        event->AddEventParameter("session_id", _visits, "/ui64", false);
        event->AddEventParameter("session_duration", static_cast<std::int32_t>(limited), "/ui64", false);
        event->AddEventParameter("date", DateTimeExtensions::ToUnixTimestamp(now), "/datetime", false);
        Send(event);
    });
}

void StatisticsManager::SendUserAds(std::int32_t impressions, const std::string& placement, const std::string& adUnit)
{
    Guarded("SendUserAds", [&] {
        auto event = NewEvent("user_ads");
        event->AddEventParameter("last_visit", LastVisit(), "/datetime", false);
        event->AddEventParameter("session_id", _visits, "/ui64", false);
        event->AddEventParameter("impressions", impressions, "/ui32", false);
        event->AddEventParameter("placement", placement, "/td8", false);
        event->AddEventParameter("ad_unit", adUnit, "/td8", false);
        event->AddEventParameter("date", NowSeconds(), "/datetime", false);
        Send(event);
    });
}

void StatisticsManager::SendUserProgression(std::int32_t playingLevelIdx, const std::string& playingLevelName,
                                            const std::string& reason, std::int32_t blocksUsed,
                                            std::int32_t totaplaying_levels_completed, std::int32_t difficulty)
{
    // Capturing by reference is fine because Guarded runs the call before it returns. Level index
    // 0 is sent as 1 and a completed count of 4 as 5; the other numbers go out as passed.
    Guarded("SendUserProgression", [&] {
        Engine::Console::Log(fmt::format("{0} playingLevelId: {1} name {2}", reason, playingLevelIdx, playingLevelName));
        auto event = NewEvent("user_progression");
        event->AddEventParameter("session_id", _visits, "/ui64", false);
        event->AddEventParameter("last_visit", LastVisit(), "/datetime", false);
        event->AddEventParameter("playing_level_id", Plus1(playingLevelIdx), "/ui64", false);
        event->AddEventParameter("playing_level_name", playingLevelName, "/td32", false);
        event->AddEventParameter("reason", reason, "/td32", false);
        event->AddEventParameter("blocks_used", blocksUsed, "/ui64", false);
        event->AddEventParameter("total_playing_levels_completed", Plus1(totaplaying_levels_completed), "/ui64", false);
        event->AddEventParameter("difficulty", difficulty, "/td32", false);
        event->AddEventParameter("date", NowSeconds(), "/datetime", false);
        Send(event);
    });
}

void StatisticsManager::OnApplicationFocus(bool hasFocus)
{
    // A manager that did not win Init has no identity or session and ignores focus changes.
    if (g_instance != this) {
        return;
    }
    if (hasFocus) {
        // Must come before SendSessionStart, which sends the new count as session_id: a session
        // that ended as 5 is followed by one that starts as 6.
        Guarded("PreSessionStart", [this] { PreSessionStart(); });
        SendSessionStart();
    } else {
        Guarded("storing the last visit", [this] { StoreLastVisitNow(); });
        SendSessionEnd();
    }
}

} // namespace Statistics
