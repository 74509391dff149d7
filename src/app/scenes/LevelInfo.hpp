#pragma once

#include <cstdint>
#include <string>

/// One place of a row in the level selector, as the row shows it (copied by value). A place without a
/// level (a chapter's level count that is not a multiple of four) holds a filler: empty id and name, index
/// 0, neither flag, and the chapter's closed picture.
struct LevelInfo {
    std::string Id;
    std::int32_t Idx = 0;
    /// The number shown: Idx + 1 as decimal text.
    std::string Name;
    /// The level to play next (the furthest one reached).
    bool Availabled = false;
    bool Passed = false;
    /// Resource name of the button's picture.
    std::string MainSpriteName;

    bool IsFiller() const { return Id.empty(); }
};
