// The log-level table (tag -> level number, as one JSON object of UTF-8 bytes).
//
// Properties: refused data raises a serialization error and leaves the table as it was; taken data holds
// for every tag exactly the number the text gives, and the table's own data read into a fresh table gives
// the same tags in the same order with the same levels.

#include "common/FuzzCheck.hpp"
#include "core/logging/SerializableLogLevelsProvider.hpp"
#include "core/utils/SerializationException.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using Quillhaven::QuillCore::Logging::LogLevel;
using Quillhaven::QuillCore::Logging::SerializableLogLevelsProvider;
using Quillhaven::QuillCore::Utils::Bytes;
using Quillhaven::QuillCore::Utils::SerializationException;

using Table = std::vector<std::pair<std::string, std::int64_t>>;

Table TableOf(const SerializableLogLevelsProvider& provider)
{
    Table table;
    for (const std::string& tag : provider.GetTags()) {
        table.emplace_back(tag, static_cast<std::int64_t>(provider.GetLogLevel(tag)));
    }
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes bytes(data, data + size);
    SerializableLogLevelsProvider provider;
    provider.SetLogLevel("Engine", LogLevel::Warning);
    provider.SetLogLevel("QuillCoreHttp", LogLevel::Debug);
    const Table before = TableOf(provider);
    try {
        provider.SetData(bytes);
    } catch (const SerializationException&) {
        FUZZ_CHECK(TableOf(provider) == before, "refused data changed the table");
        return 0;
    }

    nlohmann::ordered_json json = nlohmann::ordered_json::parse(bytes.begin(), bytes.end(), nullptr, false);
    FUZZ_CHECK(!json.is_discarded(), "the table took data that is not JSON");
    if (json.is_object()) {
        for (const auto& [tag, level] : json.items()) {
            FUZZ_CHECK(level.is_number_integer(), "the table took a level that is not a whole number: " + tag);
            FUZZ_CHECK(provider.HasLogLevel(tag), "the table lost the tag " + tag);
            const std::int64_t held = static_cast<std::int64_t>(provider.GetLogLevel(tag));
            bool same = level.is_number_unsigned()
                            ? held >= 0 && level.get<std::uint64_t>() == static_cast<std::uint64_t>(held)
                            : level.get<std::int64_t>() == held;
            FUZZ_CHECK(same, "the level of " + tag + " is not the number given: " + level.dump());
        }
    } else {
        FUZZ_CHECK(json.is_null() && provider.GetTags().empty(), "the table took data that is not an object");
    }

    SerializableLogLevelsProvider again;
    try {
        again.SetData(provider.GetData());
    } catch (const SerializationException& error) {
        Fuzz::Fail("the table's own data is read again", error.ToString());
    }
    FUZZ_CHECK(TableOf(again) == TableOf(provider), "the table read back differs");
    return 0;
}
