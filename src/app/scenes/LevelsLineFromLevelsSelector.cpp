#include "app/scenes/LevelsLineFromLevelsSelector.hpp"

#include "engine/runtime/TemplateFields.hpp"

#include <string>
#include <utility>

namespace {

void ShowObject(const Engine::ObjectRef& object, bool shown)
{
    if (Engine::GameObject* alive = object.Get()) {
        alive->SetActive(shown);
    }
}

} // namespace

void LevelsLineFromLevelsSelector::Deserialize(const Engine::TemplateFields& fields)
{
    const nlohmann::json& levels = fields.Json().contains("_levels") ? fields.Json()["_levels"] : nlohmann::json();
    if (!levels.is_array() || levels.size() != LevelsPerLine) {
        fields.Report("_levels", "expected a list of " + std::to_string(LevelsPerLine) + " level records");
    } else {
        for (std::size_t j = 0; j < LevelsPerLine; ++j) {
            if (!levels[j].is_object()) {
                fields.Report("_levels", "level record " + std::to_string(j) + " is not an object");
                continue;
            }
            // The records name the parts of each button by paths from this row.
            _levels[j].Deserialize(Engine::TemplateFields(levels[j], GetGameObject(), fields.TemplateName(),
                                                          "LevelsLineFromLevelsSelector _levels[" + std::to_string(j) + "]"));
        }
    }
    _nextLineFirstLevelEnabledDotsGO = fields.Object("_nextLineFirstLevelEnabledDotsGO");
    _nextLineFirstLevelDisabledDotsGO = fields.Object("_nextLineFirstLevelDisabledDotsGO");
    _nextLineChapterEnabledDotsGO = fields.Object("_nextLineChapterEnabledDotsGO");
    _nextLineChapterDisabledDotsGO = fields.Object("_nextLineChapterDisabledDotsGO");
}

void LevelsLineFromLevelsSelector::Show(const std::array<LevelInfo, LevelsPerLine>& availableLevels,
                                        bool nextLineIsChapter, bool nextAvailable, bool hasNextChapter,
                                        std::function<void(int)> OnPressPlay)
{
    const bool L = nextLineIsChapter;
    const bool A = nextAvailable;
    // After the last row of the game nothing follows, so no connector leads on.
    const bool any = !(L && !hasNextChapter);
    ShowObject(_nextLineFirstLevelEnabledDotsGO, any && !L && A);
    ShowObject(_nextLineFirstLevelDisabledDotsGO, any && !L && !A);
    ShowObject(_nextLineChapterEnabledDotsGO, any && L && A);
    ShowObject(_nextLineChapterDisabledDotsGO, any && L && !A);
    for (std::size_t j = 0; j < LevelsPerLine; ++j) {
        _levels[j].Show(availableLevels[j], OnPressPlay);
    }
}
