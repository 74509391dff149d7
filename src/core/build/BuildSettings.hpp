#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Engine {
class Resources;
}

namespace Quillhaven::QuillCore::BuildUtils {

/// The values a build carries for the statistics, remote-log, advertising and attribution services. They
/// live in the text resource "BuildSettings" (assets/config/BuildSettings.json), a JSON object whose members
/// are named like the fields below; other members are ignored. Every field is required and checked:
/// endpoints are absolute https:// addresses (plain http:// only to the local sink: 127.0.0.1, [::1] or
/// localhost) whose paths end in "/event" (statistics) or "/addlog" (remote logs), the advertising keys are
/// 8 hexadecimal digits, the attribution key 22 ASCII letters or digits, the sink port 1..65535. Any fault
/// is a format error that names the source and the member (key values are never quoted in messages).
struct BuildSettings {
    static constexpr std::string_view ResourceName = "BuildSettings";
    /// Replace the production endpoints when set and not empty (tests and local development).
    static constexpr const char* StatsUrlVariable = "FENCELINE_STATS_URL";
    static constexpr const char* FlogsUrlVariable = "FENCELINE_FLOGS_URL";

    std::string StatisticsProjectName;
    std::string StatisticsEndpointProduction;
    std::string StatisticsEndpointDevelopment;
    std::string RemoteLogEndpointProduction;
    std::string RemoteLogEndpointDevelopment;
    std::string BundleIdentifier;
    std::string AdvertisingAppKeyAndroid;
    std::string AdvertisingAppKeyIos;
    std::string AttributionDeveloperKey;
    /// Where fenceline-sink listens on 127.0.0.1 unless told otherwise.
    int LocalSinkPort = 0;

    /// The advertising SDK's application keys, the only settings the advertising layer reads.
    struct AdvertisingAppKeys {
        std::string Android;
        std::string Ios;
    };

    /// Parses and checks the JSON text. No environment variable is looked at.
    static BuildSettings Parse(std::string_view jsonText, std::string_view sourceName = ResourceName);
    /// Parses the JSON text and checks only the two advertising keys, as Parse does: a wrong statistics or
    /// remote-log setting must not stop the adverts (the statistics report it themselves).
    static AdvertisingAppKeys ParseAdvertisingAppKeys(std::string_view jsonText,
                                                      std::string_view sourceName = ResourceName);
    /// Applies FENCELINE_STATS_URL / FENCELINE_FLOGS_URL, checked like the file's values.
    void ApplyEnvironmentOverrides();

    /// Reads, parses and overrides from the environment. An unreadable file is an I/O error.
    static BuildSettings LoadFile(const std::filesystem::path& file);
    /// The "BuildSettings" resource, parsed and overridden from the environment; a missing resource is an
    /// invalid-operation error.
    static BuildSettings Load(const Engine::Resources& resources);
    /// ParseAdvertisingAppKeys on the "BuildSettings" resource; a missing resource is an invalid-operation
    /// error.
    static AdvertisingAppKeys LoadAdvertisingAppKeys(const Engine::Resources& resources);
    /// Load() from the resources of the current engine runtime. Read afresh on every call, so it is meant
    /// for start-up paths, not for every event.
    static BuildSettings Current();
};

} // namespace Quillhaven::QuillCore::BuildUtils
