#include "engine/services/physics/Collider.h"

#include <algorithm>
#include <cmath>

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

bool isRectangleShape(const Collider& collider)
{
    return collider.kind() == ColliderKind::Rect && collider.type != 0;
}

std::optional<float> circleRadiusOf(const Collider& collider)
{
    switch (collider.kind()) {
    case ColliderKind::Circle:
        return static_cast<const ColliderCircle&>(collider).radius;
    case ColliderKind::Ellipse:
        return static_cast<const ColliderEllipse&>(collider).radius;
    case ColliderKind::Rect:
        return std::fabs(static_cast<const ColliderRect&>(collider).m_wh.x);
    case ColliderKind::Plain:
        break;
    }
    return std::nullopt;
}

std::optional<glm::vec2> rectangleSizeOf(const Collider& collider)
{
    if (!isRectangleShape(collider)) {
        return std::nullopt;
    }
    return ColliderOverlap::absoluteSize(static_cast<const ColliderRect&>(collider).m_wh);
}

ColliderShape shapeOf(const Collider& collider)
{
    ColliderShape shape;
    if (std::optional<glm::vec2> size = rectangleSizeOf(collider)) {
        shape.form = ColliderShape::Form::Rectangle;
        shape.size = *size;
    } else if (std::optional<float> radius = circleRadiusOf(collider)) {
        shape.form = ColliderShape::Form::Circle;
        shape.radius = *radius;
    }
    return shape;
}
