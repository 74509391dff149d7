/*
 * Turns the build's JSON asset into a BuildInfo, or into fixed fallback values when there is no
 * runtime or no asset. Load finds the text and hands it to Parse, which starts from Fallback and
 * overwrites only the members it finds, mostly through ReadText and ReadInteger. A member that is
 * present but wrong goes to Malformed, so the caller gets an exception and not a half-read object.
 */
#include "core/build/BuildInfo.hpp"

#include "core/errors/Exception.hpp"
#include "core/errors/SystemExceptions.hpp"
#include "engine/runtime/JsonRecord.hpp"
#include "engine/runtime/Resources.hpp"
#include "engine/runtime/Runtime.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <optional>

namespace Quillhaven::QuillCore::BuildUtils {

using Utils::DateTime;

namespace {

[[noreturn]] void Malformed(const std::string& what)
{
    Raise(FormatException("The BuildInfo asset is not valid: " + what));
}

// An absent member leaves field as it was, which is how the fallback text survives. A JSON null
// counts as present and is refused, since it is not a string.
void ReadText(const nlohmann::json& doc, const char* key, std::string& field)
{
    auto it = doc.find(key);
    if (it == doc.end()) {
        return;
    }
    if (!it->is_string()) {
        Malformed(fmt::format("{} must be a string, not {}", key, it->dump()));
    }
    field = it->get<std::string>();
}

std::int64_t ReadInteger(const nlohmann::json& doc, const char* key, std::int64_t current, std::int64_t min,
                         std::int64_t max)
{
    auto it = doc.find(key);
    if (it == doc.end()) {
        return current;
    }
    // Integers above the signed 64-bit range are compared as unsigned first, because
    // get<std::int64_t>() would wrap them: 18446744073709551615 would become -1 and pass as a
    // BuildNumber. The cast of max relies on max not being negative. A number written as 1.0 is a
    // float and is refused.
    if (!it->is_number_integer() || (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(max))) {
        Malformed(fmt::format("{} must be a whole number from {} to {}, not {}", key, min, max, it->dump()));
    }
    std::int64_t value = it->get<std::int64_t>();
    if (value < min || value > max) {
        Malformed(fmt::format("{} must be a whole number from {} to {}, not {}", key, min, max, it->dump()));
    }
    return value;
}

} // namespace

BuildInfo BuildInfo::Fallback()
{
    BuildInfo info;
    info.BundleIdentifier = "Unknown";
    info.BundleVersion = "Unknown";
    info.SourceCodeVersion = "Unknown";
    info.BuildJob = "Manual build";
    info.BuildNumber = -1;
    info.BuildDefines = {"UNKNOWN", "UNKNOWN", "UNKNOWN"};
    info.MilestoneCodename = "Unknown";
    info._buildTimestamp = 0;
    return info;
}

BuildInfo BuildInfo::Load()
{
    Engine::Runtime* runtime = Engine::Runtime::TryCurrent();
    return runtime != nullptr ? Load(runtime->GetResources()) : Fallback();
}

BuildInfo BuildInfo::Load(const Engine::Resources& resources)
{
    std::optional<std::string> text = resources.LoadText(BuildInfoPath);
    // Only a missing asset falls back; an asset with empty text is still handed to Parse.
    return text ? Parse(*text) : Fallback();
}

BuildInfo BuildInfo::Parse(std::string_view json)
{
    nlohmann::json doc;
    try {
        // The nesting limit matters beyond parsing: a bad member is quoted, and writing one out recurses.
        doc = Engine::Json::Parse(json, BuildInfoPath);
    } catch (const Engine::Json::JsonError& error) {
        // The message starts with the asset's name, which ours states already.
        Malformed(std::string(error.what()).substr(BuildInfoPath.size() + 2));
    }
    if (!doc.is_object()) {
        Malformed("the text is not a JSON object");
    }
    BuildInfo info = Fallback();
    ReadText(doc, "BundleIdentifier", info.BundleIdentifier);
    ReadText(doc, "BundleVersion", info.BundleVersion);
    ReadText(doc, "SourceCodeVersion", info.SourceCodeVersion);
    ReadText(doc, "BuildJob", info.BuildJob);
    ReadText(doc, "MilestoneCodename", info.MilestoneCodename);
    // The bounds passed are those of std::int32_t, so the narrowing cast cannot change the value.
    info.BuildNumber = static_cast<std::int32_t>(ReadInteger(doc, "BuildNumber", info.BuildNumber,
                                                             std::numeric_limits<std::int32_t>::min(),
                                                             std::numeric_limits<std::int32_t>::max()));
    // Only file times that name a representable date can be shown.
    info._buildTimestamp = ReadInteger(doc, "_buildTimestamp", info._buildTimestamp, 0,
                                       DateTime::MaxTicks - DateTime::FileTimeEpochTicks);
    if (auto it = doc.find("BuildDefines"); it != doc.end()) {
        if (!it->is_array()) {
            Malformed("BuildDefines must be an array of strings, not " + it->dump());
        }
        // Without the clear, the asset's defines would follow the three "UNKNOWN" entries. An
        // empty array therefore gives an empty list.
        info.BuildDefines.clear();
        for (const auto& define : *it) {
            if (!define.is_string()) {
                Malformed("BuildDefines must be an array of strings, not " + it->dump());
            }
            info.BuildDefines.push_back(define.get<std::string>());
        }
    }
    return info;
}

// NDEBUG is read where this source is compiled, so callers get that answer whatever their own
// setting.
bool BuildInfo::IsDevelopmentBuild()
{
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

DateTime BuildInfo::BuildTimestamp() const { return DateTime::FromFileTime(_buildTimestamp); }

void BuildInfo::BuildTimestamp(const DateTime& localTime) { _buildTimestamp = localTime.ToFileTimeUtc(); }

std::string BuildInfo::ToString() const
{
    std::string defines;
    for (std::size_t i = 0; i < BuildDefines.size(); ++i) {
        // The separator goes before each define but the first: {"A", "B"} gives "A, B", and an
        // empty list gives an empty text.
        defines += (i == 0 ? "" : ", ") + BuildDefines[i];
    }
    return fmt::format("BundleIdentifier: {}\nBundleVersion: {}\nSourceCodeVersion: {}\nBuildJob: {}\n"
                       "IsDevelopmentBuild: {}\nBuildNumber: {}\nBuildDefines: {}\nMilestoneCodename: {}",
                       BundleIdentifier, BundleVersion, SourceCodeVersion, BuildJob,
                       IsDevelopmentBuild() ? "True" : "False", BuildNumber, defines, MilestoneCodename);
}

} // namespace Quillhaven::QuillCore::BuildUtils
