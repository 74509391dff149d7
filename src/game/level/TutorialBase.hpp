#pragma once

#include "engine/runtime/Component.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Math.hpp"
#include "engine/runtime/Routine.hpp"
#include "game/board/LevelsConfigs.hpp"

#include <vector>

namespace Engine::Render {
class Camera;
}
namespace Engine::UI {
class Button;
class Graphic;
class Canvas;
class RectTransform;
}

/// What the two tutorials share: highlight steps over a dimmed overlay, the "next" button that ends a step
/// early and the input blocker that covers the board while the steps run.
///
/// Template fields: "_camera" (path of the level camera), "_canvas" (path of the overlay canvas),
/// "_inputBlocker" (path), "_nextPartButton" (path of a Button).
class TutorialBase : public Engine::Component {
public:
    using Graphics = std::vector<Engine::Ref<Engine::UI::Graphic>>;

    static constexpr float DimmedAlpha = 0.6f;
    static constexpr double FadeSeconds = 1.0;
    static constexpr double StepSeconds = 5.0;

    void Deserialize(const Engine::TemplateFields& fields) override;

    /// One highlight step: `bg` fades to the dimmed alpha and `fg` in fully over a second; the step then lasts
    /// until 5 s of real time have passed or the next button is pressed (a press during the fade-in does not
    /// count), and everything fades out over a second.
    Engine::Routine TutorStep(Graphics bg, Graphics fg);

    /// Where a unit's highlight goes: the grid point two rows above it, as drawn (perspective-corrected),
    /// through the camera, as canvas units from the canvas's lower-left corner.
    Engine::Vector2 CanvasPositionOf(const UnitConfig& unit) const;
    /// Puts the first background graphic of a highlight on a unit.
    void PlaceHighlight(const Graphics& bg, const UnitConfig& unit) const;

    bool NextButtonPressed() const { return _nextButtonPressed; }

protected:
    /// Runs at the end of every step, after the fade-out.
    virtual void OnStepEnded() {}
    void ListenToNextButton();
    void StopListeningToNextButton();
    void SetInputBlocked(bool blocked);

    Engine::Ref<Engine::Render::Camera> _camera;
    Engine::Ref<Engine::UI::Canvas> _canvas;
    Engine::ObjectRef _inputBlocker;
    Engine::Ref<Engine::UI::Button> _nextPartButton;
    bool _nextButtonPressed = false;
};
