/*
 * Converts sound ids to their names and back through one table, in which an id's number is its
 * position.
 */
#include "app/services/SoundType.hpp"

#include <array>

namespace {

// The order must follow the enum: UIButtonClick is 2 and so stands third. A missing name would
// still compile and leave an empty last entry.
constexpr std::array<std::string_view, SoundTypeCount> kNames = {
    "LobbyMusic",      "GameMusic",        "UIButtonClick",     "UI_Window_Open",
    "UI_Window_Close", "GameWin",          "GameLose",          "GameWinUnits",
    "GameLoseUnits",   "Game_Fence_Start", "Game_Fence_Finish", "Game_Fence_DrawProcess",
    "Game_Bush_Open",
};

} // namespace

std::string_view SoundTypeName(SoundType type)
{
    // A negative id becomes a huge index here, so the single upper-bound test also catches it.
    auto index = static_cast<std::size_t>(type);
    return index < kNames.size() ? kNames[index] : std::string_view("Unknown");
}

std::optional<SoundType> SoundTypeFromName(std::string_view name)
{
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) {
            return static_cast<SoundType>(i);
        }
    }
    return std::nullopt;
}
