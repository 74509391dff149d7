#pragma once

#include "engine/runtime/Math.hpp"

namespace Engine {

class GameObject;

/// Position, rotation about z (degrees, counter-clockwise) and scale of an object relative to its parent.
/// A negative x scale mirrors. World values compose the parents' transforms.
class Transform {
public:
    explicit Transform(GameObject& owner) : _owner(owner) {}

    Vector3 LocalPosition() const { return _localPosition; }
    void SetLocalPosition(Vector3 position) { _localPosition = position; }
    float LocalRotationZ() const { return _localRotationZ; }
    void SetLocalRotationZ(float degrees) { _localRotationZ = degrees; }
    Vector3 LocalScale() const { return _localScale; }
    void SetLocalScale(Vector3 scale) { _localScale = scale; }

    Vector3 Position() const;
    void SetPosition(Vector3 worldPosition);
    float RotationZ() const;
    void SetRotationZ(float worldDegrees);
    /// World rotation is the sum of the rotations up the chain; lossy scale the product of the scales.
    Vector3 LossyScale() const;

    /// Maps a point from this transform's local space to world space, and back.
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;

    /// The planar part of the local and the world transform (translation, rotation, scale).
    Affine2 LocalMatrix() const;
    Affine2 WorldMatrix() const;

    GameObject& GetGameObject() const { return _owner; }
    Transform* Parent() const;

private:
    float WorldZ(float localZ) const;

    GameObject& _owner;
    Vector3 _localPosition;
    float _localRotationZ = 0;
    Vector3 _localScale{1, 1, 1};
};

} // namespace Engine
