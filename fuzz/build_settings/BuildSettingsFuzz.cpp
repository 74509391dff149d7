// The build settings text.
//
// Properties: a refused text raises a format error naming the source and not quoting a key's value; a
// taken one holds only values the rules allow (https endpoints, or plain http to the local sink, without
// spaces or control characters, whose paths end as required; keys of the right length and alphabet; a port
// in 1..65535), its advertising keys read alone are the same, and written back as JSON it is read again to
// the same settings.

#include "common/FuzzCheck.hpp"
#include "core/build/BuildSettings.hpp"
#include "core/errors/SystemExceptions.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using Quillhaven::QuillCore::FormatException;
using Quillhaven::QuillCore::BuildUtils::BuildSettings;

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

/// Plain http:// reaches only the local sink: 127.0.0.1, localhost or [::1], with an optional port.
bool IsLoopback(std::string_view authority)
{
    for (std::string_view host : {"127.0.0.1", "localhost", "[::1]"}) {
        if (authority.size() >= host.size()) {
            std::string start(authority.substr(0, host.size()));
            std::transform(start.begin(), start.end(), start.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
            std::string_view port = authority.substr(host.size());
            if (start == host && (port.empty() || (port.size() > 1 && port.front() == ':' &&
                                                   std::all_of(port.begin() + 1, port.end(), [](char c) {
                                                       return c >= '0' && c <= '9';
                                                   })))) {
                return true;
            }
        }
    }
    return false;
}

void CheckEndpoint(const std::string& url, std::string_view pathEnd)
{
    std::string_view rest(url);
    FUZZ_CHECK(rest.starts_with("http://") || rest.starts_with("https://"), "endpoint scheme: " + url);
    FUZZ_CHECK(AllOf(url, IsVisible), "endpoint with a space or control character: " + url);
    const bool plain = rest.starts_with("http://");
    rest.remove_prefix(rest.find("//") + 2);
    FUZZ_CHECK(!rest.empty() && rest.front() != '/', "endpoint without a host: " + url);
    FUZZ_CHECK(!plain || IsLoopback(rest.substr(0, rest.find_first_of("/?#"))), "plain http beyond the sink: " + url);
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

/// The same text of the same class, changed in every letter and digit: hexadecimal digits stay hexadecimal
/// digits, other letters and digits stay letters and digits that are not hexadecimal.
std::string Shifted(const std::string& value)
{
    std::string shifted = value;
    for (char& c : shifted) {
        if (c >= '0' && c <= '9') {
            c = static_cast<char>('0' + (c - '0' + 1) % 10);
        } else if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) {
            char base = c >= 'a' ? 'a' : 'A';
            c = static_cast<char>(base + (c - base + 1) % 6);
        } else if ((c >= 'g' && c <= 'z') || (c >= 'G' && c <= 'Z')) {
            char base = c >= 'g' ? 'g' : 'G';
            c = static_cast<char>(base + (c - base + 1) % 20);
        }
    }
    return shifted;
}

/// A refusal never quotes the value of a key member: the same text with that value changed (in a way no
/// rule can tell apart) is refused with the same message.
void CheckKeysUnquoted(std::string_view text, const std::string& message)
{
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        return;
    }
    for (const char* key : {"AdvertisingAppKeyAndroid", "AdvertisingAppKeyIos", "AttributionDeveloperKey"}) {
        auto it = json.find(key);
        if (it == json.end() || !it->is_string() || it->get<std::string>() == Shifted(it->get<std::string>())) {
            continue;
        }
        nlohmann::json changed = json;
        changed[key] = Shifted(it->get<std::string>());
        std::string other;
        try {
            BuildSettings::Parse(changed.dump(), kSource);
        } catch (const FormatException& error) {
            other = error.Message();
        }
        FUZZ_CHECK(other == message, std::string("the message depends on the value of ") + key + ": " + message);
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
    // The advertising layer reads its two keys alone; it must take what the whole reader takes.
    BuildSettings::AdvertisingAppKeys keys = BuildSettings::ParseAdvertisingAppKeys(text, kSource);
    FUZZ_CHECK(keys.Android == settings.AdvertisingAppKeyAndroid && keys.Ios == settings.AdvertisingAppKeyIos,
               "the advertising keys read alone differ");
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
