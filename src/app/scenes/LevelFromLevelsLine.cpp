#include "app/scenes/LevelFromLevelsLine.hpp"

#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/TemplateFields.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"

#include <utility>

namespace {

void ShowObject(const Engine::ObjectRef& object, bool shown)
{
    if (Engine::GameObject* alive = object.Get()) {
        alive->SetActive(shown);
    }
}

} // namespace

void LoadPictureInto(const Engine::Ref<Engine::UI::Image>& image, const std::string& name)
{
    Engine::UI::Image* alive = image.Get();
    if (alive == nullptr) {
        return;
    }
    alive->GetGameObject().SetActive(false);
    if (name.empty()) {
        return;
    }
    // The handle, not the image: a row destroyed before the picture comes is never touched.
    alive->GetRuntime().GetResources().LoadPictureAsync(name, image, [image](const Engine::PictureLoad& load) {
        Engine::UI::Image* target = image.Get();
        if (target == nullptr || !load.Found()) {
            return;
        }
        target->SetPicture(load.name);
        target->SetNativeSize();
        target->GetGameObject().SetActive(true);
    });
}

void LevelFromLevelsLine::Deserialize(const Engine::TemplateFields& fields)
{
    _playButton = fields.ComponentAt<Engine::UI::Button>("_playButton");
    _levelName = fields.ComponentAt<Engine::UI::Label>("_levelName");
    _mainImage = fields.ComponentAt<Engine::UI::Image>("_mainImage");
    _passedCheckGO = fields.Object("_passedCheckGO");
    _availableDotsGO = fields.Object("_availableDotsGO");
    _notAvailableDotsGO = fields.Object("_notAvailableDotsGO");
    for (const char* key : {"_playButton", "_levelName", "_mainImage", "_passedCheckGO", "_availableDotsGO",
                            "_notAvailableDotsGO"}) {
        if (!fields.Object(key)) {
            fields.Report(key, "a level button needs this object");
        }
    }
}

void LevelFromLevelsLine::Show(const LevelInfo& levelInfo, std::function<void(int)> onPressLevel)
{
    _info = levelInfo;
    if (Engine::UI::Label* name = _levelName.Get()) {
        name->SetText(levelInfo.Name);
    }
    _click.Reset();
    if (Engine::UI::Button* button = _playButton.Get()) {
        const bool reacts = levelInfo.Availabled || levelInfo.Passed;
        if (reacts && onPressLevel) {
            _click = button->OnClick([onPressLevel = std::move(onPressLevel), idx = levelInfo.Idx] { onPressLevel(idx); });
        }
        // A button that does nothing shows no pressed look either; the template keeps its picture's colours.
        button->SetInteractable(reacts);
        if (!levelInfo.IsFiller()) {
            button->GetGameObject().SetName("Level" + levelInfo.Name);
        }
    }
    ShowObject(_passedCheckGO, levelInfo.Passed);
    ShowObject(_availableDotsGO, levelInfo.Availabled);
    ShowObject(_notAvailableDotsGO, !levelInfo.Availabled);
    LoadPictureInto(_mainImage, levelInfo.MainSpriteName);
}
