/*
 * Computes the parameters common to the run's events and wires the objects that send them. The
 * settings come from the caller or, with the parameterless constructor, from the running
 * StatisticsManager. One connection is made or taken over first, then shared by the remote-log
 * facade and the analytics backend, and both end up in the analytics manager together with the
 * required and common parameters.
 */
#include "statistics/StatsEventSender.hpp"

#include "core/analytics/QuillAnalyticsBackend.hpp"
#include "core/analytics/RequiredEventParametersHolder.hpp"
#include "core/flogs/FlogsManagerFacade.hpp"
#include "core/utils/DateTimeExtensions.hpp"
#include "engine/runtime/Console.hpp"
#include "statistics/StatisticsManager.hpp"

namespace Statistics {

using namespace Quillhaven::QuillCore;
using AnalyticsSystem::AnalyticsEventParameter;
using Utils::DateTimeExtensions;
using Utils::TimeSpan;

// Pure calculation from the settings: it reads no clock, so the hour and the ages are those of
// settings.now and do not advance during the run.
AnalyticsSystem::AnalyticsParameters StatsEventSender::CommonFixedParameters(const StatsEventSenderSettings& s)
{
    // The registration instant as read on a UTC+3 clock when the manager supplies the zone: 22:00
    // UTC becomes 01:00 of the next day. It feeds both true_regdate and true_regage.
    const auto trueRegDate = TimeZoneInfo::ConvertTime(s.regDate, s.moscowTimeZone);
    AnalyticsSystem::AnalyticsParameters parameters;
    auto add = [&parameters](const char* key, AnalyticsSystem::AnalyticsValue value, const char* postfix) {
        parameters.Set(AnalyticsEventParameter(key, std::move(value), postfix));
    };
    add("uid", s.deviceUniqueIdentifier, "/s");
    add("advertising_id", s.advertiserIdentifier, "/s");
    add("partner", s.campaignName, "/pd64");
    add("appsflyer_id", s.attributionDeviceIdentifier, "/s");
    add("regdate", DateTimeExtensions::ToUnixTimestamp(s.regDate), "/datetime");
    add("regAge", static_cast<std::int32_t>((s.now - s.regDate + TimeSpan(12, 0, 0)).Hours()), "/ui64");
    add("env", std::string(OperatingSystem), "/s");
    // The hour is converted too, so 22:30 UTC is reported as 1 and not 22.
    add("hour", static_cast<std::int32_t>(TimeZoneInfo::ConvertTime(s.now, s.moscowTimeZone).Hour()), "/pd8");
    add("visits", s.visits, "/ui64");
    add("true_regdate", DateTimeExtensions::ToUnixTimestamp(trueRegDate), "/datetime");
    add("true_regage", static_cast<std::int32_t>((s.now - trueRegDate).Days()), "/ui64");
    return parameters;
}

// The settings are fetched before any member is built, so a missing instance or missing build
// settings raises an error with nothing to undo.
StatsEventSender::StatsEventSender() : StatsEventSender(StatisticsManager::SenderSettingsOfInstance()) {}

// The connection has to exist first because the facade and the backend are both given it. Members
// are destroyed in reverse order of declaration, so the analytics manager goes before the log
// facade and the connection.
StatsEventSender::StatsEventSender(const StatsEventSenderSettings& settings)
{
    HttpSystem::HttpSettings connectionSettings;
    // Applies only to a connection created here, with a limit of 65536 bytes; one passed in
    // through the settings keeps its own limits.
    connectionSettings.MaxResponseContentBufferSize = MaxAnswerBytes;
    _httpSender = settings.connection ? settings.connection
                                      : std::make_shared<HttpSystem::EngineHttpConnection>(connectionSettings);
    auto required = std::make_shared<AnalyticsSystem::RequiredEventParametersHolder>(
        settings.projectName, std::string(OperatingSystem), settings.applicationVersion);
    _flogs = std::make_shared<Flogs::FlogsManagerV2Facade>(
        std::make_shared<Flogs::FlogsConfig>(settings.flogsEndpoint, settings.projectName), _httpSender);
    auto backend = std::make_shared<AnalyticsSystem::QuillAnalyticsBackend>(settings.statsEndpoint, _httpSender);
    _analiticsManager = std::make_unique<AnalyticsSystem::AnalyticsManager>(required, backend, _flogs,
                                                                           CommonFixedParameters(settings));
    Engine::Console::Log("Init StatsEventSender");
}

} // namespace Statistics
