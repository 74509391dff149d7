/*
 * Holds settings in a map and carries them to and from one JSON file. The constructor and Reload
 * both go through Load, which fills the map or leaves it empty. The setters touch only the map and
 * raise _dirty, which Save consults and clears after a successful write. A file whose content is
 * unusable is renamed by SetAside, while one that could not be read leaves its reason in
 * _unreadable, which blocks Save until a Reload.
 */
#include "engine/runtime/Preferences.hpp"

#include "engine/runtime/Console.hpp"
#include "engine/runtime/JsonRecord.hpp"
#include "engine/runtime/WholeFile.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <system_error>

namespace Engine {

namespace {

/// Far above what the game stores (a few hundred bytes); a larger file is not the game's and is not read.
constexpr std::size_t kMaxFileBytes = 4u << 20;

/// The integer when it fits an int. Unsigned numbers are compared as such: above the range of a signed 64-bit
/// integer, a conversion would wrap them round to small negative values.
std::optional<int> AsInt(const nlohmann::json& value)
{
    // The parser stores integers without a minus sign as unsigned, so an ordinary 5 comes this
    // way. 18446744073709551615 would turn into -1 as a signed number and pass the range test
    // below; here it gives nothing.
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            return static_cast<int>(number);
        }
        return std::nullopt;
    }
    auto number = value.get<std::int64_t>();
    // Compared in 64 bits, before narrowing: -2147483648 is accepted, -2147483649 is not.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(number);
}

} // namespace

Preferences::Preferences(std::filesystem::path file) : _file(std::move(file)) { Load(); }

int Preferences::GetInt(const std::string& key, int defaultValue) const
{
    auto it = _values.find(key);
    if (it == _values.end()) {
        return defaultValue;
    }
    // Null when the key holds a text, so a value of the other type yields the default; "12" is not
    // converted.
    const int* value = std::get_if<int>(&it->second);
    return value != nullptr ? *value : defaultValue;
}

std::string Preferences::GetString(const std::string& key, const std::string& defaultValue) const
{
    auto it = _values.find(key);
    if (it == _values.end()) {
        return defaultValue;
    }
    const std::string* value = std::get_if<std::string>(&it->second);
    return value != nullptr ? *value : defaultValue;
}

void Preferences::SetInt(const std::string& key, int value)
{
    // Also replaces a text stored under the same key, since a key has one value of either type.
    _values[key] = value;
    // Set without comparing, so storing the same value again still causes a write at the next
    // Save.
    _dirty = true;
}

void Preferences::SetString(const std::string& key, const std::string& value)
{
    _values[key] = value;
    _dirty = true;
}

bool Preferences::HasKey(const std::string& key) const { return _values.count(key) != 0; }

void Preferences::DeleteKey(const std::string& key)
{
    if (_values.erase(key) != 0) {
        _dirty = true;
    }
}

void Preferences::DeleteAll()
{
    _values.clear();
    _dirty = true;
}

bool Preferences::Save()
{
    // Comes before the _dirty test, so Save returns false even when nothing has changed. The error
    // is logged once; _refusalReported is reset only by Reload.
    if (!_unreadable.empty()) {
        if (!_refusalReported) {
            _refusalReported = true;
            Console::LogError("preferences are not saved this run: " + _file.string() + " could not be read (" +
                              _unreadable + ") and is kept as it is");
        }
        return false;
    }
    std::error_code ignored;
    // Unchanged values are still written when the file is gone, for example after SetAside moved
    // it, so that returning true means there is a file.
    if (!_dirty && std::filesystem::exists(_file, ignored)) {
        return true;
    }
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto& [key, value] : _values) {
        if (const int* number = std::get_if<int>(&value)) {
            json[key] = *number;
        } else {
            json[key] = std::get<std::string>(value);
        }
    }
    std::string text = json.dump(2) + "\n";
    if (text.size() > kMaxFileBytes) {
        // Written, it could not be read back: the next run would start without any of it.
        Console::LogError("preferences cannot be saved to " + _file.string() + ": they would take " +
                          std::to_string(text.size()) + " bytes, more than the " + std::to_string(kMaxFileBytes) +
                          " a preferences file may hold");
        // _dirty stays set here and after a failed write, so a later Save tries again.
        return false;
    }

    std::filesystem::path folder = _file.parent_path();
    // A bare file name has no parent folder to create. The result of creating one is not examined;
    // a write that then fails is what gets reported.
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, ignored);
    }
    std::string error;
    if (!WriteWholeFile(_file, text, error)) {
        Console::LogError("preferences cannot be saved to " + _file.string() + ": " + error);
        return false;
    }
    _dirty = false;
    return true;
}

// Drops unsaved changes. All state is cleared first because Load only adds to _values and never
// resets _unreadable; a stale reason would keep Save blocked.
void Preferences::Reload()
{
    _values.clear();
    _dirty = false;
    _unreadable.clear();
    _refusalReported = false;
    Load();
}

void Preferences::SetAside(const std::string& reason)
{
    std::filesystem::path aside = _file;
    aside += ".damaged";
    std::error_code error;
    // Tries ".damaged", then ".damaged.1", ".damaged.2" and so on, stopping at the first name not
    // in use; the limit ends the search at ".damaged.999".
    for (int n = 1; std::filesystem::exists(aside, error) && n < 1000; ++n) {
        aside = _file;
        aside += ".damaged." + std::to_string(n);
    }
    // A successful rename clears the error code, so the message below depends on the rename alone
    // and not on the existence checks.
    std::filesystem::rename(_file, aside, error);
    Console::LogWarning("preferences file " + _file.string() + " is damaged (" + reason + "); " +
                        (error ? "it could not be moved aside" : "kept as " + aside.string()) +
                        "; starting with default settings");
}

// Expects _values to be empty. It does not set _dirty, as what was loaded matches the file.
void Preferences::Load()
{
    WholeFileRead read = ReadWholeFile(_file, kMaxFileBytes);
    // A missing file is no error and leaves _unreadable empty, so Save is free to create it.
    if (read.outcome == WholeFileRead::Outcome::Missing) {
        return;
    }
    if (read.outcome == WholeFileRead::Outcome::Refused) {
        // Not damaged, only out of reach: what it holds may be the player's progress, so it stays untouched.
        _unreadable = read.error;
        Console::LogError("preferences file " + _file.string() + " cannot be read (" + read.error +
                          "); it is left as it is, and the game plays with default settings and saves none");
        return;
    }
    nlohmann::json json;
    try {
        json = Json::Parse(read.bytes, _file.string());
    } catch (const Json::JsonError& damage) {
        // The message starts with the file's name, which the warning states already.
        SetAside(std::string(damage.what()).substr(_file.string().size() + 2));
        return;
    }
    if (!json.is_object()) {
        SetAside("not a JSON object");
        return;
    }
    for (const auto& [key, value] : json.items()) {
        // True for signed and unsigned integers, but not for 1.0, which ends in the last branch.
        // Entries ignored here are not in _values, so the next write of the file leaves them out.
        if (value.is_number_integer()) {
            if (std::optional<int> number = AsInt(value)) {
                _values[key] = *number;
            } else {
                Console::LogWarning("preferences file " + _file.string() + ": value of \"" + key + "\" (" +
                                    value.dump() + ") does not fit a 32-bit integer and is ignored");
            }
        } else if (value.is_string()) {
            _values[key] = value.get<std::string>();
        } else {
            Console::LogWarning("preferences file " + _file.string() + ": value of \"" + key +
                                "\" is neither an integer nor a text and is ignored");
        }
    }
}

} // namespace Engine
