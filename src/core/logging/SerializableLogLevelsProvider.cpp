/*
 * Keeps log levels per tag in one insertion-ordered table and converts that table to and from JSON
 * bytes through the serializer. Lookups and edits work on the table in memory, so nothing is
 * written until GetData is called. SetData builds and checks a whole second table before it
 * replaces the current one.
 */
#include "core/logging/SerializableLogLevelsProvider.hpp"

#include "core/errors/Exception.hpp"
#include "core/errors/SystemExceptions.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <exception>

namespace Quillhaven::QuillCore::Logging {

SerializableLogLevelsProvider::SerializableLogLevelsProvider() : _serializer(true, Utils::TextEncoding::Utf8) {}

LogLevel SerializableLogLevelsProvider::GetLogLevel(std::string_view tag) const
{
    // The table is keyed by std::string, so the view is copied into a key before each lookup.
    auto it = _levels.find(std::string(tag));
    return it == _levels.end() ? LogLevel::Info : it->second;
}

// Tells a tag that was set to Info from one that merely falls back to Info in GetLogLevel.
bool SerializableLogLevelsProvider::HasLogLevel(std::string_view tag) const
{
    return _levels.find(std::string(tag)) != _levels.end();
}

void SerializableLogLevelsProvider::SetLogLevel(std::string_view tag, LogLevel level)
{
    // A known tag is overwritten in place and keeps its position; a new one goes to the end.
    _levels[std::string(tag)] = level;
}

std::vector<std::string> SerializableLogLevelsProvider::GetTags() const
{
    std::vector<std::string> tags;
    tags.reserve(_levels.size());
    for (const auto& entry : _levels) {
        tags.push_back(entry.first);
    }
    return tags;
}

Utils::Bytes SerializableLogLevelsProvider::GetData() const
{
    try {
        return _serializer.Serialize(_levels);
    } catch (const Exception&) {
        Raise(Utils::SerializationException(ToException(std::current_exception()), "Serialization failed"));
    }
}

void SerializableLogLevelsProvider::SetData(const Utils::Bytes& data)
{
    // Filled on the side, so an error at the tenth entry does not leave the first nine applied.
    Table table;
    try {
        std::optional<nlohmann::ordered_json> node = _serializer.Deserialize<nlohmann::ordered_json>(data);
        if (node && !node->is_object()) {
            Raise(FormatException("The level table is not a JSON object of tag -> level number: " + node->dump()));
        }
        if (node) {
            for (const auto& [tag, level] : node->items()) {
                // A number written with a fraction, such as 1.0, is parsed as floating point and
                // refused here too.
                if (!level.is_number_integer()) {
                    Raise(FormatException("The level of tag '" + tag + "' is not a whole number: " + level.dump()));
                }
                // A level is 32 bits: a wider number would otherwise be cut to some other level.
                bool fits = level.is_number_unsigned()
                                ? level.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_MAX)
                                : level.get<std::int64_t>() >= INT32_MIN && level.get<std::int64_t>() <= INT32_MAX;
                // Example: 4294967297 is 2^32 + 1 and would be cut to level 1. Unsigned values are
                // compared as unsigned, because 2^64 - 1 read as a signed number would be -1 and
                // pass.
                if (!fits) {
                    Raise(FormatException("The level of tag '" + tag + "' is out of range: " + level.dump()));
                }
                table[tag] = static_cast<LogLevel>(level.get<std::int32_t>());
            }
        }
    } catch (const Exception&) {
        // The format errors raised inside the try block also arrive here and become the cause of
        // the one error callers see.
        Raise(Utils::SerializationException(ToException(std::current_exception()), "Deserialization failed"));
    }
    _levels = std::move(table);
}

std::string SerializableLogLevelsProvider::ToString() const
{
    std::string text;
    for (const auto& [tag, level] : _levels) {
        // The widths are minimums: "Engine" gets 24 spaces in front, while a tag longer than 30
        // characters is printed whole and shifts its line.
        text += fmt::format("TAG: {:>30}, LEVEL: {:>10}\n", tag, LogLevelName(level));
    }
    return text;
}

} // namespace Quillhaven::QuillCore::Logging
