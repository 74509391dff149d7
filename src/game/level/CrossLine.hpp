#pragma once

#include "engine/runtime/Component.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Math.hpp"
#include "game/board/GridPoint.hpp"

#include <string>

/// One fence line, on an instance of the level skin's fence template: a post at each end and a middle piece
/// of length 1 along its own x axis, stretched and turned between them. The grid points say where the line
/// starts and ends on the board; the world points (uncorrected) say where it is drawn, the posts and the
/// middle piece at their perspective-corrected positions.
///
/// Template fields ("CrossLine"): "_finishDot", "_beginElement3d", "_middleElement3d", "_endElement3d",
/// "StartDotGO", "EndDotGO", "EndHitUnitDotGO" (paths of objects of the template), "MiddlePointGO" and
/// "MiddlePointFinalGO" (names of the marker templates shown while drawing and left on a kept line). Each
/// missing one is a console error naming the template and the field.
class CrossLine : public Engine::Component {
public:
    void Deserialize(const Engine::TemplateFields& fields) override;

    GridPoint StartGridPoint;
    /// The line's current end: where it is cut, or the finger's point; (0, 0) on a new line.
    GridPoint EndGridPoint() const { return _endGridPoint; }
    void EndGridPoint(GridPoint value) { _endGridPoint = value; }
    /// The line ends on a wall other than its start wall; only such a line is kept.
    bool HitWall = false;

    /// The line object's own position.
    Engine::Vector2 StartPoint() const;
    /// Moves the line, its visible end and its three pieces to `value`, with no middle piece yet.
    void StartPoint(Engine::Vector2 value);
    /// The visible end: the finish dot's position.
    Engine::Vector2 EndPoint() const;
    /// Moves the visible end and the end post, and stretches and turns the middle piece between the posts.
    void EndPoint(Engine::Vector2 value);

    /// Hides the start, end and blocked-end markers, as on a finished line.
    void HideDrawingMarkers();

    Engine::ObjectRef StartDotGO;
    Engine::ObjectRef EndDotGO;
    Engine::ObjectRef EndHitUnitDotGO;
    std::string MiddlePointGO;
    std::string MiddlePointFinalGO;

    Engine::GameObject* FinishDot() const { return _finishDot.Get(); }
    Engine::GameObject* BeginElement() const { return _beginElement3d.Get(); }
    Engine::GameObject* MiddleElement() const { return _middleElement3d.Get(); }
    Engine::GameObject* EndElement() const { return _endElement3d.Get(); }

private:
    Engine::ObjectRef _finishDot;
    Engine::ObjectRef _beginElement3d;
    Engine::ObjectRef _middleElement3d;
    Engine::ObjectRef _endElement3d;
    GridPoint _endGridPoint;
    Engine::Vector2 _endPoint;  // what EndPoint reads when the template has no finish dot
};
