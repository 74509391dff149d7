/*
 * Checks the start-up choices of scene and level and turns them into a scene value and stored
 * preferences. Both functions report a refusal as text for the caller to show: StartScene through
 * its error parameter, ApplyLevelOption through its return value.
 */
#include "app/StartOptions.hpp"

#include "engine/runtime/JsonRecord.hpp"
#include "engine/runtime/Runtime.hpp"
#include "game/board/ChaptersListConfig.hpp"

#include <fmt/format.h>

namespace {

constexpr const char* kCurLevelIdxKey = "CurLevelIdx";
constexpr const char* kLevelIdxToPlayKey = "LevelIdxToPlay";

/// The number of levels in the chapter list, or none when the list cannot be read.
std::optional<int> ConfiguredLevelCount(Engine::Runtime& runtime)
{
    std::optional<std::string> text = runtime.GetResources().LoadText("ChaptersListConfig");
    if (!text) {
        return std::nullopt;
    }
    try {
        // The count runs over all chapters: chapters of 10, 12 and 8 levels give 30.
        auto chapters = Engine::Json::ParseRecord<ChaptersListConfig>(*text, "ChaptersListConfig");
        std::size_t count = 0;
        for (const ChapterConfig& chapter : chapters.ChapterConfigs) {
            count += chapter.LevelsIds.size();
        }
        return static_cast<int>(count);
    } catch (const Engine::Json::JsonError&) {
        return std::nullopt;
    }
}

} // namespace

// The error text is written only for an unknown name; otherwise the caller's string is left as it
// was.
std::optional<ScenesEnum> StartScene(const std::optional<std::string>& sceneName, std::string& error)
{
    if (!sceneName) {
        return ScenesEnum::PreloadScene;
    }
    if (auto scene = SceneFromName(*sceneName)) {
        return scene;
    }
    error = fmt::format("--scene: there is no scene \"{}\" (the scenes are {}, {} and {})", *sceneName,
                        SceneName(ScenesEnum::PreloadScene), SceneName(ScenesEnum::LobbyScene),
                        SceneName(ScenesEnum::GameLevel));
    return std::nullopt;
}

std::string ApplyLevelOption(Engine::Runtime& runtime, int level)
{
    if (level < 1) {
        return fmt::format("--level {}: levels are numbered from 1", level);
    }
    // An unreadable list gives no count and skips this check. With 30 levels, 31 is refused and 30
    // is stored as index 29.
    if (auto count = ConfiguredLevelCount(runtime); count && level > *count) {
        return fmt::format("--level {}: the game has {} levels", level, *count);
    }
    int index = level - 1;
    Engine::Preferences& prefs = runtime.Prefs();
    prefs.SetInt(kLevelIdxToPlayKey, index);
    // A first run has no furthest level stored yet; it is written too, so the two values agree on disk.
    if (!prefs.HasKey(kCurLevelIdxKey) || prefs.GetInt(kCurLevelIdxKey, 0) < index) {
        prefs.SetInt(kCurLevelIdxKey, index);
    }
    // When saving fails, the new values still stand in the preferences in memory.
    if (!prefs.Save()) {
        return fmt::format("--level {}: the preferences cannot be written to {}", level, prefs.File().string());
    }
    return {};
}
