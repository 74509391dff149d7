#pragma once

#include "core/utils/DateTime.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class Resources;
}

namespace Quillhaven::QuillCore::BuildUtils {

/// Facts about the build, written by the build into the text asset "BuildInfo" (BuildInfo.json among the
/// generated assets): one JSON object with the members BundleIdentifier, BundleVersion, SourceCodeVersion,
/// BuildJob, MilestoneCodename (strings), BuildNumber (32-bit integer), BuildDefines (array of strings) and
/// _buildTimestamp (the build time as a file time: 100 ns intervals since 1601-01-01 00:00:00 UTC).
/// Members the asset lacks keep their fallback values.
class BuildInfo {
public:
    static constexpr std::string_view BuildInfoPath = "BuildInfo";

    std::string BundleIdentifier;
    std::string BundleVersion;
    std::string SourceCodeVersion;
    std::string BuildJob;
    std::int32_t BuildNumber = 0;
    std::vector<std::string> BuildDefines;
    std::string MilestoneCodename;

    /// Loads the asset through the current engine runtime's resources; the fallback when there is no
    /// runtime or no asset. A malformed asset raises a format error naming what is wrong.
    static BuildInfo Load();
    static BuildInfo Load(const Engine::Resources& resources);
    /// Reads the asset's text; malformed JSON, wrong member types or an impossible time stamp raise a
    /// format error.
    static BuildInfo Parse(std::string_view json);
    /// "Unknown" texts, the job "Manual build", number -1, three "UNKNOWN" defines, time stamp 0.
    static BuildInfo Fallback();

    /// True in builds with assertions on (no NDEBUG): debug builds of the game.
    static bool IsDevelopmentBuild();

    /// The build time as a local reading.
    Utils::DateTime BuildTimestamp() const;
    /// Stores a local (or UTC) time as a UTC file time.
    void BuildTimestamp(const Utils::DateTime& localTime);
    std::int64_t BuildTimestampFileTime() const { return _buildTimestamp; }

    /// Eight "Label: value" lines (BundleIdentifier ... MilestoneCodename), the last without a line feed.
    std::string ToString() const;

private:
    std::int64_t _buildTimestamp = 0;
};

} // namespace Quillhaven::QuillCore::BuildUtils
