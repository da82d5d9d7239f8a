#include "engine/services/physics/ColliderSystem.h"

#include "engine/core/TimeChannels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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
        positionA = pushedAway(radiusA, positionA, positionB);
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

glm::vec2 ColliderSystem::pushedAway(float radiusA, glm::vec2 positionA, glm::vec2 positionB)
{
    const glm::vec2 middle = (positionA + positionB) / 2.0f;
    return positionA - radiusA * (middle - positionA);
}

std::optional<ColliderSystem::Contact> ColliderSystem::takeContact()
{
    if (m_contacts.empty()) {
        return std::nullopt;
    }
    const Contact contact = m_contacts.back();
    m_contacts.pop_back();
    if (m_listedComplete) {
        m_listed.erase(unordered(contact.first, contact.second));
    }
    return contact;
}

void ColliderSystem::addContact(Core::EntityId a, Core::EntityId b)
{
    completeListed();
    if (m_listed.insert(unordered(a, b)).second) {
        m_contacts.emplace_back(a, b);
    }
}

void ColliderSystem::completeListed()
{
    if (m_listedComplete) {
        return;
    }
    m_listed.clear();
    for (const Contact& contact : m_contacts) {
        m_listed.insert(unordered(contact.first, contact.second));
    }
    m_listedComplete = true;
}

void ColliderSystem::Update(float dt)
{
    if (dt == 0.0f) {
        return;
    }
    gather();
    // Contacts left from an earlier search may be found again: then every pair is looked up.
    if (m_listsWithoutLookUp && m_contacts.empty()) {
        listWithoutLookUp();
    } else {
        listLookingUp();
    }
}

void ColliderSystem::gather()
{
    Core::ComponentContainer<ColliderCircle>& circles = table<ColliderCircle>();
    Core::ComponentContainer<ColliderRect>& rectangles = table<ColliderRect>();
    const Core::ComponentLookup<Transform> transforms(&table<Transform>());

    // This search changes no component and no flag, so the enabled colliders, shapes
    // and pointers gathered here hold for the whole search.
    m_circleEntities.clear();
    m_triggers.clear();
    m_rectangleEntities.clear();
    const auto place = [&](std::vector<Placed>& list, Core::EntityId id, const Collider& collider, bool circle) {
        if (!collider.enable) {
            return false;
        }
        Transform* transform = transforms.find(id);
        if (transform == nullptr) {
            return false;
        }
        const ColliderShape shape = shapeOf(collider);
        list.push_back({id, transform, shape, BodyGrid::boxOf(shape, transform->m_pos), collider.noResolve, circle,
                        false});
        return true;
    };
    rectangles.each([&](Core::EntityId id, ColliderRect& rectangle) {
        place(m_rectangleEntities, id, rectangle, false);
        return false;
    });
    // Both lists ascend by id: the walk over the circles finds the entities in both as it goes.
    auto rectangle = m_rectangleEntities.begin();
    circles.each([&](Core::EntityId id, ColliderCircle& circle) {
        if (!place(m_circleEntities, id, circle, true)) {
            return false;
        }
        while (rectangle != m_rectangleEntities.end() && rectangle->id < id) {
            ++rectangle;
        }
        Placed& placed = m_circleEntities.back();
        if (rectangle != m_rectangleEntities.end() && rectangle->id == id) {
            placed.twoShapes = true;
            rectangle->twoShapes = true;
        }
        if (placed.trigger) {
            m_triggers.push_back(placed);
        }
        return false;
    });
    for (const Placed& placed : m_rectangleEntities) {
        if (placed.trigger) {
            m_triggers.push_back(placed);
        }
    }
}

namespace {

// Two colliders overlap only if their boxes may touch, a test far cheaper than the exact
// one; a shape without a box overlaps nothing. The same answer whichever comes first.
template<class Placed>
bool placedOverlap(const Placed& a, const Placed& b)
{
    return a.box && b.box && BodyGrid::mayTouch(*a.box, *b.box) &&
           shapesOverlap(a.shape, b.shape, a.transform->m_pos, b.transform->m_pos);
}

} // namespace

void ColliderSystem::listLookingUp()
{
    // Circles against triggers, circle triggers first, each in ascending id.
    for (const Placed& circle : m_circleEntities) {
        for (const Placed& trigger : m_triggers) {
            if (trigger.id != circle.id && placedOverlap(circle, trigger)) {
                addContact(circle.id, trigger.id);
            }
        }
    }
    // Rectangles against every other rectangle, triggers or not.
    for (const Placed& rectangle : m_rectangleEntities) {
        for (const Placed& other : m_rectangleEntities) {
            if (other.id != rectangle.id && placedOverlap(rectangle, other)) {
                addContact(rectangle.id, other.id);
            }
        }
    }
}

void ColliderSystem::listWithoutLookUp()
{
    // Nothing is listed yet. The walks below meet a pair of entities with one shape each
    // at most twice, and then from both sides of one and the same test (the overlap test
    // is symmetric): two circle triggers, or two rectangles. The later side is passed
    // over. Pairs of an entity with both shapes can meet in ways the walk cannot tell
    // (a circle against a rectangle trigger, then the two rectangles); those alone are
    // looked up.
    if (!m_listed.empty()) {
        m_listed.clear();
    }
    m_listedComplete = false;
    const auto list = [this](const Placed& a, const Placed& b) {
        if ((a.twoShapes || b.twoShapes) && !m_listed.insert(unordered(a.id, b.id)).second) {
            return;
        }
        m_contacts.emplace_back(a.id, b.id);
    };
    // The circle triggers come first among the triggers, in ascending id; `after` is the
    // first of them above the circle at hand.
    const std::size_t circleTriggers = static_cast<std::size_t>(
        std::find_if(m_triggers.begin(), m_triggers.end(), [](const Placed& trigger) { return !trigger.circle; }) -
        m_triggers.begin());
    std::size_t after = 0;
    for (const Placed& circle : m_circleEntities) {
        while (after < circleTriggers && m_triggers[after].id <= circle.id) {
            ++after;
        }
        if (!circle.box) {
            continue;
        }
        // A circle trigger of a smaller id met this circle, a trigger too, from its side.
        const auto first = m_triggers.begin() + static_cast<std::ptrdiff_t>(circle.trigger ? after : 0);
        for (auto trigger = first; trigger != m_triggers.end(); ++trigger) {
            if (trigger->id != circle.id && placedOverlap(circle, *trigger)) {
                list(circle, *trigger);
            }
        }
    }
    for (const Placed& rectangle : m_rectangleEntities) {
        for (const Placed& other : m_rectangleEntities) {
            if (other.id > rectangle.id && placedOverlap(rectangle, other)) {
                list(rectangle, other);
            }
        }
    }
}

std::size_t ColliderSystem::PairHash::operator()(const Contact& pair) const
{
    // Both ids mixed into every bit: pairs of small neighbouring ids must not share buckets.
    std::uint64_t hash = pair.first * 0x9e3779b97f4a7c15ULL ^ pair.second;
    hash = (hash ^ (hash >> 30)) * 0xbf58476d1ce4e5b9ULL;
    hash = (hash ^ (hash >> 27)) * 0x94d049bb133111ebULL;
    return static_cast<std::size_t>(hash ^ (hash >> 31));
}

ColliderSystem::Contact ColliderSystem::unordered(Core::EntityId a, Core::EntityId b)
{
    return a < b ? Contact(a, b) : Contact(b, a);
}
