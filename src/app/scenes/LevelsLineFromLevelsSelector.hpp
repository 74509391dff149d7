#pragma once

#include "app/scenes/LevelFromLevelsLine.hpp"
#include "app/scenes/LevelInfo.hpp"
#include "engine/runtime/Component.hpp"
#include "engine/runtime/GameObject.hpp"

#include <array>
#include <functional>

/// A row of four level buttons in the level selector, with the connector decorations that lead on to the
/// next row or to the next chapter's header.
///
/// Template fields ("LevelsLineFromLevelsSelector"): "_levels" (a list of exactly four records, left to
/// right, see LevelFromLevelsLine; their paths are from the row's object), "_nextLineFirstLevelEnabledDotsGO",
/// "_nextLineFirstLevelDisabledDotsGO", "_nextLineChapterEnabledDotsGO", "_nextLineChapterDisabledDotsGO".
class LevelsLineFromLevelsSelector : public Engine::Component {
public:
    using LevelInfo = ::LevelInfo;
    static constexpr std::size_t LevelsPerLine = 4;

    void Deserialize(const Engine::TemplateFields& fields) override;

    /// Fills the row: `nextLineIsChapter` (the next row belongs to another chapter), `nextAvailable` (what
    /// comes next is reached), `hasNextChapter` (this is not the last chapter) choose the one connector shown,
    /// none after the last row of the last chapter; each place shows its record.
    void Show(const std::array<LevelInfo, LevelsPerLine>& availableLevels, bool nextLineIsChapter, bool nextAvailable,
              bool hasNextChapter, std::function<void(int)> OnPressPlay);

    std::array<LevelFromLevelsLine, LevelsPerLine> _levels;
    Engine::ObjectRef _nextLineFirstLevelEnabledDotsGO;
    Engine::ObjectRef _nextLineFirstLevelDisabledDotsGO;
    Engine::ObjectRef _nextLineChapterEnabledDotsGO;
    Engine::ObjectRef _nextLineChapterDisabledDotsGO;
};
