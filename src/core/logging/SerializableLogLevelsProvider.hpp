#pragma once

#include "core/logging/ILogLevelsProvider.hpp"
#include "core/utils/JsonLibrarySerializer.hpp"
#include "core/utils/TextEncoding.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace Quillhaven::QuillCore::Logging {

/// A per-tag level table that saves and loads itself as one JSON object of tag -> level number
/// (indented, UTF-8), e.g. {"QuillCoreHttp": 1, "Engine": 3}. Tags keep the order they were first set in.
class SerializableLogLevelsProvider : public ILogLevelsProvider {
public:
    SerializableLogLevelsProvider();

    /// Info for a tag without a stored level.
    LogLevel GetLogLevel(std::string_view tag) const override;
    bool HasLogLevel(std::string_view tag) const override;
    void SetLogLevel(std::string_view tag, LogLevel level);
    std::vector<std::string> GetTags() const;

    /// Failure: SerializationException "Serialization failed".
    Utils::Bytes GetData() const;
    /// Replaces the table (a JSON null empties it). Failure: SerializationException "Deserialization
    /// failed", the table unchanged.
    void SetData(const Utils::Bytes& data);

    /// "TAG: {tag right-aligned in 30}, LEVEL: {level name right-aligned in 10}\n" per entry.
    std::string ToString() const;

private:
    using Table = nlohmann::ordered_map<std::string, LogLevel>;
    Table _levels;
    Utils::JsonLibrarySerializer _serializer;
};

} // namespace Quillhaven::QuillCore::Logging
