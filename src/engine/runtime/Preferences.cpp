#include "engine/runtime/Preferences.hpp"

#include "engine/runtime/Console.hpp"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace Engine {

namespace {

bool WriteAll(int fd, const std::string& data)
{
    std::size_t written = 0;
    while (written < data.size()) {
        ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

void SyncFolder(const std::filesystem::path& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

Preferences::Preferences(std::filesystem::path file) : _file(std::move(file)) { Load(); }

int Preferences::GetInt(const std::string& key, int defaultValue) const
{
    auto it = _values.find(key);
    if (it == _values.end()) {
        return defaultValue;
    }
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
    _values[key] = value;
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
    if (!_dirty && std::filesystem::exists(_file)) {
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

    std::error_code error;
    std::filesystem::path folder = _file.parent_path();
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, error);
    }
    std::filesystem::path temporary = _file;
    temporary += ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Console::LogError("preferences cannot be saved to " + temporary.string() + ": " + std::strerror(errno));
        return false;
    }
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    int savedErrno = errno;
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(temporary.c_str(), _file.c_str()) != 0) {
        Console::LogError("preferences cannot be saved to " + _file.string() + ": " +
                          std::strerror(ok ? errno : savedErrno));
        std::filesystem::remove(temporary, error);
        return false;
    }
    SyncFolder(folder.empty() ? std::filesystem::path(".") : folder);
    _dirty = false;
    return true;
}

void Preferences::Reload()
{
    _values.clear();
    _dirty = false;
    Load();
}

void Preferences::SetAside(const std::string& reason)
{
    std::filesystem::path aside = _file;
    aside += ".damaged";
    std::error_code error;
    for (int n = 1; std::filesystem::exists(aside, error) && n < 1000; ++n) {
        aside = _file;
        aside += ".damaged." + std::to_string(n);
    }
    std::filesystem::rename(_file, aside, error);
    Console::LogWarning("preferences file " + _file.string() + " is damaged (" + reason + "); " +
                        (error ? "it could not be moved aside" : "kept as " + aside.string()) +
                        "; starting with default settings");
}

void Preferences::Load()
{
    std::error_code error;
    if (!std::filesystem::exists(_file, error)) {
        return;
    }
    std::ifstream in(_file, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    nlohmann::json json = nlohmann::json::parse(buffer.str(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        SetAside(json.is_discarded() ? "not valid JSON" : "not a JSON object");
        return;
    }
    for (const auto& [key, value] : json.items()) {
        // Unsigned numbers are compared as such: read as long long, 2^64 - 1 would pass as -1.
        constexpr int kMin = std::numeric_limits<int>::min();
        constexpr int kMax = std::numeric_limits<int>::max();
        bool isInt = value.is_number_unsigned()
                         ? value.get<unsigned long long>() <= static_cast<unsigned long long>(kMax)
                         : value.is_number_integer() && value.get<long long>() >= kMin &&
                               value.get<long long>() <= kMax;
        if (isInt) {
            _values[key] = value.get<int>();
        } else if (value.is_string()) {
            _values[key] = value.get<std::string>();
        } else {
            Console::LogWarning("preferences file " + _file.string() + ": value of \"" + key +
                                "\" is neither an integer nor a text and is ignored");
        }
    }
}

} // namespace Engine
