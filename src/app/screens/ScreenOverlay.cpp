/*
 * Plays the opening motion shared by the overlay screens and gives them helpers that report
 * template mistakes on the console. A screen passes its template fields to Deserialize once, then
 * calls PlayOpening each time it is shown. Each half of the motion depends only on its own
 * reference, so a template may set just one of them. The static helpers use no overlay state.
 */
#include "app/screens/ScreenOverlay.hpp"

#include "engine/render/RenderTweens.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/TemplateFields.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectTransform.hpp"

namespace {
// Starting a little smaller reads as the panel arriving; much smaller would look like a zoom.
constexpr float kPanelStartScale = 0.9f;
}

void ScreenOverlay::Deserialize(const Engine::TemplateFields& fields)
{
    if (fields.Has("_background")) {
        _background = fields.ComponentAt<Engine::UI::Graphic>("_background");
    }
    if (fields.Has("_panel")) {
        _panel = fields.ComponentAt<Engine::UI::RectTransform>("_panel");
    }
}

void ScreenOverlay::PlayOpening()
{
    if (Engine::UI::Graphic* background = _background.Get()) {
        // The design opacity is read on the first opening: a later one may find the fade half done.
        if (_backgroundAlpha < 0) {
            // The initial -1 means "not read yet", as a real opacity is never negative.
            _backgroundAlpha = background->Alpha();
        }
        background->SetAlpha(0);
        Engine::Render::TweenAlpha(*background, _backgroundAlpha, OpenSeconds);
    }
    if (Engine::UI::RectTransform* panel = _panel.Get()) {
        Engine::Transform& transform = panel->GetTransform();
        transform.SetLocalScale({kPanelStartScale, kPanelStartScale, 1});
        // OutBack overshoots its target, so the panel grows slightly past full size before it
        // settles at 1.
        Engine::Render::TweenLocalScale(transform, {1, 1, 1}, OpenSeconds)->SetEase(Engine::Ease::OutBack);
    }
}

Engine::ObjectRef ScreenOverlay::MakePicture(const std::string& name, Engine::UI::RectTransform* parent,
                                             const char* screen)
{
    if (name.empty()) {
        Engine::Console::LogError(std::string(screen) + ": no skin picture was named");
        return {};
    }
    // A missing parent gives the empty handle without a message, unlike the two failures that are
    // logged here.
    if (parent == nullptr) {
        return {};
    }
    Engine::ObjectRef picture = parent->GetRuntime().Instantiate(name, &parent->GetGameObject());
    if (!picture) {
        Engine::Console::LogError(std::string(screen) + ": the skin picture \"" + name + "\" could not be made");
    }
    return picture;
}

bool ScreenOverlay::Require(bool present, const char* screen, const char* field)
{
    if (!present) {
        Engine::Console::LogError(std::string(screen) + ": the screen's template sets no " + field);
    }
    return present;
}
