/*
 * Supplies what a tutorial is put together from: a timed highlight step, the placing of a
 * highlight on a unit, the next button and the input blocker. TutorStep fades its graphics in,
 * waits for a deadline or for `_nextButtonPressed`, and fades them out. The button's listener sets
 * that flag, so a press shortens a step only after ListenToNextButton has run. Unset scene
 * references are skipped without an error.
 */
#include "game/level/TutorialBase.hpp"

#include "engine/render/Camera.hpp"
#include "engine/render/RenderTweens.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/TemplateFields.hpp"
#include "engine/runtime/Tween.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectTransform.hpp"
#include "game/board/Utils.hpp"

namespace {

/// Fades every graphic but the first to `alpha` and the first to `firstAlpha`; returns the first one's tween.
Engine::TweenHandle FadeAll(const TutorialBase::Graphics& bg, float bgAlpha, const TutorialBase::Graphics& fg,
                            float fgAlpha, double seconds)
{
    // Starts at 1 because the first background graphic is faded last and its tween stands for the
    // whole group; all the fades run side by side over the same time.
    for (std::size_t i = 1; i < bg.size(); ++i) {
        if (Engine::UI::Graphic* graphic = bg[i].Get()) {
            Engine::Render::TweenAlpha(*graphic, bgAlpha, seconds);
        }
    }
    for (const auto& ref : fg) {
        if (Engine::UI::Graphic* graphic = ref.Get()) {
            Engine::Render::TweenAlpha(*graphic, fgAlpha, seconds);
        }
    }
    Engine::UI::Graphic* first = bg.empty() ? nullptr : bg.front().Get();
    // Null when there is no first background graphic; TutorStep then goes on without waiting for
    // the other fades.
    return first != nullptr ? Engine::Render::TweenAlpha(*first, bgAlpha, seconds) : nullptr;
}

} // namespace

void TutorialBase::Deserialize(const Engine::TemplateFields& fields)
{
    _camera = fields.ComponentAt<Engine::Render::Camera>("_camera");
    _canvas = fields.ComponentAt<Engine::UI::Canvas>("_canvas");
    _inputBlocker = fields.Object("_inputBlocker");
    _nextPartButton = fields.ComponentAt<Engine::UI::Button>("_nextPartButton");
}

// The lists are taken by value so that the coroutine's frame owns copies that stay valid across
// its yields.
Engine::Routine TutorialBase::TutorStep(Graphics bg, Graphics fg)
{
    if (Engine::TweenHandle fadeIn = FadeAll(bg, DimmedAlpha, fg, 1, FadeSeconds)) {
        co_yield fadeIn;
    }
    // Reset after the fade-in, so a press during an earlier step or during this fade does not skip
    // the wait.
    _nextButtonPressed = false;
    // The step's length is real time: a slowed or paused game must not keep the player waiting longer.
    const double deadline = GetRuntime().GetTime().realtimeSinceStartup + StepSeconds;
    while (GetRuntime().GetTime().realtimeSinceStartup < deadline && !_nextButtonPressed) {
        co_yield nullptr;
    }
    if (Engine::TweenHandle fadeOut = FadeAll(bg, 0, fg, 0, FadeSeconds)) {
        co_yield fadeOut;
    }
    OnStepEnded();
}

// Aims two grid rows further along Y than the unit's own point: a unit at (10, 20) is highlighted
// at (10, 22).
Engine::Vector2 TutorialBase::CanvasPositionOf(const UnitConfig& unit) const
{
    // Units are drawn at their perspective-corrected positions, so the highlight is too: without the
    // correction it would sit rows below a unit in the upper half of the board.
    const Engine::Vector3 world =
        Utils::CorrectPerspectiveForObjectWorldPosition(Utils::ConvertGridPositionToWorldPosition(unit.X, unit.Y + 2));
    const Engine::Render::Camera* camera = _camera.Get();
    const Engine::UI::Canvas* canvas = _canvas.Get();
    if (camera == nullptr || canvas == nullptr) {
        return {0, 0};
    }
    const Engine::Render::ScreenPoint screen = camera->WorldToScreenPoint(world);
    const Engine::ScreenInfo& info = GetRuntime().GetDevice().Screen();
    const Engine::Vector2 size = canvas->Size();
    // A screen size of 0 is replaced by 1 to avoid dividing by zero below.
    const float width = info.width > 0 ? static_cast<float>(info.width) : 1;
    const float height = info.height > 0 ? static_cast<float>(info.height) : 1;
    // Scales pixels to canvas units: x = 200 on a screen 1000 wide with a canvas 500 wide gives
    // 100.
    return {screen.x * size.x / width, screen.y * size.y / height};
}

void TutorialBase::PlaceHighlight(const Graphics& bg, const UnitConfig& unit) const
{
    if (Engine::UI::Graphic* first = bg.empty() ? nullptr : bg.front().Get()) {
        first->Rect().SetAnchoredPosition(CanvasPositionOf(unit));
    }
}

void TutorialBase::ListenToNextButton()
{
    if (Engine::UI::Button* button = _nextPartButton.Get()) {
        button->AddListener([this] { _nextButtonPressed = true; });
    }
}

void TutorialBase::StopListeningToNextButton()
{
    if (Engine::UI::Button* button = _nextPartButton.Get()) {
        // Clears every listener on the button, including any that other code has added.
        button->RemoveAllListeners();
    }
}

void TutorialBase::SetInputBlocked(bool blocked)
{
    if (Engine::GameObject* blocker = _inputBlocker.Get()) {
        blocker->SetActive(blocked);
    }
}
