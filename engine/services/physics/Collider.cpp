#include "engine/services/physics/Collider.h"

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
        return static_cast<const ColliderRect&>(collider).m_wh.x;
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
    return static_cast<const ColliderRect&>(collider).m_wh;
}
