#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <variant>

namespace Engine {

/// Integer and text values by key, kept in one JSON file. Changes stay in memory until Save().
/// Save is atomic (temporary file, fsync, rename, fsync of the folder): a process killed during a save
/// leaves either the old or the new content. A damaged file (read, but not a JSON object) reads as empty; it
/// is moved aside as "<file>.damaged" (numbered when that exists) and a console warning says so. A file that
/// cannot be read (no permission, not a regular file, larger than a few MB) is a console error; it is left as
/// it is, the values start empty, and Save refuses to write over it until a Reload reads it.
class Preferences {
public:
    using Value = std::variant<int, std::string>;

    explicit Preferences(std::filesystem::path file);

    int GetInt(const std::string& key, int defaultValue = 0) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    void SetInt(const std::string& key, int value);
    void SetString(const std::string& key, const std::string& value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    /// Writes the values to the file when they changed since the last save; a failure is a console error
    /// (the values stay in memory). Returns whether the file now holds the values.
    bool Save();
    /// Reads the file again, replacing the values in memory.
    void Reload();

    const std::filesystem::path& File() const { return _file; }
    /// Every stored value by key, saved or not.
    const std::map<std::string, Value>& Entries() const { return _values; }

private:
    void Load();
    void SetAside(const std::string& reason);

    std::filesystem::path _file;
    std::map<std::string, Value> _values;
    bool _dirty = false;
    std::string _unreadable;  ///< why the file could not be read; empty when it could or was missing
    bool _refusalReported = false;
};

} // namespace Engine
