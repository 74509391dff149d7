#pragma once

#include "app/scenes/LevelInfo.hpp"
#include "engine/runtime/Event.hpp"
#include "engine/runtime/GameObject.hpp"

#include <functional>

namespace Engine {
class TemplateFields;
}
namespace Engine::UI {
class Button;
class Image;
class Label;
}

/// The parts of one level button inside a row of the level selector (references set in the row's
/// template) and what a press on it does.
///
/// Fields of its record in the row's "_levels" list, paths from the row's object: "_playButton" (button),
/// "_levelName" (label), "_mainImage" (image), "_passedCheckGO", "_availableDotsGO", "_notAvailableDotsGO".
class LevelFromLevelsLine {
public:
    void Deserialize(const Engine::TemplateFields& fields);

    /// Shows the level's number, check and dots, loads its picture without waiting, and, for a passed or
    /// current level, makes a click call `onPressLevel` with its index. Other buttons do not react. The
    /// button of a level is named "Level" + its number, so that its path stays the same whatever the row.
    void Show(const LevelInfo& levelInfo, std::function<void(int)> onPressLevel);
    /// The record last shown.
    const LevelInfo& Info() const { return _info; }

    Engine::Ref<Engine::UI::Button> _playButton;
    Engine::Ref<Engine::UI::Label> _levelName;
    Engine::Ref<Engine::UI::Image> _mainImage;
    Engine::ObjectRef _passedCheckGO;
    Engine::ObjectRef _availableDotsGO;
    Engine::ObjectRef _notAvailableDotsGO;

private:
    LevelInfo _info;
    Engine::Subscription _click;
};

/// Hides `image` and loads the picture `name` for it at the start of the next frame; when the picture is
/// found and the image still lives, the image shows it at its native size. An empty name or a missing
/// picture leaves the image hidden.
void LoadPictureInto(const Engine::Ref<Engine::UI::Image>& image, const std::string& name);
