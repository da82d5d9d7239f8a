// Collider components: a shape centred on the entity's own Transform position and
// the flags that say how contacts treat it. The tests pick the shape by `type`
// (0 circle, anything else rectangle), not by the kind of component, with one
// exception: a circle or ellipse has no height, so it is always a circle.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include <glm/vec2.hpp>

// Which component a Collider is the first part of; set by that component's constructors
// and never copied across kinds, so the shape tests never read a size an object lacks.
enum class ColliderKind : std::uint8_t {
    // A bare Collider: it has no size and collides with nothing.
    Plain,
    Circle,
    Rect,
    Ellipse,
};

struct Collider {
    Collider() = default;
    // A copy of only the Collider part is a bare collider: it has no size to read.
    Collider(const Collider& other) : Collider(other, ColliderKind::Plain) {}
    // Assignment copies the flags and keeps what this object is.
    Collider& operator=(const Collider& other);

    // Shape used by the tests: 0 circle, other values rectangle.
    char type = 0;
    // Contact resolution may move the entity.
    bool mobile = false;
    // The collider belongs to a physics body; the physics' pass over plain colliders skips it.
    bool physics = false;
    // The collider takes part in tests at all.
    bool enable = false;
    // A trigger: reported in contacts, never pushed, and a body carrying it tests nothing.
    bool noResolve = false;

    ColliderKind kind() const { return m_kind; }

protected:
    explicit Collider(ColliderKind kind) : m_kind(kind) {}
    Collider(const Collider& other, ColliderKind kind);

private:
    ColliderKind m_kind = ColliderKind::Plain;
};

struct ColliderCircle : Collider {
    ColliderCircle() : Collider(ColliderKind::Circle) {}
    ColliderCircle(const ColliderCircle& other) : Collider(other, ColliderKind::Circle), radius(other.radius) {}
    ColliderCircle& operator=(const ColliderCircle& other) = default;
    float radius = 0.0f;
};

struct ColliderRect : Collider {
    ColliderRect() : Collider(ColliderKind::Rect) {}
    ColliderRect(const ColliderRect& other) : Collider(other, ColliderKind::Rect), m_wh(other.m_wh) {}
    ColliderRect& operator=(const ColliderRect& other) = default;
    // Width and height, world units.
    glm::vec2 m_wh{0.0f, 0.0f};
};

struct ColliderEllipse : Collider {
    ColliderEllipse() : Collider(ColliderKind::Ellipse) {}
    ColliderEllipse(const ColliderEllipse& other)
        : Collider(other, ColliderKind::Ellipse), radius(other.radius), coefficients(other.coefficients)
    {
    }
    ColliderEllipse& operator=(const ColliderEllipse& other) = default;
    float radius = 0.0f;
    float coefficients = 0.0f;
};

// The readers below are inline: the contact search and the collider search call them
// for every collider of every step.

// Tested as a rectangle: only a ColliderRect can be, and only when its type is not 0.
inline bool isRectangleShape(const Collider& collider)
{
    return collider.kind() == ColliderKind::Rect && collider.type != 0;
}

// The size the circle tests read as the radius: a circle's or ellipse's radius, or a
// rectangle's width (made positive) when its type makes it a circle. Empty for a bare
// Collider.
inline std::optional<float> circleRadiusOf(const Collider& collider)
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

// Width and height of a collider tested as a rectangle, made positive: a size given
// negative in data covers the same area in every test. Empty for any other collider.
inline std::optional<glm::vec2> rectangleSizeOf(const Collider& collider)
{
    if (!isRectangleShape(collider)) {
        return std::nullopt;
    }
    const glm::vec2 size = static_cast<const ColliderRect&>(collider).m_wh;
    return glm::vec2(std::fabs(size.x), std::fabs(size.y));
}

// What the overlap tests read of a collider, taken once so that tests over many pairs
// need not look at the kind and type again for every pair.
struct ColliderShape {
    enum class Form : std::uint8_t { None, Circle, Rectangle };
    Form form = Form::None;
    float radius = 0.0f;
    glm::vec2 size{0.0f, 0.0f};
};

inline ColliderShape shapeOf(const Collider& collider)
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

// The overlap tests of the shape pairs, inline as the contact search runs them for
// every candidate pair.
namespace ColliderOverlap {

inline bool circles(float radiusA, float radiusB, glm::vec2 offset)
{
    const float reach = radiusA + radiusB;
    return reach * reach >= offset.x * offset.x + offset.y * offset.y;
}

// Sizes reach the tests already made positive (shapeOf); shapes made by hand are made
// positive here too, since a negative size would cross clamp's bounds (undefined).
inline glm::vec2 absoluteSize(glm::vec2 size)
{
    return glm::vec2(std::fabs(size.x), std::fabs(size.y));
}

inline bool circleAndRectangle(float radius, glm::vec2 circleCentre, glm::vec2 size, glm::vec2 rectangleCentre)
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

inline bool rectangles(glm::vec2 sizeA, glm::vec2 sizeB, glm::vec2 offset)
{
    const glm::vec2 reach = (absoluteSize(sizeA) + absoluteSize(sizeB)) / 2.0f;
    return offset.x * offset.x <= reach.x * reach.x && offset.y * offset.y <= reach.y * reach.y;
}

} // namespace ColliderOverlap

// Whether two shapes at two positions overlap; touching counts. False when either
// shape is None. Enable flags are the caller's to check.
inline bool shapesOverlap(const ColliderShape& a, const ColliderShape& b, glm::vec2 positionA, glm::vec2 positionB)
{
    using Form = ColliderShape::Form;
    if (a.form == Form::None || b.form == Form::None) {
        return false;
    }
    if (a.form == Form::Circle && b.form == Form::Circle) {
        return ColliderOverlap::circles(a.radius, b.radius, positionA - positionB);
    }
    if (a.form == Form::Rectangle && b.form == Form::Rectangle) {
        return ColliderOverlap::rectangles(a.size, b.size, positionA - positionB);
    }
    if (a.form == Form::Rectangle) {
        return ColliderOverlap::circleAndRectangle(b.radius, positionB, a.size, positionA);
    }
    return ColliderOverlap::circleAndRectangle(a.radius, positionA, b.size, positionB);
}
