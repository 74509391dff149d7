/*
 * Derives world values by recursing up the owner's parents until there is none, where local and
 * world are equal. Nothing is cached, so a change to a parent shows in the next read and the cost
 * grows with depth. x and y go through planar matrices, while z is scaled and offset separately.
 * The world setters convert to a local value against the parent as it is at the call.
 */
#include "engine/runtime/Transform.hpp"

#include "engine/runtime/GameObject.hpp"

namespace Engine {

Transform* Transform::Parent() const
{
    GameObject* parent = _owner.Parent();
    return parent != nullptr ? &parent->GetTransform() : nullptr;
}

Affine2 Transform::LocalMatrix() const
{
    return Affine2::FromTRS(_localPosition.x, _localPosition.y, _localRotationZ, _localScale.x, _localScale.y);
}

Affine2 Transform::WorldMatrix() const
{
    Affine2 local = LocalMatrix();
    const Transform* parent = Parent();
    // The order matters: the local matrix applies to a point first, then the parent's.
    return parent != nullptr ? parent->WorldMatrix() * local : local;
}

Vector3 Transform::TransformPoint(Vector3 local) const
{
    Vector2 planar = WorldMatrix().Apply({local.x, local.y});
    return {planar.x, planar.y, WorldZ(local.z)};
}

float Transform::WorldZ(float localZ) const
{
    // Local z 2 with scale 3 and position 1 gives 7; a parent with scale 2 and position 0 makes it
    // 14.
    float z = localZ * _localScale.z + _localPosition.z;
    const Transform* parent = Parent();
    return parent != nullptr ? parent->WorldZ(z) : z;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const
{
    Vector2 planar = WorldMatrix().Inverse().Apply({world.x, world.y});
    // Undo the z offsets and scales from the root down.
    float z = world.z;
    const Transform* chain[64];
    int depth = 0;
    for (const Transform* t = this; t != nullptr && depth < 64; t = t->Parent()) {
        chain[depth++] = t;
    }
    for (int i = depth - 1; i >= 0; --i) {
        float sz = chain[i]->_localScale.z;
        // Reverses WorldZ, outermost transform first: 14 / 2 = 7, then (7 - 1) / 3 = 2. A zero
        // scale has no inverse, so z becomes 0 instead of dividing by it.
        z = sz != 0 ? (z - chain[i]->_localPosition.z) / sz : 0;
    }
    return {planar.x, planar.y, z};
}

Vector3 Transform::Position() const
{
    const Transform* parent = Parent();
    // The local position lies in the parent's space, so this object's own rotation and scale play
    // no part.
    return parent != nullptr ? parent->TransformPoint(_localPosition) : _localPosition;
}

void Transform::SetPosition(Vector3 worldPosition)
{
    const Transform* parent = Parent();
    _localPosition = parent != nullptr ? parent->InverseTransformPoint(worldPosition) : worldPosition;
}

float Transform::RotationZ() const
{
    const Transform* parent = Parent();
    return parent != nullptr ? parent->RotationZ() + _localRotationZ : _localRotationZ;
}

void Transform::SetRotationZ(float worldDegrees)
{
    const Transform* parent = Parent();
    // World 90 under a parent at 30 stores 60; the result is not wrapped into a range.
    _localRotationZ = parent != nullptr ? worldDegrees - parent->RotationZ() : worldDegrees;
}

Vector3 Transform::LossyScale() const
{
    const Transform* parent = Parent();
    if (parent == nullptr) {
        return _localScale;
    }
    Vector3 p = parent->LossyScale();
    return {p.x * _localScale.x, p.y * _localScale.y, p.z * _localScale.z};
}

} // namespace Engine
