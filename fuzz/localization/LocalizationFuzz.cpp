// Language files, read by the localization manager of a runtime over a scratch asset root: a good English
// file, and the input as the language "Fuzz".
//
// Properties: a file that is taken sets the language and every text it gives (the last one for a repeated
// key), while keys it lacks keep their English text; a file that is refused leaves the manager on English
// with a console error and none of its texts, never a part of them.

#include "app/services/LocalizationManager.hpp"
#include "common/ConsoleRecorder.hpp"
#include "common/FuzzCheck.hpp"
#include "common/ScratchDir.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

const std::map<std::string, std::string> kEnglish = {{"StartMenuItem", "Start game"}, {"tip", "Draw a fence"}};

struct World {
    World()
    {
        std::filesystem::path folder = Fuzz::ScratchDir() / "assets" / "localization";
        std::filesystem::create_directories(folder);
        nlohmann::json english = {{"Data", nlohmann::json::array()}};
        for (const auto& [key, value] : kEnglish) {
            english["Data"].push_back({{"Key", key}, {"Value", value}});
        }
        Fuzz::WriteFile(folder / "English.json", english.dump());
        Fuzz::WriteFile(folder / "Fuzz.json", "{}");
        fuzzFile = folder / "Fuzz.json";
        // The language preference is saved with every load: the data dir sits in the scratch folder, which
        // scripts/fuzz keeps in memory.
        runtime = std::make_unique<Engine::Runtime>(Engine::RuntimeSettings{
            .assetRoots = {Fuzz::ScratchDir() / "assets"}, .dataDir = Fuzz::ScratchDir() / "localization-data"});
    }

    Fuzz::ConsoleRecorder console;
    std::filesystem::path fuzzFile;
    std::unique_ptr<Engine::Runtime> runtime;
};

World& TheWorld()
{
    static World world;
    return world;
}

/// The texts the file gives by key (the last of a repeated key), as a plain JSON reading sees them. In a
/// file that was taken, a key or value that is absent or null is an empty text; in any other file only
/// entries whose key and value are both texts count.
std::map<std::string, std::string> TextsOf(std::string_view text, bool taken)
{
    std::map<std::string, std::string> texts;
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("Data") || !json["Data"].is_array()) {
        return texts;
    }
    auto textOf = [taken](const nlohmann::json& entry, const char* name) -> std::optional<std::string> {
        auto it = entry.find(name);
        if (it != entry.end() && it->is_string()) {
            return it->get<std::string>();
        }
        if (taken && (it == entry.end() || it->is_null())) {
            return std::string();
        }
        return std::nullopt;
    };
    for (const auto& entry : json["Data"]) {
        if (!entry.is_object()) {
            continue;
        }
        auto key = textOf(entry, "Key");
        auto value = textOf(entry, "Value");
        if (key && value) {
            texts[*key] = *value;
        }
    }
    return texts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    World& world = TheWorld();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Fuzz::WriteFile(world.fuzzFile, text);
    world.console.Clear();

    Engine::Runtime& runtime = *world.runtime;
    runtime.Prefs().SetString(LocalizationManager::LocalizationKey, "English");
    Engine::ObjectRef object = runtime.CreateObject("LocalizationManager");
    auto& manager = object->AddComponent<LocalizationManager>();
    manager.Init();
    FUZZ_CHECK(manager.CurrentLanguage() == "English", "the start language is not the stored one");
    world.console.Clear();

    LocalizationManager::SetLocalization("Fuzz");
    bool taken = manager.CurrentLanguage() == "Fuzz";
    std::map<std::string, std::string> given = TextsOf(text, taken);
    if (taken) {
        for (const auto& [key, value] : given) {
            FUZZ_CHECK(LocalizationManager::Localize(key) == value, "a text of the file is not the one shown: " + key);
        }
        for (const auto& [key, value] : kEnglish) {
            if (given.count(key) == 0) {
                FUZZ_CHECK(LocalizationManager::Localize(key) == value, "an English text was lost: " + key);
            }
        }
    } else {
        FUZZ_CHECK(manager.CurrentLanguage() == "English", "a refused file did not fall back to English");
        FUZZ_CHECK(!world.console.Errors().empty(), "a refused language file was not reported");
        for (const auto& [key, value] : given) {
            if (kEnglish.count(key) == 0) {
                FUZZ_CHECK(!manager.HasKey(key), "a refused file left a text behind: " + key);
            }
        }
        for (const auto& [key, value] : kEnglish) {
            FUZZ_CHECK(LocalizationManager::Localize(key) == value, "a refused file changed an English text: " + key);
        }
    }
    FUZZ_CHECK(runtime.Prefs().GetString(LocalizationManager::LocalizationKey) == manager.CurrentLanguage(),
               "the stored language is not the one shown");

    runtime.Destroy(*object);
    runtime.Step(1.0 / 60.0);
    FUZZ_CHECK(LocalizationManager::Instance() == nullptr, "a destroyed manager is still the instance");
    return 0;
}
