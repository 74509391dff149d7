#pragma once

#include "core/build/BuildSettings.hpp"
#include "core/utils/DateTime.hpp"
#include "engine/platform/attribution/AttributionSdk.hpp"
#include "engine/runtime/Component.hpp"
#include "statistics/StatsEventSender.hpp"
#include "statistics/TimeZoneInfo.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Statistics {

struct StatisticsManagerSettings {
    using DateTime = Quillhaven::QuillCore::Utils::DateTime;
    /// The wall clock as a local reading; empty: the system clock. Tests pass a manual clock.
    std::function<DateTime()> clock;
    /// Unset: read from the engine's resources ("BuildSettings") when Init runs.
    std::optional<Quillhaven::QuillCore::BuildUtils::BuildSettings> buildSettings;
    /// The connection the pipeline sends through; empty: a new EngineHttpConnection over the runtime's web
    /// request facility.
    std::shared_ptr<Quillhaven::QuillCore::HttpSystem::IHttpConnection> connection;
};

/// The game's statistics service: identifies the player, counts visits, builds the pipeline and sends the
/// registration, session, advert and level-progression events. A component on a persistent object that
/// lives for the whole run; the scene bootstrap creates it (object "StatisticsManager") and calls Init.
/// Statistics never stop or slow the game: every failure is written to the console and the game goes on
/// (without a pipeline, the events are dropped).
class StatisticsManager : public Engine::Component {
public:
    using DateTime = Quillhaven::QuillCore::Utils::DateTime;

    static constexpr const char* IdKey = "AppId";
    static constexpr const char* RegDateKey = "RegDateKey";
    static constexpr const char* VisitsKey = "VisitsKey";
    static constexpr const char* LastVisitKey = "LastVisit";

    explicit StatisticsManager(StatisticsManagerSettings settings = {});
    ~StatisticsManager() override;

    /// The manager that ran Init, or nullptr.
    static StatisticsManager* Instance();

    /// Start-up: keeps the object across scene loads, starts the attribution SDK, identifies the player
    /// (registering on the first run), builds the pipeline, sends "registration" on the first run, then
    /// "session_start". Does nothing when a manager has already run Init.
    void Init();
    /// Reloads the identity and counts one more visit (stored at once). A stored registration date that
    /// does not parse is replaced by now, stored, and reported on the console.
    void PreSessionStart();
    /// The last visit's local-clock seconds, read once per run (now when none is stored).
    std::int64_t LastVisit();

    void SendRegistration();
    void SendSessionStart();
    void SendSessionEnd();
    /// One shown advert: impressions (1), the placement name and the advert kind's name as ad unit.
    void SendUserAds(std::int32_t impressions, const std::string& placement, const std::string& adUnit);
    /// reason: "level_start", "level_complete" or "level_replay". Level index and completed count are sent
    /// one-based.
    void SendUserProgression(std::int32_t playingLevelIdx, const std::string& playingLevelName,
                             const std::string& reason, std::int32_t blocksUsed,
                             std::int32_t totaplaying_levels_completed, std::int32_t difficulty);

    void OnApplicationFocus(bool hasFocus) override;

    const std::string& UserId() const { return _userId; }
    DateTime RegDate() const { return _regDate; }
    DateTime SessionStart() const { return _sessionStart; }
    const TimeZoneInfo& MoscowTimeZone() const { return _moscowTimeZone; }
    std::int32_t Visits() const { return _visits; }
    /// The pipeline; nullptr before Init or when it could not be built.
    StatsEventSender* Senders() const { return _senders.get(); }
    /// The attribution SDK in use (the runtime's, or the manager's own); nullptr before Init.
    Engine::Platform::AttributionSdk* Attribution() const { return _attribution; }
    /// The current local time from the manager's clock.
    DateTime Now() const;

    /// What StatsEventSender's parameterless constructor is built from: this instance's state, the build
    /// settings, the engine and the SDKs. No instance: an invalid-operation error.
    static StatsEventSenderSettings SenderSettingsOfInstance();

private:
    void InitSteps();
    void CreateSenders();
    void Send(const std::shared_ptr<Quillhaven::QuillCore::AnalyticsSystem::IAnalyticsEvent>& analyticsEvent);
    void StoreLastVisitNow();
    std::int64_t NowSeconds() const;

    StatisticsManagerSettings _settings;
    std::optional<Quillhaven::QuillCore::BuildUtils::BuildSettings> _buildSettings;
    std::unique_ptr<StatsEventSender> _senders;
    std::unique_ptr<Engine::Platform::AttributionSdk> _ownAttribution;
    Engine::Platform::AttributionSdk* _attribution = nullptr;
    std::string _userId;
    DateTime _regDate;
    DateTime _sessionStart;
    TimeZoneInfo _moscowTimeZone = TimeZoneInfo::Utc();
    std::int32_t _visits = 0;
    std::int64_t _lastVisit = 0;
};

} // namespace Statistics
