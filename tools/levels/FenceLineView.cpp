/*
 * Deserialize takes references to the parts of a fence from the template's fields, and Lay then
 * places those parts for a given pair of ends. Lay skips parts whose reference yields no object,
 * so a template may leave some out.
 */
#include "levels/FenceLineView.hpp"

#include "engine/runtime/TemplateFields.hpp"
#include "game/board/StaticObstacleSection.hpp"
#include "game/board/Utils.hpp"

namespace LevelTool {

// The keys have to match the template's spelling exactly; the three markers are stored without the
// leading underscore.
void FenceLineView::Deserialize(const Engine::TemplateFields& fields)
{
    _finishDot = fields.Object("_finishDot");
    _beginElement3d = fields.Object("_beginElement3d");
    _middleElement3d = fields.Object("_middleElement3d");
    _endElement3d = fields.Object("_endElement3d");
    _startDot = fields.Object("StartDotGO");
    _endDot = fields.Object("EndDotGO");
    _endHitUnitDot = fields.Object("EndHitUnitDotGO");
}

// The object itself and the finish dot take the uncorrected positions; the posts and the middle
// piece use the corrected ones.
void FenceLineView::Lay(Engine::Vector3 start, Engine::Vector3 end)
{
    GetTransform().SetPosition(start);
    const Engine::Vector3 a = Utils::CorrectPerspectiveForObjectWorldPosition(start);
    const Engine::Vector3 b = Utils::CorrectPerspectiveForObjectWorldPosition(end);
    if (Engine::GameObject* dot = _finishDot.Get()) {
        dot->GetTransform().SetPosition(end);
    }
    if (Engine::GameObject* begin = _beginElement3d.Get()) {
        begin->GetTransform().SetPosition(a);
    }
    if (Engine::GameObject* finish = _endElement3d.Get()) {
        finish->GetTransform().SetPosition(b);
    }
    if (Engine::GameObject* middle = _middleElement3d.Get()) {
        middle->GetTransform().SetPosition(a);
        // The length goes into the x scale, so the piece must be one unit long along x: corrected
        // ends (0,0) and (3,4) give a scale of 5.
        middle->GetTransform().SetLocalScale({Engine::Vector3::Distance(a, b), 1, 1});
        middle->GetTransform().SetLocalRotationZ(RoundedAngleFromXAxis(b - a));
    }
    for (Engine::ObjectRef* marker : {&_startDot, &_endDot, &_endHitUnitDot}) {
        if (Engine::GameObject* object = marker->Get()) {
            object->SetActive(false);
        }
    }
}

} // namespace LevelTool
