#pragma once

#include "engine/runtime/Component.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Math.hpp"

/// One piece of a wall: a start piece, a middle piece stretched along its x axis, and an end cap.
///
/// Template fields: "_beginElement3d", "_middleElement3d", "_endElement3d" (paths of the three sub-objects).
class StaticObstacleSection : public Engine::Component {
public:
    void Deserialize(const Engine::TemplateFields& fields) override;

    /// Lays the section from `start` to `end` (world positions); only the last section of a wall shows its
    /// end cap.
    void Setup(Engine::Vector3 start, Engine::Vector3 end, bool isFinish);

    Engine::GameObject* BeginElement() const { return _beginElement3d.Get(); }
    Engine::GameObject* MiddleElement() const { return _middleElement3d.Get(); }
    Engine::GameObject* EndElement() const { return _endElement3d.Get(); }

private:
    Engine::ObjectRef _beginElement3d;
    Engine::ObjectRef _middleElement3d;
    Engine::ObjectRef _endElement3d;
};

/// Signed angle in whole degrees (halves to even) from the +x axis to `direction`, counter-clockwise
/// positive, in -180..180.
float RoundedAngleFromXAxis(Engine::Vector3 direction);
