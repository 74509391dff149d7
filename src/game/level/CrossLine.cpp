/*
 * Places the parts of a fence line between two points: a dot at the end, a post at each end and a
 * middle piece stretched between them. The line's own transform and the dot hold the plain points,
 * while the 3D pieces stand at perspective-corrected positions. Set StartPoint before EndPoint,
 * because it collapses the line onto the start and is the one that positions the middle piece;
 * EndPoint then only scales and turns that piece.
 */
#include "game/level/CrossLine.hpp"

#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/TemplateFields.hpp"
#include "game/board/StaticObstacleSection.hpp"
#include "game/board/Utils.hpp"

namespace {

Engine::Vector3 Corrected(Engine::Vector2 p) { return Utils::CorrectPerspectiveForObjectWorldPosition({p.x, p.y, 0}); }

// A missing key is reported and gives an empty ref, which Place and the other users here skip, so
// the line still works without that part.
Engine::ObjectRef RequiredObject(const Engine::TemplateFields& fields, const char* key)
{
    if (!fields.Has(key)) {
        fields.Report(key, "not set; the fence line needs it");
        return {};
    }
    return fields.Object(key);
}

std::string RequiredTemplate(const Engine::TemplateFields& fields, const char* key)
{
    std::string name;
    fields.Read(key, name);
    if (name.empty()) {
        fields.Report(key, "not set; the fence line needs the name of a marker template");
    } else if (!fields.GetRuntime().GetResources().LoadTemplate(name)) {
        // The name is returned even when its template fails to load; the report is the only sign
        // of it at this stage.
        fields.Report(key, "no template \"" + name + "\"");
    }
    return name;
}

void Place(const Engine::ObjectRef& object, Engine::Vector3 position)
{
    if (Engine::GameObject* o = object.Get()) {
        o->GetTransform().SetPosition(position);
    }
}

} // namespace

void CrossLine::Deserialize(const Engine::TemplateFields& fields)
{
    _finishDot = RequiredObject(fields, "_finishDot");
    _beginElement3d = RequiredObject(fields, "_beginElement3d");
    _middleElement3d = RequiredObject(fields, "_middleElement3d");
    _endElement3d = RequiredObject(fields, "_endElement3d");
    StartDotGO = RequiredObject(fields, "StartDotGO");
    EndDotGO = RequiredObject(fields, "EndDotGO");
    EndHitUnitDotGO = RequiredObject(fields, "EndHitUnitDotGO");
    MiddlePointGO = RequiredTemplate(fields, "MiddlePointGO");
    MiddlePointFinalGO = RequiredTemplate(fields, "MiddlePointFinalGO");
}

Engine::Vector2 CrossLine::StartPoint() const
{
    const Engine::Vector3 p = GetTransform().Position();
    return {p.x, p.y};
}

void CrossLine::StartPoint(Engine::Vector2 value)
{
    GetTransform().SetPosition({value.x, value.y, 0});
    _endPoint = value;
    Place(_finishDot, {value.x, value.y, 0});
    const Engine::Vector3 corrected = Corrected(value);
    Place(_beginElement3d, corrected);
    Place(_middleElement3d, corrected);
    Place(_endElement3d, corrected);
    // Zero scale keeps the middle piece from showing at its old length until EndPoint gives it a
    // new one.
    if (Engine::GameObject* middle = _middleElement3d.Get()) {
        middle->GetTransform().SetLocalScale({0, 0, 0});
    }
}

Engine::Vector2 CrossLine::EndPoint() const
{
    // The dot's current position wins, so a dot moved from elsewhere is followed; the stored value
    // serves when there is no dot.
    if (Engine::GameObject* dot = _finishDot.Get()) {
        const Engine::Vector3 p = dot->GetTransform().Position();
        return {p.x, p.y};
    }
    return _endPoint;
}

void CrossLine::EndPoint(Engine::Vector2 value)
{
    _endPoint = value;
    Place(_finishDot, {value.x, value.y, 0});
    // The end post moves first, since its position is read back below to measure the span.
    Place(_endElement3d, Corrected(value));
    Engine::GameObject* middle = _middleElement3d.Get();
    if (middle == nullptr) {
        return;
    }
    // The piece spans the posts as they stand, so a template without one of them still gets a sensible piece.
    const Engine::Vector3 from = BeginElement() != nullptr ? BeginElement()->GetTransform().Position()
                                                           : Corrected(StartPoint());
    const Engine::Vector3 to = EndElement() != nullptr ? EndElement()->GetTransform().Position() : Corrected(value);
    // The distance becomes the x scale, so posts at (0, 0) and (3, 4) give a scale of 5.
    middle->GetTransform().SetLocalScale({Engine::Vector3::Distance(from, to), 1, 1});
    middle->GetTransform().SetLocalRotationZ(RoundedAngleFromXAxis(to - from));
}

void CrossLine::HideDrawingMarkers()
{
    // Loops over pointers to the members, so the refs are not copied; a marker that is unset or
    // gone is passed over.
    for (const Engine::ObjectRef* marker : {&StartDotGO, &EndDotGO, &EndHitUnitDotGO}) {
        if (Engine::GameObject* object = marker->Get()) {
            object->SetActive(false);
        }
    }
}
