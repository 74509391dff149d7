#include "app/scenes/ChapterPartFromLevelsSelector.hpp"

#include "app/scenes/LevelFromLevelsLine.hpp"
#include "app/services/LocalizationManager.hpp"
#include "engine/runtime/TemplateFields.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"
#include "game/board/ChaptersListConfig.hpp"

void ChapterPartFromLevelsSelector::Deserialize(const Engine::TemplateFields& fields)
{
    _name = fields.ComponentAt<Engine::UI::Label>("_name");
    _siluete1 = fields.ComponentAt<Engine::UI::Image>("_siluete1");
    _siluete2 = fields.ComponentAt<Engine::UI::Image>("_siluete2");
    _availableDotsGO = fields.Object("_availableDotsGO");
    _notAvailableDotsGO = fields.Object("_notAvailableDotsGO");
}

void ChapterPartFromLevelsSelector::Show(const ChapterConfig& chapterConfig, bool awailable)
{
    if (Engine::UI::Label* name = _name.Get()) {
        name->SetText(LocalizationManager::Localize(chapterConfig.NameLocale));
    }
    if (Engine::GameObject* dots = _availableDotsGO.Get()) {
        dots->SetActive(awailable);
    }
    if (Engine::GameObject* dots = _notAvailableDotsGO.Get()) {
        dots->SetActive(!awailable);
    }
    // Crossed on purpose: the configuration counts its silhouettes from the other side of the header, so
    // its second picture goes to the first image and its first to the second.
    LoadPictureInto(_siluete1, awailable ? chapterConfig.Siluete2EnabledImage : chapterConfig.Siluete2DisabledImage);
    LoadPictureInto(_siluete2, awailable ? chapterConfig.Siluete1EnabledImage : chapterConfig.Siluete1DisabledImage);
}
