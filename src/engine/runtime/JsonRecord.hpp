#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Json {

/// A text that is not valid JSON, or whose values do not fit the record. The message names the resource and
/// either the position ("line 3, column 14") or the field path ("Levels[2].LineCount").
class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Raised while reading one field; carries the path from the field up, which ReadField extends.
class FieldError : public std::runtime_error {
public:
    FieldError(std::string path, std::string problem);
    const std::string& Path() const { return _path; }
    const std::string& Problem() const { return _problem; }

private:
    std::string _path;
    std::string _problem;
};

/// How deeply arrays and objects may nest in a text the game reads. Far above what it ships or writes (a
/// screen template nests 16 levels); copying, comparing or printing a value recurses once per level, so a
/// deeper text is refused before any of it is built.
inline constexpr int kMaxNesting = 256;

/// Parses a text, turning a syntax error into a JsonError with the line and column of the problem, and a
/// text nesting arrays and objects more than `maxNesting` levels deep into a JsonError saying so.
nlohmann::json Parse(std::string_view text, std::string_view resourceName, int maxNesting = kMaxNesting);

// Every overload is declared before use: the calls below are resolved where ReadField is defined, and
// argument-dependent lookup would not find overloads for std::vector or std::optional in this namespace.
template <class T>
void ReadValue(const nlohmann::json& value, T& out);
template <class T>
void ReadValue(const nlohmann::json& value, std::vector<T>& out);
template <class T>
void ReadValue(const nlohmann::json& value, std::optional<T>& out);

/// Reads `key` of an object into `out`. Absent and null keys leave `out` as it is (the record's default:
/// empty lists, 0, false, empty text, no optional value); values of the wrong type raise FieldError.
template <class T>
void ReadField(const nlohmann::json& object, const char* key, T& out)
{
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return;
    }
    try {
        ReadValue(*it, out);
    } catch (const FieldError& error) {
        std::string path = error.Path().empty() || error.Path().front() == '[' ? key + error.Path()
                                                                               : std::string(key) + "." + error.Path();
        throw FieldError(std::move(path), error.Problem());
    } catch (const nlohmann::json::exception& error) {
        throw FieldError(key, error.what());
    }
}

template <class T>
void ReadValue(const nlohmann::json& value, std::vector<T>& out)
{
    if (!value.is_array()) {
        throw FieldError("", std::string("expected a list, found ") + value.type_name());
    }
    out.clear();
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        T item{};
        try {
            ReadValue(value[i], item);
        } catch (const FieldError& error) {
            std::string path = "[" + std::to_string(i) + "]";
            if (!error.Path().empty()) {
                path += error.Path().front() == '[' ? error.Path() : "." + error.Path();
            }
            throw FieldError(std::move(path), error.Problem());
        } catch (const nlohmann::json::exception& error) {
            throw FieldError("[" + std::to_string(i) + "]", error.what());
        }
        out.push_back(std::move(item));
    }
}

template <class T>
void ReadValue(const nlohmann::json& value, std::optional<T>& out)
{
    T item{};
    ReadValue(value, item);
    out = std::move(item);
}

template <class T>
void ReadValue(const nlohmann::json& value, T& out)
{
    if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean()) {
            throw FieldError("", std::string("expected true or false, found ") + value.type_name());
        }
        out = value.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        // Whole numbers only, and only those the field can hold: 1e20 or 2.5 in an int field is bad data,
        // not something to wrap or truncate silently.
        bool whole = value.is_number_integer() ||
                     (value.is_number_float() && std::trunc(value.get<double>()) == value.get<double>());
        if (!whole) {
            throw FieldError("", std::string("expected a whole number, found ") +
                                     (value.is_number() ? value.dump() : value.type_name()));
        }
        bool fits = value.is_number_unsigned()
                        ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())
                    : value.is_number_integer()
                        ? value.get<std::int64_t>() >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
                              (std::is_unsigned_v<T> || value.get<std::int64_t>() <= static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                        : value.get<double>() >= static_cast<double>(std::numeric_limits<T>::min()) &&
                              value.get<double>() <= static_cast<double>(std::numeric_limits<T>::max());
        if (!fits) {
            throw FieldError("", "the number " + value.dump() + " is out of range");
        }
        out = value.get<T>();
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!value.is_number()) {
            throw FieldError("", std::string("expected a number, found ") + value.type_name());
        }
        // A number beyond the field's range would become infinity, which no duration or length can use.
        if (std::abs(value.get<double>()) > static_cast<double>(std::numeric_limits<T>::max())) {
            throw FieldError("", "the number " + value.dump() + " is out of range");
        }
        out = value.get<T>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string()) {
            throw FieldError("", std::string("expected a text, found ") + value.type_name());
        }
        out = value.get<std::string>();
    } else {
        if (!value.is_object()) {
            throw FieldError("", std::string("expected an object, found ") + value.type_name());
        }
        from_json(value, out);
    }
}

/// Fills a record from a JSON text by field name (see ENGINE_JSON_RECORD); unknown keys are ignored.
template <class T>
T ParseRecord(std::string_view text, std::string_view resourceName)
{
    nlohmann::json root = Parse(text, resourceName);
    T record{};
    try {
        ReadValue(root, record);
    } catch (const FieldError& error) {
        std::string where = error.Path().empty() ? "" : " at " + error.Path();
        throw JsonError(std::string(resourceName) + ": invalid value" + where + ": " + error.Problem());
    }
    return record;
}

} // namespace Engine::Json

#define ENGINE_JSON_READ_FIELD(field) ::Engine::Json::ReadField(json, #field, record.field);

/// Declares how a plain record is filled from JSON: ENGINE_JSON_RECORD(LevelConfig, Id, LineCount, Units).
/// Put it in the record's namespace, after the record.
#define ENGINE_JSON_RECORD(Type, ...)                                                                        \
    inline void from_json(const nlohmann::json& json, Type& record)                                          \
    {                                                                                                         \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(ENGINE_JSON_READ_FIELD, __VA_ARGS__))                        \
    }
