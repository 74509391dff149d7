/*
 * Answers questions about the installation and its surroundings: identifier, version, language and
 * network. The identifier takes the longest path: DeviceUniqueIdentifier() has
 * LoadOrCreateStoredIdentifier() read the file, IsHexId() judges the content, NewId() supplies a
 * replacement, and the result stays in memory. The language goes from an environment variable
 * through a locale code to a table of names, and is worked out afresh on each call, as
 * reachability is.
 */
#include "engine/runtime/Device.hpp"

#include "engine/runtime/Console.hpp"
#include "engine/runtime/WholeFile.hpp"

#include <cstdlib>
#include <ifaddrs.h>
#include <net/if.h>
#include <random>
#include <system_error>
#include <utility>

#ifndef FENCELINE_VERSION
// Returned by ApplicationVersion() unless the build defines its own value.
#define FENCELINE_VERSION "0.0.0"
#endif

namespace Engine {

namespace {

/// An identifier is one short line; anything much longer is not one of ours.
constexpr std::size_t kMaxIdentifierFileBytes = 512;

// Accepts exactly the form NewId() produces, so upper-case digits or a trailing carriage return
// make a stored identifier invalid, and it is then replaced.
bool IsHexId(const std::string& text)
{
    if (text.size() != 32) {
        return false;
    }
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

std::string NewId()
{
    std::random_device device;
    static constexpr char digits[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 4; ++i) {
        // Four words of eight digits give the 32 characters IsHexId() expects. The lowest four
        // bits come first, so 0x1234abcd is written as "dcba4321".
        std::uint32_t word = device();
        for (int k = 0; k < 8; ++k) {
            id += digits[(word >> (k * 4)) & 0xfu];
        }
    }
    return id;
}

} // namespace

Device::Device(std::filesystem::path dataDir) : _dataDir(std::move(dataDir)) {}

std::string LoadOrCreateStoredIdentifier(const std::filesystem::path& file,
                                         const std::function<bool(const std::string&)>& isValid,
                                         const std::function<std::string()>& make, const std::string& what)
{
    WholeFileRead read = ReadWholeFile(file, kMaxIdentifierFileBytes);
    if (read.outcome == WholeFileRead::Outcome::Read) {
        // Without a newline, find returns npos and substr takes the whole content, so a file
        // lacking the final line break still works.
        std::string stored = read.bytes.substr(0, read.bytes.find('\n'));
        if (isValid(stored)) {
            return stored;
        }
    }
    std::string id = make();
    if (read.outcome == WholeFileRead::Outcome::Refused) {
        // What is there may be the identifier, out of reach for now: it is not replaced.
        Console::LogWarning("the " + what + " in " + file.string() + " cannot be read (" + read.error +
                            "); it is left as it is, and a new identifier serves this run only");
        return id;
    }
    std::error_code ignored;
    // The error is dropped because a directory that could not be made shows up as a failed write
    // just below, which gives the warning.
    std::filesystem::create_directories(file.parent_path(), ignored);
    if (std::string error; !WriteWholeFile(file, id + "\n", error)) {
        Console::LogWarning("the " + what + " cannot be stored in " + file.string() + " (" + error +
                            "); a new one will be made next run");
    }
    return id;
}

const std::string& Device::DeviceUniqueIdentifier()
{
    // Empty means not loaded yet. Keeping the result also holds the identifier steady for this
    // object's life when it could not be stored.
    if (_deviceId.empty()) {
        _deviceId = LoadOrCreateStoredIdentifier(_dataDir / "device-id", IsHexId, NewId, "device identifier");
    }
    return _deviceId;
}

std::string Device::ApplicationVersion() const { return FENCELINE_VERSION; }

std::string Device::LanguageNameFromLocale(const std::string& locale)
{
    // The rfind at position 0 is a prefix test, which catches names such as "C.UTF-8".
    if (locale.empty() || locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0) {
        return "English";
    }
    std::string code;
    // Keeps the language part in lower case: "pt_BR.UTF-8" becomes "pt" and yields "Portuguese".
    for (char c : locale) {
        if (c == '_' || c == '.' || c == '@' || c == '-') {
            break;
        }
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    static const std::pair<const char*, const char*> names[] = {
        {"af", "Afrikaans"}, {"ar", "Arabic"},     {"eu", "Basque"},     {"be", "Belarusian"}, {"bg", "Bulgarian"},
        {"ca", "Catalan"},   {"zh", "Chinese"},    {"cs", "Czech"},      {"da", "Danish"},     {"nl", "Dutch"},
        {"en", "English"},   {"et", "Estonian"},   {"fo", "Faroese"},    {"fi", "Finnish"},    {"fr", "French"},
        {"de", "German"},    {"el", "Greek"},      {"he", "Hebrew"},     {"hu", "Hungarian"},  {"is", "Icelandic"},
        {"id", "Indonesian"}, {"it", "Italian"},   {"ja", "Japanese"},   {"ko", "Korean"},     {"lv", "Latvian"},
        {"lt", "Lithuanian"}, {"nb", "Norwegian"}, {"no", "Norwegian"},  {"pl", "Polish"},     {"pt", "Portuguese"},
        {"ro", "Romanian"},  {"ru", "Russian"},    {"sr", "SerboCroatian"}, {"sk", "Slovak"},  {"sl", "Slovenian"},
        {"es", "Spanish"},   {"sv", "Swedish"},    {"th", "Thai"},       {"tr", "Turkish"},    {"uk", "Ukrainian"},
        {"vi", "Vietnamese"},
    };
    // The whole code must match, so "fil" is not taken for "fi" and gives "Unknown".
    for (const auto& [iso, name] : names) {
        if (code == iso) {
            return name;
        }
    }
    return "Unknown";
}

std::string Device::SystemLanguage() const
{
    // The first variable that is set and not empty decides, even when its language is unknown:
    // LC_ALL=C gives "English" although LANG may name German.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return LanguageNameFromLocale(value);
        }
    }
    return "English";
}

NetworkReachability Device::InternetReachability() const
{
    if (_reachability) {
        return _reachability();
    }
    ifaddrs* list = nullptr;
    // On failure there is no list to free, so returning here leaks nothing.
    if (::getifaddrs(&list) != 0) {
        return NetworkReachability::NotReachable;
    }
    bool up = false;
    for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
        // An interface can be listed without an address, so the pointer is tested first. IFF_UP
        // only says it is switched on; IFF_RUNNING adds that it is operational.
        if (it->ifa_addr != nullptr && (it->ifa_flags & IFF_UP) != 0 && (it->ifa_flags & IFF_LOOPBACK) == 0 &&
            (it->ifa_flags & IFF_RUNNING) != 0) {
            up = true;
            break;
        }
    }
    ::freeifaddrs(list);
    // Interfaces alone do not tell a carrier network apart, so that value can only come from a
    // replaced probe.
    return up ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

} // namespace Engine
