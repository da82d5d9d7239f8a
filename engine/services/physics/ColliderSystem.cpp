#include "engine/services/physics/ColliderSystem.h"

#include "engine/core/TimeChannels.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

glm::vec2 clampIntoRectangle(glm::vec2 point, glm::vec2 centre, glm::vec2 size)
{
    return glm::vec2(std::clamp(point.x, centre.x - size.x / 2.0f, centre.x + size.x / 2.0f),
                     std::clamp(point.y, centre.y - size.y / 2.0f, centre.y + size.y / 2.0f));
}

} // namespace

ColliderSystem::ColliderSystem(std::shared_ptr<Core::EntityManager> manager,
                               std::shared_ptr<TransformSystem> transformSystem)
    : Core::System<ColliderCircle, ColliderRect, Transform, ColliderEllipse>(std::move(manager)),
      m_transformSystem(std::move(transformSystem))
{
}

Core::SystemStatus ColliderSystem::run(Core::Phase phase)
{
    if (phase == Core::Phases::Update) {
        Update(static_cast<float>(getDeltaTime(0)));
    }
    return Core::SystemStatus::Continue;
}

Collider* ColliderSystem::getCollider(Core::EntityId entity)
{
    if (std::optional<ColliderCircle*> circle = table<ColliderCircle>().get(entity)) {
        return *circle;
    }
    if (std::optional<ColliderRect*> rectangle = table<ColliderRect>().get(entity)) {
        return *rectangle;
    }
    if (std::optional<ColliderEllipse*> ellipse = table<ColliderEllipse>().get(entity)) {
        return *ellipse;
    }
    return nullptr;
}

bool ColliderSystem::collide(const Collider* a, const Collider* b, glm::vec2 positionA, glm::vec2 positionB)
{
    if (a == nullptr || b == nullptr || !a->enable || !b->enable) {
        return false;
    }
    return shapesOverlap(shapeOf(*a), shapeOf(*b), positionA, positionB);
}

glm::vec2 ColliderSystem::pushCircleOutOfRect(Core::EntityId rectEntity, Core::EntityId circleEntity)
{
    std::optional<ColliderRect*> rectangle = table<ColliderRect>().get(rectEntity);
    Collider* circle = getCollider(circleEntity);
    std::optional<Transform*> rectangleTransform = table<Transform>().get(rectEntity);
    std::optional<Transform*> circleTransform = table<Transform>().get(circleEntity);
    if (!rectangle || circle == nullptr || !rectangleTransform || !circleTransform) {
        return glm::vec2(0.0f, 0.0f);
    }
    return pushCircleOutOfRect(**rectangle, (*rectangleTransform)->m_pos, *circle, (*circleTransform)->m_pos);
}

glm::vec2 ColliderSystem::pushCircleOutOfRect(const ColliderRect& rectangle, glm::vec2 rectanglePosition,
                                              const Collider& circle, glm::vec2& circlePosition)
{
    const std::optional<float> radius = circleRadiusOf(circle);
    if (!radius) {
        return glm::vec2(0.0f, 0.0f);
    }
    const glm::vec2 size(std::fabs(rectangle.m_wh.x), std::fabs(rectangle.m_wh.y));
    glm::vec2& centre = circlePosition;
    const glm::vec2 nearest = clampIntoRectangle(centre, rectanglePosition, size);
    const float distanceX = std::fabs(nearest.x - centre.x);
    const float distanceY = std::fabs(nearest.y - centre.y);
    const float pushX = std::fabs(*radius - distanceX);
    const float pushY = std::fabs(*radius - distanceY);
    if (pushY > pushX) {
        centre.x += nearest.x > centre.x ? -pushX : pushX;
    } else {
        centre.y += nearest.y > centre.y ? -pushY : pushY;
    }
    return glm::vec2(distanceX, distanceY);
}

std::pair<glm::vec2, glm::vec2> ColliderSystem::separateCircles(const Collider& circleA, const Collider& circleB,
                                                                glm::vec2& positionA, glm::vec2 positionB)
{
    const float radiusA = circleRadiusOf(circleA).value_or(0.0f);
    const float radiusB = circleRadiusOf(circleB).value_or(0.0f);
    const glm::vec2 middle = (positionA + positionB) / 2.0f;
    const glm::vec2 towardMiddleA = middle - positionA;
    const glm::vec2 towardMiddleB = middle - positionB;
    // Circles on the same centre have no direction between them; the unit terms
    // are left out rather than divided by zero.
    const auto unit = [](glm::vec2 vector) {
        const float length = std::sqrt(vector.x * vector.x + vector.y * vector.y);
        return length > 0.0f ? vector / length : glm::vec2(0.0f, 0.0f);
    };

    glm::vec2 separationA(0.0f, 0.0f);
    glm::vec2 separationB(0.0f, 0.0f);
    if (circleA.mobile) {
        positionA = positionA - radiusA * towardMiddleA;
        if (circleB.mobile) {
            separationA = positionA + radiusA * unit(towardMiddleA);
            separationB = positionB - radiusB * towardMiddleB + radiusB * unit(towardMiddleB);
        } else {
            separationA = positionA + radiusA * towardMiddleA;
        }
    } else if (circleB.mobile) {
        separationB = positionB - 1.75f * radiusB * towardMiddleB + radiusB * towardMiddleB;
    }
    return {separationA, separationB};
}

std::optional<ColliderSystem::Contact> ColliderSystem::takeContact()
{
    if (m_contacts.empty()) {
        return std::nullopt;
    }
    const Contact contact = m_contacts.back();
    m_contacts.pop_back();
    m_listed.erase(unordered(contact.first, contact.second));
    return contact;
}

void ColliderSystem::addContact(Core::EntityId a, Core::EntityId b)
{
    if (m_listed.insert(unordered(a, b)).second) {
        m_contacts.emplace_back(a, b);
    }
}

void ColliderSystem::Update(float dt)
{
    if (dt == 0.0f) {
        return;
    }
    Core::ComponentContainer<ColliderCircle>& circles = table<ColliderCircle>();
    Core::ComponentContainer<ColliderRect>& rectangles = table<ColliderRect>();
    const Core::ComponentLookup<Transform> transforms(&table<Transform>());

    // This search changes no component and no flag, so the enabled colliders, shapes
    // and pointers gathered here hold for the whole search.
    std::vector<Placed>& circleEntities = m_circleEntities;
    std::vector<Placed>& triggers = m_triggers;
    std::vector<Placed>& rectangleEntities = m_rectangleEntities;
    circleEntities.clear();
    triggers.clear();
    rectangleEntities.clear();
    circles.each([&](Core::EntityId id, ColliderCircle& circle) {
        if (circle.enable) {
            if (Transform* transform = transforms.find(id)) {
                const ColliderShape shape = shapeOf(circle);
                circleEntities.push_back({id, transform, shape, BodyGrid::boxOf(shape, transform->m_pos)});
                if (circle.noResolve) {
                    triggers.push_back(circleEntities.back());
                }
            }
        }
        return false;
    });
    rectangles.each([&](Core::EntityId id, ColliderRect& rectangle) {
        if (rectangle.enable) {
            if (Transform* transform = transforms.find(id)) {
                const ColliderShape shape = shapeOf(rectangle);
                rectangleEntities.push_back({id, transform, shape, BodyGrid::boxOf(shape, transform->m_pos)});
                if (rectangle.noResolve) {
                    triggers.push_back(rectangleEntities.back());
                }
            }
        }
        return false;
    });

    // Two colliders overlap only if their boxes may touch, a test far cheaper than the
    // exact one; a shape without a box overlaps nothing.
    const auto overlap = [](const Placed& a, const Placed& b) {
        return a.box && b.box && BodyGrid::mayTouch(*a.box, *b.box) &&
               shapesOverlap(a.shape, b.shape, a.transform->m_pos, b.transform->m_pos);
    };
    // Circles against triggers, circle triggers first, each in ascending id.
    for (const Placed& circle : circleEntities) {
        for (const Placed& trigger : triggers) {
            if (trigger.id != circle.id && overlap(circle, trigger)) {
                addContact(circle.id, trigger.id);
            }
        }
    }
    // Rectangles against every other rectangle, triggers or not.
    for (const Placed& rectangle : rectangleEntities) {
        for (const Placed& other : rectangleEntities) {
            if (other.id != rectangle.id && overlap(rectangle, other)) {
                addContact(rectangle.id, other.id);
            }
        }
    }
}

std::size_t ColliderSystem::PairHash::operator()(const Contact& pair) const
{
    const std::size_t first = std::hash<Core::EntityId>()(pair.first);
    const std::size_t second = std::hash<Core::EntityId>()(pair.second);
    return first ^ (second + 0x9e3779b97f4a7c15ULL + (first << 6) + (first >> 2));
}

ColliderSystem::Contact ColliderSystem::unordered(Core::EntityId a, Core::EntityId b)
{
    return a < b ? Contact(a, b) : Contact(b, a);
}
