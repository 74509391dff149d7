#pragma once

#include "engine/runtime/GameObject.hpp"

#include <string>

namespace Engine {
class TemplateFields;
}
namespace Engine::UI {
class Graphic;
class RectTransform;
}

/// What the game's overlay screens share: how they open, and how they make a skin picture.
class ScreenOverlay {
public:
    static constexpr double OpenSeconds = 0.2;

    /// Reads the optional "_background" (a graphic) and "_panel" (a rectangle) fields.
    void Deserialize(const Engine::TemplateFields& fields);

    /// The background fades in to its design opacity and the panel grows to its full size, both in
    /// OpenSeconds; without them nothing moves.
    void PlayOpening();

    /// An instance of the template `name` under `parent`; an empty handle, with a console error naming the
    /// screen, when the name is empty or there is no such template.
    static Engine::ObjectRef MakePicture(const std::string& name, Engine::UI::RectTransform* parent,
                                         const char* screen);
    /// false, with a console error naming the screen and the field the template should have set, when a
    /// reference is missing.
    static bool Require(bool present, const char* screen, const char* field);

private:
    Engine::Ref<Engine::UI::Graphic> _background;
    Engine::Ref<Engine::UI::RectTransform> _panel;
    float _backgroundAlpha = -1;
};
