#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

/// The game's sound ids; the names are also the names of the looping sources' objects and the template's
/// spelling of each id.
enum class SoundType : std::int32_t {
    LobbyMusic = 0,
    GameMusic = 1,
    UIButtonClick = 2,
    UI_Window_Open = 3,
    UI_Window_Close = 4,
    GameWin = 5,
    GameLose = 6,
    GameWinUnits = 7,
    GameLoseUnits = 8,
    Game_Fence_Start = 9,
    Game_Fence_Finish = 10,
    Game_Fence_DrawProcess = 11,
    Game_Bush_Open = 12,
};

inline constexpr int SoundTypeCount = 13;

std::string_view SoundTypeName(SoundType type);
/// The id of a name as SoundTypeName spells it (exact), or none.
std::optional<SoundType> SoundTypeFromName(std::string_view name);
