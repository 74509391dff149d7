#pragma once

#include "core/analytics/AnalyticsManager.hpp"
#include "core/flogs/IFlogsManager.hpp"
#include "core/network/EngineHttpConnection.hpp"
#include "core/utils/DateTime.hpp"
#include "statistics/TimeZoneInfo.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Statistics {

/// Everything the pipeline is built from. The common parameters are computed from these values once, at
/// construction, and sent unchanged with every event of the run.
struct StatsEventSenderSettings {
    std::string projectName;
    std::string statsEndpoint;
    std::string flogsEndpoint;
    std::string applicationVersion;
    std::string deviceUniqueIdentifier;
    std::string advertiserIdentifier;
    std::string campaignName;
    std::string attributionDeviceIdentifier;
    /// Local when taken from the clock at registration, UTC when rebuilt from the stored seconds.
    Quillhaven::QuillCore::Utils::DateTime regDate;
    std::int32_t visits = 0;
    TimeZoneInfo moscowTimeZone = TimeZoneInfo::Utc();
    /// The current local time.
    Quillhaven::QuillCore::Utils::DateTime now;
    /// The connection shared by the backend and the remote-log client; empty: a new EngineHttpConnection
    /// over the engine runtime's web request facility.
    std::shared_ptr<Quillhaven::QuillCore::HttpSystem::IHttpConnection> connection;
};

/// The game's statistics pipeline, assembled once per run: one connection, the version-2 remote-log
/// facade, the analytics backend, the required parameters (project, "Android", the application version)
/// and the common parameters, all feeding one AnalyticsManager.
class StatsEventSender {
public:
    static constexpr std::string_view OperatingSystem = "Android";
    /// The statistics and remote-log services answer with a few bytes; the connection made here refuses
    /// anything longer than this rather than hold what a wrong or hostile endpoint sends.
    static constexpr std::uint64_t MaxAnswerBytes = 64 * 1024;

    /// From StatisticsManager::Instance() (registration date, visits, UTC+3 zone, build settings, SDKs)
    /// and the engine.
    StatsEventSender();
    explicit StatsEventSender(const StatsEventSenderSettings& settings);

    /// "uid", "advertising_id", "partner", "appsflyer_id", "regdate", "regAge", "env", "hour", "visits",
    /// "true_regdate", "true_regage", in this order.
    static Quillhaven::QuillCore::AnalyticsSystem::AnalyticsParameters CommonFixedParameters(
        const StatsEventSenderSettings& settings);

    const std::shared_ptr<Quillhaven::QuillCore::HttpSystem::IHttpConnection>& HttpSender() const { return _httpSender; }
    Quillhaven::QuillCore::AnalyticsSystem::AnalyticsManager& AnaliticsManager() const { return *_analiticsManager; }
    const Quillhaven::QuillCore::Flogs::IFlogsManagerPtr& Flogs() const { return _flogs; }

private:
    std::shared_ptr<Quillhaven::QuillCore::HttpSystem::IHttpConnection> _httpSender;
    Quillhaven::QuillCore::Flogs::IFlogsManagerPtr _flogs;
    std::unique_ptr<Quillhaven::QuillCore::AnalyticsSystem::AnalyticsManager> _analiticsManager;
};

} // namespace Statistics
