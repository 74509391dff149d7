/*
 * Reads the build's service settings from JSON and refuses them at the first fault. LoadFile and
 * Load get the text, Parse checks it, and ApplyEnvironmentOverrides then replaces the production
 * endpoints, so the endpoints in the JSON must be valid even when a variable overrides them.
 * Current is Load on the running engine's resources. The advertising path shares ParseObject and
 * AdvertisingKeys with Parse but checks no other member and applies no overrides.
 */
#include "core/build/BuildSettings.hpp"

#include "core/errors/SystemExceptions.hpp"
#include "engine/runtime/Resources.hpp"
#include "engine/runtime/Runtime.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace Quillhaven::QuillCore::BuildUtils {

namespace {

// Builds texts such as: BuildSettings: "LocalSinkPort" is missing. It does not return, so code
// after a check can rely on the check having passed.
[[noreturn]] void Fault(std::string_view source, std::string_view member, std::string_view problem)
{
    Raise(FormatException(fmt::format("{0}: \"{1}\" {2}", source, member, problem)));
}

// The result refers into root, so it is valid only while root lives and is unchanged.
const nlohmann::json& Member(const nlohmann::json& root, std::string_view source, const char* name)
{
    auto it = root.find(name);
    if (it == root.end()) {
        Fault(source, name, "is missing");
    }
    return *it;
}

std::string Text(const nlohmann::json& root, std::string_view source, const char* name)
{
    const nlohmann::json& value = Member(root, source, name);
    // A member holding JSON null passes Member and stops here.
    if (!value.is_string()) {
        Fault(source, name, "must be a text");
    }
    std::string text = value.get<std::string>();
    if (text.empty()) {
        Fault(source, name, "must not be empty");
    }
    return text;
}

// Plain ranges give the same answer in every locale and accept a negative char, for which
// std::isalnum can be undefined.
bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string Key(const nlohmann::json& root, std::string_view source, const char* name, std::size_t length, bool hex)
{
    std::string key = Text(root, source, name);
    bool charactersOk = true;
    for (char c : key) {
        charactersOk = charactersOk && (hex ? IsHexDigit(c) : IsAsciiAlnum(c));
    }
    // The message gives the length and not the key. A hex key "12ab" with length 8 is reported as
    // having 4 characters; eight characters with one 'g' among them fail the same way, through
    // charactersOk.
    if (key.size() != length || !charactersOk) {
        Fault(source, name,
              fmt::format("must be {0} {1} (the value given has {2} characters)", length,
                          hex ? "hexadecimal digits" : "ASCII letters or digits", key.size()));
    }
    return key;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // The size test must come first, since std::equal reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

/// Whether the authority (what follows "http://" up to the path) is the local sink's machine: exactly
/// 127.0.0.1, localhost or [::1], with an optional numeric port. Anything more (user information, other
/// loopback spellings) is refused rather than parsed, since a parser that disagrees with curl's could
/// send statistics in clear text to another host.
bool IsLoopbackAuthority(std::string_view authority)
{
    // For a bracketed host the end lies just after ']': "[::1]:8080" gives 5, so host is "[::1]"
    // and port is ":8080". With no ']' find returns npos and adding 1 wraps to 0, the value tested
    // below. With neither bracket nor colon hostEnd is npos and the whole authority is the host.
    std::size_t hostEnd = authority.starts_with('[') ? authority.find(']') + 1 : authority.find(':');
    if (hostEnd == 0) {
        return false;  // an unclosed bracket
    }
    std::string_view host = authority.substr(0, hostEnd);
    std::string_view port = hostEnd < authority.size() ? authority.substr(hostEnd) : std::string_view();
    if (!port.empty()) {
        // A port part must be a colon and at least one digit: "localhost:" and "[::1]x" are both
        // refused.
        if (!port.starts_with(':') || port.size() == 1) {
            return false;
        }
        port.remove_prefix(1);
        if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return false;
        }
    }
    return host == "127.0.0.1" || host == "[::1]" || EqualsIgnoringCase(host, "localhost");
}

/// An absolute address with a host, whose path (before any query) ends in requiredPathEnd. The statistics
/// and remote logs carry player identifiers, so they travel over https:// except to the local sink.
void CheckEndpoint(std::string_view source, std::string_view name, const std::string& url,
                   std::string_view requiredPathEnd)
{
    std::string_view rest(url);
    bool plainHttp = false;
    // The scheme is matched exactly, so one written in capitals is refused.
    if (rest.starts_with("https://")) {
        rest.remove_prefix(8);
    } else if (rest.starts_with("http://")) {
        rest.remove_prefix(7);
        plainHttp = true;
    } else {
        Fault(source, name, fmt::format("must be an http:// or https:// address, got \"{0}\"", url));
    }
    for (char c : url) {
        // The cast keeps bytes from 0x80 up out of this test; as signed char they would be
        // negative and count as control characters.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) {
            Fault(source, name, "must not hold spaces or control characters");
        }
    }
    // From "host:1/a/event?x=1" this takes "host:1", and the path below becomes "/a/event". With
    // no delimiter the whole rest is the authority and the path is empty, which fails the ending
    // test.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.empty()) {
        Fault(source, name, fmt::format("has no host: \"{0}\"", url));
    }
    if (plainHttp && !IsLoopbackAuthority(authority)) {
        Fault(source, name,
              fmt::format("must use https:// (plain http:// only reaches the local sink on 127.0.0.1, [::1] or "
                          "localhost), got \"{0}\"",
                          url));
    }
    std::string_view path = rest.substr(authority.size());
    // Cutting the query off first means that "/x?y=/event" does not count as ending in "/event".
    path = path.substr(0, path.find_first_of("?#"));
    if (!path.ends_with(requiredPathEnd)) {
        Fault(source, name, fmt::format("must have a path ending in \"{0}\", got \"{1}\"", requiredPathEnd, url));
    }
}

nlohmann::json ParseObject(std::string_view jsonText, std::string_view sourceName)
{
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(jsonText);
    } catch (const nlohmann::json::exception& error) {
        // Turns the library's error into the FormatException that the other checks raise.
        Raise(FormatException(fmt::format("{0}: not valid JSON ({1})", sourceName, error.what())));
    }
    if (!root.is_object()) {
        Raise(FormatException(fmt::format("{0}: must be a JSON object", sourceName)));
    }
    return root;
}

BuildSettings::AdvertisingAppKeys AdvertisingKeys(const nlohmann::json& root, std::string_view sourceName)
{
    return {.Android = Key(root, sourceName, "AdvertisingAppKeyAndroid", 8, true),
            .Ios = Key(root, sourceName, "AdvertisingAppKeyIos", 8, true)};
}

std::string ResourceText(const Engine::Resources& resources)
{
    std::optional<std::string> text = resources.LoadText(BuildSettings::ResourceName);
    if (!text) {
        Raise(InvalidOperationException(fmt::format("the build settings resource \"{0}\" was not found among the assets",
                                                    BuildSettings::ResourceName)));
    }
    // text is a local optional, so returning *text without the move would copy the string.
    return std::move(*text);
}

} // namespace

BuildSettings BuildSettings::Parse(std::string_view jsonText, std::string_view sourceName)
{
    const nlohmann::json root = ParseObject(jsonText, sourceName);
    BuildSettings settings;
    // These five texts are read before any address is checked, so a missing one is reported ahead
    // of a malformed endpoint.
    settings.StatisticsProjectName = Text(root, sourceName, "StatisticsProjectName");
    settings.StatisticsEndpointProduction = Text(root, sourceName, "StatisticsEndpointProduction");
    settings.StatisticsEndpointDevelopment = Text(root, sourceName, "StatisticsEndpointDevelopment");
    settings.RemoteLogEndpointProduction = Text(root, sourceName, "RemoteLogEndpointProduction");
    settings.RemoteLogEndpointDevelopment = Text(root, sourceName, "RemoteLogEndpointDevelopment");
    CheckEndpoint(sourceName, "StatisticsEndpointProduction", settings.StatisticsEndpointProduction, "/event");
    CheckEndpoint(sourceName, "StatisticsEndpointDevelopment", settings.StatisticsEndpointDevelopment, "/event");
    CheckEndpoint(sourceName, "RemoteLogEndpointProduction", settings.RemoteLogEndpointProduction, "/addlog");
    CheckEndpoint(sourceName, "RemoteLogEndpointDevelopment", settings.RemoteLogEndpointDevelopment, "/addlog");

    settings.BundleIdentifier = Text(root, sourceName, "BundleIdentifier");
    for (char c : settings.BundleIdentifier) {
        if (!IsAsciiAlnum(c) && c != '.' && c != '-' && c != '_') {
            Fault(sourceName, "BundleIdentifier", "may hold only ASCII letters, digits, '.', '-' and '_'");
        }
    }
    AdvertisingAppKeys advertising = AdvertisingKeys(root, sourceName);
    settings.AdvertisingAppKeyAndroid = std::move(advertising.Android);
    settings.AdvertisingAppKeyIos = std::move(advertising.Ios);
    settings.AttributionDeveloperKey = Key(root, sourceName, "AttributionDeveloperKey", 22, false);

    const nlohmann::json& port = Member(root, sourceName, "LocalSinkPort");
    // The type test comes first because get on a string throws the library's own error. The range
    // is tested as long long, before narrowing: 4294967376 would become 80 as a 32-bit int. 8080.0
    // is a float and is refused.
    if (!port.is_number_integer() || port.get<long long>() < 1 || port.get<long long>() > 65535) {
        Fault(sourceName, "LocalSinkPort", "must be a whole number from 1 to 65535");
    }
    settings.LocalSinkPort = port.get<int>();
    return settings;
}

BuildSettings::AdvertisingAppKeys BuildSettings::ParseAdvertisingAppKeys(std::string_view jsonText,
                                                                       std::string_view sourceName)
{
    // The parsed object is a temporary that lives until this expression ends; the keys returned
    // are copies.
    return AdvertisingKeys(ParseObject(jsonText, sourceName), sourceName);
}

void BuildSettings::ApplyEnvironmentOverrides()
{
    // An empty variable counts as unset. The check runs before the assignment, so a refused
    // address leaves the field unchanged.
    if (const char* stats = std::getenv(StatsUrlVariable); stats != nullptr && *stats != '\0') {
        CheckEndpoint("environment", StatsUrlVariable, stats, "/event");
        StatisticsEndpointProduction = stats;
    }
    if (const char* flogs = std::getenv(FlogsUrlVariable); flogs != nullptr && *flogs != '\0') {
        CheckEndpoint("environment", FlogsUrlVariable, flogs, "/addlog");
        RemoteLogEndpointProduction = flogs;
    }
}

BuildSettings BuildSettings::LoadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Raise(IOException(fmt::format("build settings file {0} cannot be read", file.string())));
    }
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file passes both stream tests and is then refused by Parse as invalid JSON.
    if (in.bad()) {
        Raise(IOException(fmt::format("build settings file {0} cannot be read", file.string())));
    }
    BuildSettings settings = Parse(text.str(), file.string());
    settings.ApplyEnvironmentOverrides();
    return settings;
}

BuildSettings BuildSettings::Load(const Engine::Resources& resources)
{
    BuildSettings settings = Parse(ResourceText(resources), ResourceName);
    settings.ApplyEnvironmentOverrides();
    return settings;
}

BuildSettings::AdvertisingAppKeys BuildSettings::LoadAdvertisingAppKeys(const Engine::Resources& resources)
{
    return ParseAdvertisingAppKeys(ResourceText(resources), ResourceName);
}

BuildSettings BuildSettings::Current()
{
    Engine::Runtime* runtime = Engine::Runtime::TryCurrent();
    // Unlike BuildInfo::Load, which falls back, this raises when there is no runtime: no default
    // endpoints or keys exist to stand in.
    if (runtime == nullptr) {
        Raise(InvalidOperationException("the build settings are read through the engine, and no engine runtime is running"));
    }
    return Load(runtime->GetResources());
}

} // namespace Quillhaven::QuillCore::BuildUtils
