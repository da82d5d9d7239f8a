/*
 * Copies a collider's five flags; construction takes the kind from the caller, and assignment
 * keeps the kind the target already has.
 */
#include "engine/services/physics/Collider.h"


Collider::Collider(const Collider& other, ColliderKind kind)
    : type(other.type), mobile(other.mobile), physics(other.physics), enable(other.enable),
      noResolve(other.noResolve), m_kind(kind)
{
}

Collider& Collider::operator=(const Collider& other)
{
    type = other.type;
    mobile = other.mobile;
    physics = other.physics;
    enable = other.enable;
    noResolve = other.noResolve;
    return *this;
}
