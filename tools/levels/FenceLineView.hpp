#pragma once

#include "engine/runtime/Component.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Math.hpp"

namespace LevelTool {

/// How a kept fence line is laid out on the board, read from the fields of the skin's fence template: the two
/// posts at the perspective-corrected ends and the middle piece stretched and turned between them. The tool
/// registers it under the fence template's component type so that it can draw lines without the line drawer;
/// it never takes input.
class FenceLineView : public Engine::Component {
public:
    void Deserialize(const Engine::TemplateFields& fields) override;

    /// Lays the fence from `start` to `end` (uncorrected world positions) and hides the drawing-time markers.
    void Lay(Engine::Vector3 start, Engine::Vector3 end);

private:
    Engine::ObjectRef _finishDot;
    Engine::ObjectRef _beginElement3d;
    Engine::ObjectRef _middleElement3d;
    Engine::ObjectRef _endElement3d;
    Engine::ObjectRef _startDot;
    Engine::ObjectRef _endDot;
    Engine::ObjectRef _endHitUnitDot;
};

} // namespace LevelTool
