// The build information text, read in a time zone fourteen hours ahead of UTC, where the latest time stamp
// the reader takes is furthest from the last representable local reading.
//
// Properties: a refused text raises a format error; a taken one can show its time stamp and its text form,
// and written back as JSON it is read again to the same information.

#include "common/FuzzCheck.hpp"
#include "core/build/BuildInfo.hpp"
#include "core/errors/SystemExceptions.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

using Quillhaven::QuillCore::FormatException;
using Quillhaven::QuillCore::BuildUtils::BuildInfo;

nlohmann::json Write(const BuildInfo& info)
{
    return {{"BundleIdentifier", info.BundleIdentifier},   {"BundleVersion", info.BundleVersion},
            {"SourceCodeVersion", info.SourceCodeVersion}, {"BuildJob", info.BuildJob},
            {"BuildNumber", info.BuildNumber},             {"BuildDefines", info.BuildDefines},
            {"MilestoneCodename", info.MilestoneCodename}, {"_buildTimestamp", info.BuildTimestampFileTime()}};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ::setenv("TZ", "Pacific/Kiritimati", 1);
    ::tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    BuildInfo info;
    try {
        info = BuildInfo::Parse(text);
    } catch (const FormatException&) {
        return 0;
    }
    FUZZ_CHECK(!info.ToString().empty(), "no text form");
    FUZZ_CHECK(!info.BuildTimestamp().ToString().empty(), "no time stamp text");
    std::string written = Write(info).dump();
    BuildInfo again;
    try {
        again = BuildInfo::Parse(written);
    } catch (const FormatException& error) {
        Fuzz::Fail("information written back is read again", error.Message() + " in " + written);
    }
    FUZZ_CHECK(Write(again) == Write(info), "information read back differs: " + written);
    return 0;
}
