// The build settings text.
//
// Properties: a refused text raises a format error naming the source and never quoting a key's value; a
// taken one holds only values the rules allow (http(s) endpoints without spaces or control characters whose
// paths end as required, keys of the right length and alphabet, a port in 1..65535), and written back as
// JSON it is read again to the same settings.

#include "common/FuzzCheck.hpp"
#include "core/analytics/BuildSettings.hpp"
#include "core/errors/SystemExceptions.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using Quillhaven::QuillCore::FormatException;
using Quillhaven::QuillCore::AnalyticsSystem::BuildSettings;

constexpr const char* kSource = "fuzz/BuildSettings.json";

nlohmann::json Write(const BuildSettings& s)
{
    return {{"StatisticsProjectName", s.StatisticsProjectName},
            {"StatisticsEndpointProduction", s.StatisticsEndpointProduction},
            {"StatisticsEndpointDevelopment", s.StatisticsEndpointDevelopment},
            {"RemoteLogEndpointProduction", s.RemoteLogEndpointProduction},
            {"RemoteLogEndpointDevelopment", s.RemoteLogEndpointDevelopment},
            {"BundleIdentifier", s.BundleIdentifier},
            {"AdvertisingAppKeyAndroid", s.AdvertisingAppKeyAndroid},
            {"AdvertisingAppKeyIos", s.AdvertisingAppKeyIos},
            {"AttributionDeveloperKey", s.AttributionDeveloperKey},
            {"LocalSinkPort", s.LocalSinkPort}};
}

bool AllOf(std::string_view text, bool (*allowed)(char))
{
    return std::all_of(text.begin(), text.end(), allowed);
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsBundleChar(char c) { return IsAlnum(c) || c == '.' || c == '-' || c == '_'; }
bool IsVisible(char c) { return static_cast<unsigned char>(c) > 0x20 && c != 0x7F; }

void CheckEndpoint(const std::string& url, std::string_view pathEnd)
{
    std::string_view rest(url);
    FUZZ_CHECK(rest.starts_with("http://") || rest.starts_with("https://"), "endpoint scheme: " + url);
    FUZZ_CHECK(AllOf(url, IsVisible), "endpoint with a space or control character: " + url);
    rest.remove_prefix(rest.find("//") + 2);
    FUZZ_CHECK(!rest.empty() && rest.front() != '/', "endpoint without a host: " + url);
    std::size_t slash = rest.find('/');
    std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    path = path.substr(0, path.find_first_of("?#"));
    FUZZ_CHECK(path.ends_with(pathEnd), "endpoint path: " + url);
}

void CheckAllowed(const BuildSettings& s)
{
    FUZZ_CHECK(!s.StatisticsProjectName.empty(), "empty project name");
    CheckEndpoint(s.StatisticsEndpointProduction, "/event");
    CheckEndpoint(s.StatisticsEndpointDevelopment, "/event");
    CheckEndpoint(s.RemoteLogEndpointProduction, "/addlog");
    CheckEndpoint(s.RemoteLogEndpointDevelopment, "/addlog");
    FUZZ_CHECK(!s.BundleIdentifier.empty() && AllOf(s.BundleIdentifier, IsBundleChar), s.BundleIdentifier);
    FUZZ_CHECK(s.AdvertisingAppKeyAndroid.size() == 8 && AllOf(s.AdvertisingAppKeyAndroid, IsHex), "Android key");
    FUZZ_CHECK(s.AdvertisingAppKeyIos.size() == 8 && AllOf(s.AdvertisingAppKeyIos, IsHex), "iOS key");
    FUZZ_CHECK(s.AttributionDeveloperKey.size() == 22 && AllOf(s.AttributionDeveloperKey, IsAlnum), "attribution key");
    FUZZ_CHECK(s.LocalSinkPort >= 1 && s.LocalSinkPort <= 65535, std::to_string(s.LocalSinkPort));
}

/// A refusal may quote addresses and names, never the value of a key member (unless that value also
/// stands in a member the message may quote).
void CheckKeysUnquoted(std::string_view text, const std::string& message)
{
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        return;
    }
    std::string quotable;
    for (const auto& [name, value] : json.items()) {
        if (value.is_string() && name.find("Key") == std::string::npos) {
            quotable += value.get<std::string>() + '\n';
        }
    }
    for (const char* key : {"AdvertisingAppKeyAndroid", "AdvertisingAppKeyIos", "AttributionDeveloperKey"}) {
        auto it = json.find(key);
        if (it == json.end() || !it->is_string()) {
            continue;
        }
        std::string value = it->get<std::string>();
        if (value.size() >= 6 && quotable.find(value) == std::string::npos &&
            std::string_view(kSource).find(value) == std::string_view::npos) {
            FUZZ_CHECK(message.find(value) == std::string::npos, std::string("the message quotes ") + key);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    BuildSettings settings;
    try {
        settings = BuildSettings::Parse(text, kSource);
    } catch (const FormatException& error) {
        FUZZ_CHECK(error.Message().starts_with(std::string(kSource) + ": "), error.Message());
        CheckKeysUnquoted(text, error.Message());
        return 0;
    }
    CheckAllowed(settings);
    std::string written = Write(settings).dump();
    BuildSettings again;
    try {
        again = BuildSettings::Parse(written, kSource);
    } catch (const FormatException& error) {
        Fuzz::Fail("settings written back are read again", error.Message() + " in " + written);
    }
    FUZZ_CHECK(Write(again) == Write(settings), "settings read back differ: " + written);
    return 0;
}
