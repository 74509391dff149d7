/*
 * Poses one wall section between two world points: the whole section is turned towards the end,
 * then its pieces are placed and the middle one is stretched across the gap. A missing piece is
 * skipped.
 */
#include "game/board/StaticObstacleSection.hpp"

#include "engine/runtime/TemplateFields.hpp"

#include <cmath>

float RoundedAngleFromXAxis(Engine::Vector3 direction)
{
    // With signed zeros atan2 can return 180 degrees for a direction of no length, so that case is
    // fixed at 0.
    if (direction.x == 0 && direction.y == 0) {
        return 0;
    }
    // A direction of (2, 1) gives 26.57 degrees, rounded to 27.
    return std::nearbyint(std::atan2(direction.y, direction.x) * Engine::Rad2Deg);
}

void StaticObstacleSection::Deserialize(const Engine::TemplateFields& fields)
{
    _beginElement3d = fields.Object("_beginElement3d");
    _middleElement3d = fields.Object("_middleElement3d");
    _endElement3d = fields.Object("_endElement3d");
}

void StaticObstacleSection::Setup(Engine::Vector3 start, Engine::Vector3 end, bool isFinish)
{
    // Turned before the pieces are placed, since turning it afterwards would swing them off their
    // world positions.
    GetTransform().SetLocalRotationZ(RoundedAngleFromXAxis(end - start));
    Engine::GameObject* begin = _beginElement3d.Get();
    Engine::GameObject* middle = _middleElement3d.Get();
    Engine::GameObject* finish = _endElement3d.Get();
    if (begin != nullptr) {
        begin->GetTransform().SetPosition(start);
    }
    if (middle != nullptr) {
        middle->GetTransform().SetPosition(start);
    }
    if (finish != nullptr) {
        finish->GetTransform().SetPosition(end);
        finish->SetActive(isFinish);
    }
    if (middle != nullptr) {
        const Engine::Vector3 from = begin != nullptr ? begin->GetTransform().Position() : start;
        const Engine::Vector3 to = finish != nullptr ? finish->GetTransform().Position() : end;
        middle->GetTransform().SetLocalScale({Engine::Vector3::Distance(from, to), 1, 1});
    }
}
