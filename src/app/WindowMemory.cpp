/*
 * Reads and stores the desktop window's place, size and fullscreen state as whole-number
 * preferences. ReadWindowMemory checks size, position and fullscreen separately, so damage to one
 * leaves the others in use; ReadPair does the checking for the two pairs, and Shown words the
 * stored values for its warnings. StoreWindowMemory writes the same keys without any range check,
 * which is left to the next read.
 */
#include "app/WindowMemory.hpp"

#include "engine/runtime/Console.hpp"
#include "engine/runtime/Preferences.hpp"

#include <string>
#include <variant>

namespace {

constexpr const char* kX = "WindowX";
constexpr const char* kY = "WindowY";
constexpr const char* kWidth = "WindowWidth";
constexpr const char* kHeight = "WindowHeight";
constexpr const char* kFullscreen = "WindowFullscreen";

// Desktops of several large monitors reach a few ten thousand pixels; anything beyond is damage.
constexpr int kMaxCoordinate = 65536;
constexpr int kMaxSide = 16384;

// Texts are shown in quotes, so a warning tells the text "800", which is refused, from the number
// 800.
std::string Shown(const Engine::Preferences& prefs, const char* key)
{
    auto it = prefs.Entries().find(key);
    if (it == prefs.Entries().end()) {
        return "missing";
    }
    if (const int* number = std::get_if<int>(&it->second)) {
        return std::to_string(*number);
    }
    return "\"" + std::get<std::string>(it->second) + "\"";
}

/// Both values of a pair, each a whole number in [low, high]; nullopt (with a warning) when the pair is
/// there but unusable, and quietly when neither is stored.
std::optional<std::pair<int, int>> ReadPair(const Engine::Preferences& prefs, const char* first, const char* second,
                                            int low, int high, const char* what, const char* fallback)
{
    if (!prefs.HasKey(first) && !prefs.HasKey(second)) {
        return std::nullopt;
    }
    // A missing key, a text and a number out of range all count as no value; both limits are
    // themselves allowed.
    auto number = [&](const char* key) -> std::optional<int> {
        auto it = prefs.Entries().find(key);
        const int* value = it != prefs.Entries().end() ? std::get_if<int>(&it->second) : nullptr;
        if (value == nullptr || *value < low || *value > high) {
            return std::nullopt;
        }
        return *value;
    };
    std::optional<int> a = number(first);
    std::optional<int> b = number(second);
    // One bad half discards both: a width of 1280 with a height of 0 gives a warning that names
    // the two values, and the width is not used either.
    if (!a || !b) {
        Engine::Console::LogWarning(std::string("Window: the stored ") + what + " (" + first + " " +
                                    Shown(prefs, first) + ", " + second + " " + Shown(prefs, second) +
                                    ") is not usable; " + fallback);
        return std::nullopt;
    }
    return std::pair{*a, *b};
}

} // namespace

WindowMemory ReadWindowMemory(const Engine::Preferences& prefs)
{
    WindowMemory memory;
    if (auto size = ReadPair(prefs, kWidth, kHeight, 1, kMaxSide, "window size", "the default size is used")) {
        memory.width = size->first;
        memory.height = size->second;
    }
    // Negative coordinates are valid, since a monitor left of or above the main one can have them.
    if (auto place = ReadPair(prefs, kX, kY, -kMaxCoordinate, kMaxCoordinate, "window position",
                              "the window is centred")) {
        memory.position = Engine::Render::ScreenPosition{place->first, place->second};
    }
    if (prefs.HasKey(kFullscreen)) {
        auto it = prefs.Entries().find(kFullscreen);
        const int* value = std::get_if<int>(&it->second);
        // Anything but 0 or 1 leaves fullscreen at its default, false.
        if (value != nullptr && (*value == 0 || *value == 1)) {
            memory.fullscreen = *value == 1;
        } else {
            Engine::Console::LogWarning(std::string("Window: the stored ") + kFullscreen + " " +
                                        Shown(prefs, kFullscreen) + " is neither 0 nor 1; the game starts in a window");
        }
    }
    return memory;
}

// The normal rectangle is stored even while fullscreen, so the windowed place and size are not
// lost when the game is closed in that state.
void StoreWindowMemory(Engine::Preferences& prefs, const Engine::Render::ScreenRect& normal, bool fullscreen)
{
    prefs.SetInt(kX, normal.x);
    prefs.SetInt(kY, normal.y);
    prefs.SetInt(kWidth, normal.width);
    prefs.SetInt(kHeight, normal.height);
    prefs.SetInt(kFullscreen, fullscreen ? 1 : 0);
}
