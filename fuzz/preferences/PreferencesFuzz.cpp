// The preferences file: the input is written as prefs.json in a scratch folder and read by a fresh store.
//
// Properties: a file that is a JSON object is kept where it is, and the store holds exactly its members
// that are whole numbers in the int range and its text members, with their values; saving those and
// reading the saved file again gives the same values. Any other file is moved aside as damaged and the
// store starts empty; that includes a JSON object nested deeper than the game reads any text.

#include "common/ConsoleRecorder.hpp"
#include "common/FuzzCheck.hpp"
#include "common/ScratchDir.hpp"
#include "engine/runtime/JsonRecord.hpp"
#include "engine/runtime/Preferences.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>

namespace {

using Value = std::optional<nlohmann::json>;

/// What the store should hold for a member: an int, a text, or nothing.
Value Kept(const nlohmann::json& value)
{
    if (value.is_string()) {
        return value;
    }
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? Value(value)
                                                                                                      : std::nullopt;
    }
    if (value.is_number_integer()) {
        std::int64_t number = value.get<std::int64_t>();
        return number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max() ? Value(value)
                                                                                                  : std::nullopt;
    }
    return std::nullopt;
}

void CheckHolds(const Engine::Preferences& prefs, const nlohmann::json& object, const std::string& when)
{
    for (const auto& [key, value] : object.items()) {
        Value kept = Kept(value);
        if (!kept) {
            FUZZ_CHECK(!prefs.HasKey(key), when + ": a member that is neither an int nor a text was kept: " + key);
        } else if (kept->is_string()) {
            FUZZ_CHECK(prefs.GetString(key, "\x01unset") == kept->get<std::string>(), when + ": text of " + key);
        } else {
            int expected = static_cast<int>(kept->get<std::int64_t>());
            FUZZ_CHECK(prefs.HasKey(key) && prefs.GetInt(key, expected ^ 1) == expected, when + ": int of " + key);
        }
    }
}

/// How many arrays and objects the deepest value of a JSON text sits in (0 for a bare value); -1 when it is
/// not JSON at all.
int NestingOf(std::string_view text)
{
    int deepest = 0;
    auto note = [&deepest](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        using Event = nlohmann::json::parse_event_t;
        if (event == Event::object_start || event == Event::array_start) {
            deepest = std::max(deepest, depth + 1);
        }
        return false;  // nothing is kept: a deep text is measured without being built
    };
    if (!nlohmann::json::accept(text)) {
        return -1;
    }
    [[maybe_unused]] const nlohmann::json skipped = nlohmann::json::parse(text, note, false);
    return deepest;
}

std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fuzz::ConsoleRecorder console;
    const std::filesystem::path folder = Fuzz::ScratchDir() / "data";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "prefs.json";
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Fuzz::WriteFile(file, text);
    console.Clear();

    Engine::Preferences prefs(file);
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object() || NestingOf(text) > Engine::Json::kMaxNesting) {
        FUZZ_CHECK(!std::filesystem::exists(file), "a damaged file was left in place");
        FUZZ_CHECK(ReadFile(folder / "prefs.json.damaged") == text, "the damaged file was not kept aside as it was");
        FUZZ_CHECK(console.Warnings() > 0, "a damaged file was not reported");
        FUZZ_CHECK(prefs.Save(), "a store over a damaged file cannot save");
        nlohmann::json saved = nlohmann::json::parse(ReadFile(file), nullptr, false);
        FUZZ_CHECK(saved == nlohmann::json::object(), "a store over a damaged file did not start empty");
        return 0;
    }
    FUZZ_CHECK(ReadFile(file) == text, "a readable file was changed by reading it");
    CheckHolds(prefs, json, "read");

    // Without the file an unchanged store writes what it holds.
    std::filesystem::remove(file);
    FUZZ_CHECK(prefs.Save(), "the values read cannot be saved");
    Engine::Preferences reread(file);
    CheckHolds(reread, json, "saved and read again");
    return 0;
}
