#include "engine/services/physics/Collider.h"

#include <algorithm>
#include <cmath>

namespace {

bool circlesOverlap(float radiusA, float radiusB, glm::vec2 offset)
{
    const float reach = radiusA + radiusB;
    return reach * reach >= offset.x * offset.x + offset.y * offset.y;
}

// Sizes reach the tests already made positive (absoluteSize); shapes made by hand are
// made positive here too, since a negative size would cross clamp's bounds (undefined).
glm::vec2 absoluteSize(glm::vec2 size)
{
    return glm::vec2(std::fabs(size.x), std::fabs(size.y));
}

bool circleTouchesRectangle(float radius, glm::vec2 circleCentre, glm::vec2 size, glm::vec2 rectangleCentre)
{
    const glm::vec2 half = absoluteSize(size) / 2.0f;
    const glm::vec2 nearest(std::clamp(circleCentre.x, rectangleCentre.x - half.x, rectangleCentre.x + half.x),
                            std::clamp(circleCentre.y, rectangleCentre.y - half.y, rectangleCentre.y + half.y));
    if (nearest == circleCentre) {
        return true;
    }
    const glm::vec2 gap = circleCentre - nearest;
    return gap.x * gap.x + gap.y * gap.y <= radius * radius;
}

bool rectanglesOverlap(glm::vec2 sizeA, glm::vec2 sizeB, glm::vec2 offset)
{
    const glm::vec2 reach = (absoluteSize(sizeA) + absoluteSize(sizeB)) / 2.0f;
    return offset.x * offset.x <= reach.x * reach.x && offset.y * offset.y <= reach.y * reach.y;
}

} // namespace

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
    return absoluteSize(static_cast<const ColliderRect&>(collider).m_wh);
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

bool shapesOverlap(const ColliderShape& a, const ColliderShape& b, glm::vec2 positionA, glm::vec2 positionB)
{
    using Form = ColliderShape::Form;
    if (a.form == Form::None || b.form == Form::None) {
        return false;
    }
    if (a.form == Form::Circle && b.form == Form::Circle) {
        return circlesOverlap(a.radius, b.radius, positionA - positionB);
    }
    if (a.form == Form::Rectangle && b.form == Form::Rectangle) {
        return rectanglesOverlap(a.size, b.size, positionA - positionB);
    }
    if (a.form == Form::Rectangle) {
        return circleTouchesRectangle(b.radius, positionB, a.size, positionA);
    }
    return circleTouchesRectangle(a.radius, positionA, b.size, positionB);
}
