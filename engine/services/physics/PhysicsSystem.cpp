#include "engine/services/physics/PhysicsSystem.h"

#include "engine/core/MessageSystem.h"
#include "engine/core/TimeChannels.h"
#include "engine/data/NameComponent.h"

#include <cmath>
#include <optional>
#include <string>

namespace {

constexpr std::uint32_t noBody = ~std::uint32_t{0};

template<class T>
std::shared_ptr<Core::ComponentContainer<T>> findContainer(const Core::EntityManager& manager)
{
    return std::static_pointer_cast<Core::ComponentContainer<T>>(manager.findTable(Core::typeHashOf<T>()));
}

} // namespace

PhysicsSystem::PhysicsSystem(std::shared_ptr<Core::EntityManager> manager,
                             std::shared_ptr<TransformSystem> transformSystem,
                             std::shared_ptr<ColliderSystem> colliderSystem,
                             std::shared_ptr<MessageSystem> messageSystem)
    : Core::System<PhysicComponent, Transform>(std::move(manager)), m_transformSystem(std::move(transformSystem)),
      m_colliderSystem(std::move(colliderSystem)), m_messageSystem(std::move(messageSystem))
{
}

Core::SystemStatus PhysicsSystem::run(Core::Phase phase)
{
    if (phase == Core::Phases::Update) {
        Update(static_cast<float>(getDeltaTime(0)));
    }
    return Core::SystemStatus::Continue;
}

void PhysicsSystem::Update(float dt)
{
    if (dt == 0.0f) {
        return;
    }
    // Every message this step posts goes through one burst of the queue.
    const MessageSystem::PostBurst burst(*m_messageSystem);
    gatherWorld();
    std::vector<Core::EntityId> order;
    order.reserve(m_bodies.size());
    for (const Placed& body : m_bodies) {
        order.push_back(body.id);
    }
    for (Core::EntityId id : order) {
        stepBody(id, dt);
    }
    postColliderContacts();
    expireMessages();
    m_bodies.clear();
    m_rectangles.clear();
    m_circles.clear();
}

void PhysicsSystem::gatherWorld()
{
    m_bodies.clear();
    m_rectangles.clear();
    m_circles.clear();
    Core::ComponentContainer<Transform>& transforms = table<Transform>();
    ColliderSystem& colliders = *m_colliderSystem;
    table<PhysicComponent>().forEach([&](Core::EntityId id, PhysicComponent& body) {
        if (std::optional<Transform*> transform = transforms.get(id)) {
            Collider* shape = colliders.getCollider(id);
            m_bodies.push_back({id, &body, nullptr, shape, *transform, shape ? shapeOf(*shape) : ColliderShape()});
        }
        return false;
    });
    // Obstacles that testObstacles would pass over whatever happens in the step are left out.
    const auto canPush = [](const Collider& own, const Collider* shape) {
        return !own.physics && !own.noResolve && shape != nullptr;
    };
    colliders.table<ColliderRect>().each([&](Core::EntityId id, ColliderRect& rectangle) {
        if (std::optional<Transform*> transform = transforms.get(id)) {
            Collider* shape = colliders.getCollider(id);
            if (canPush(rectangle, shape)) {
                m_rectangles.push_back({id, nullptr, &rectangle, shape, *transform, shapeOf(*shape)});
            }
        }
        return false;
    });
    colliders.table<ColliderCircle>().each([&](Core::EntityId id, ColliderCircle& circle) {
        if (std::optional<Transform*> transform = transforms.get(id)) {
            if (canPush(circle, &circle)) {
                m_circles.push_back({id, nullptr, &circle, &circle, *transform, shapeOf(circle)});
            }
        }
        return false;
    });

    m_bodyIndex.assign(static_cast<std::size_t>(entityManager()->nextId()), noBody);
    std::vector<std::optional<BodyGrid::Box>> boxes;
    boxes.reserve(m_bodies.size());
    for (std::size_t index = 0; index < m_bodies.size(); ++index) {
        const Placed& placed = m_bodies[index];
        if (placed.id < m_bodyIndex.size()) {
            m_bodyIndex[placed.id] = static_cast<std::uint32_t>(index);
        }
        boxes.push_back(placed.shape != nullptr ? BodyGrid::boxOf(placed.form, placed.transform->m_pos)
                                                : std::nullopt);
    }
    if (m_broadPhase) {
        m_grid.build(boxes);
    }
}

void PhysicsSystem::refile(Core::EntityId id)
{
    if (!m_broadPhase || id >= m_bodyIndex.size() || m_bodyIndex[id] == noBody) {
        return;
    }
    const Placed& placed = m_bodies[m_bodyIndex[id]];
    m_grid.move(m_bodyIndex[id],
                placed.shape != nullptr ? BodyGrid::boxOf(placed.form, placed.transform->m_pos) : std::nullopt);
}

void PhysicsSystem::stepBody(Core::EntityId id, float dt)
{
    std::optional<PhysicComponent*> found = table<PhysicComponent>().get(id);
    std::optional<Transform*> transform = table<Transform>().get(id);
    if (!found || !transform) {
        return;
    }
    PhysicComponent& body = **found;
    glm::vec2& position = (*transform)->m_pos;
    body.m_pPos = position;
    // The new velocity already moves the body in this step.
    body.m_vel += body.m_accel * dt;
    position.x += body.m_vel.x * dt;
    position.y += body.m_vel.y * dt;

    if (body.type == Projectile &&
        (std::fabs(position.x) > Arena::ProjectileHalfWidth || std::fabs(position.y) > Arena::ProjectileHalfHeight)) {
        entityManager()->destroyEntity(id);
        // Its components (and those of any entity it owned) are gone: the pointers
        // gathered for this step are gathered again.
        gatherWorld();
        return;
    }

    Collider* collider = m_colliderSystem->getCollider(id);
    if (collider == nullptr) {
        refile(id);
        return;
    }
    if (body.type == ArenaBody) {
        keepInArena(body, *collider, position);
    }
    refile(id);
    if (!collider->enable || collider->noResolve) {
        return;
    }
    if (m_broadPhase) {
        testBodiesInGrid(id, body, *collider, **transform);
    } else {
        testBodies(id, body, *collider, **transform);
    }
    testObstacles(m_rectangles, id, body, *collider, **transform);
    testObstacles(m_circles, id, body, *collider, **transform);
}

void PhysicsSystem::keepInArena(PhysicComponent& body, const Collider& collider, glm::vec2& position)
{
    if (isRectangleShape(collider)) {
        // Only type 1 is an arena rectangle; other rectangle types have no arena rule.
        if (collider.type != 1) {
            return;
        }
        const glm::vec2 half = rectangleSizeOf(collider).value_or(glm::vec2(0.0f)) / 2.0f;
        // Held only once the whole rectangle is outside, so a wide body may hang
        // over the edge; its velocity is left alone.
        if (std::fabs(position.x) - half.x > Arena::RectangleHalfWidth) {
            position.x = position.x > 0.0f ? Arena::RectangleHalfWidth - half.x : -Arena::RectangleHalfWidth + half.x;
        }
        if (std::fabs(position.y) - half.y > Arena::RectangleHalfHeight) {
            position.y =
                position.y > 0.0f ? Arena::RectangleHalfHeight - half.y : -Arena::RectangleHalfHeight + half.y;
        }
        return;
    }
    const std::optional<float> radius = circleRadiusOf(collider);
    if (!radius) {
        return;
    }
    // The motion along an axis is stopped only when that axis hits a wall: a body
    // standing clear of the walls keeps moving up and down.
    if (position.y + *radius > Arena::Top) {
        position.y = Arena::Top - *radius;
        body.m_vel.y = 0.0f;
        body.m_accel.y = 0.0f;
    } else if (position.y - *radius < Arena::Bottom) {
        position.y = Arena::Bottom + *radius;
        body.m_vel.y = 0.0f;
        body.m_accel.y = 0.0f;
    }
    if (std::fabs(position.x) + *radius > Arena::HalfWidth) {
        position.x = position.x > 0.0f ? Arena::HalfWidth - *radius : -Arena::HalfWidth + *radius;
        body.m_vel.x = 0.0f;
        body.m_accel.x = 0.0f;
    }
}

void PhysicsSystem::testBodies(Core::EntityId self, PhysicComponent& body, Collider& collider,
                               const Transform& transform)
{
    const ColliderShape form = shapeOf(collider);
    for (const Placed& other : m_bodies) {
        touchBody(self, body, collider, form, transform, other);
    }
}

void PhysicsSystem::testBodiesInGrid(Core::EntityId self, PhysicComponent& body, Collider& collider,
                                     const Transform& transform)
{
    // The same walk as testBodies over the bodies the grid can find near the body. A
    // contact moves the body (and maybe the other): the rest of the walk then looks
    // again from where the body stands now.
    const ColliderShape form = shapeOf(collider);
    std::uint32_t next = 0;
    bool searchAgain = true;
    while (searchAgain) {
        searchAgain = false;
        const std::optional<BodyGrid::Box> box = BodyGrid::boxOf(form, transform.m_pos);
        if (!box) {
            return;
        }
        m_grid.candidates(*box, m_candidates, next);
        for (std::uint32_t index : m_candidates) {
            const Placed& other = m_bodies[index];
            if (touchBody(self, body, collider, form, transform, other)) {
                refile(self);
                refile(other.id);
                next = index + 1;
                searchAgain = true;
                break;
            }
        }
    }
}

bool PhysicsSystem::touchBody(Core::EntityId self, PhysicComponent& body, Collider& collider,
                              const ColliderShape& form, const Transform& transform, const Placed& other)
{
    // collide() on the shapes taken for this step; the flags are read live, as a
    // projectile is disarmed during the pass.
    if (other.id == self || other.shape == nullptr || !collider.enable || !other.shape->enable ||
        !shapesOverlap(form, other.form, transform.m_pos, other.transform->m_pos)) {
        return false;
    }
    resolveContact(self, other.id);
    postContact(self, other.id, body.type, other.body->type);
    // A projectile does its harm once: the first body it meets disarms it.
    if (body.type == Projectile) {
        collider.enable = false;
    }
    if (other.body->type == Projectile && other.shape != nullptr) {
        other.shape->enable = false;
    }
    return true;
}

void PhysicsSystem::testObstacles(const std::vector<Placed>& obstacles, Core::EntityId self,
                                  const PhysicComponent& body, Collider& collider, const Transform& transform)
{
    const ColliderShape form = shapeOf(collider);
    for (const Placed& obstacle : obstacles) {
        const Collider& own = *obstacle.own;
        if (obstacle.id == self || own.physics || own.noResolve || !own.enable || obstacle.shape == nullptr) {
            continue;
        }
        if (collider.enable && obstacle.shape->enable &&
            shapesOverlap(form, obstacle.form, transform.m_pos, obstacle.transform->m_pos)) {
            resolveContact(self, obstacle.id);
            refile(self);
            refile(obstacle.id);
            postContact(self, obstacle.id, body.type, 0);
        }
    }
}

void PhysicsSystem::resolveContact(Core::EntityId a, Core::EntityId b)
{
    Collider* colliderA = m_colliderSystem->getCollider(a);
    Collider* colliderB = m_colliderSystem->getCollider(b);
    std::optional<Transform*> transformA = table<Transform>().get(a);
    std::optional<Transform*> transformB = table<Transform>().get(b);
    if (colliderA == nullptr || colliderB == nullptr || !transformA || !transformB) {
        return;
    }
    std::optional<PhysicComponent*> bodyA = table<PhysicComponent>().get(a);
    std::optional<PhysicComponent*> bodyB = table<PhysicComponent>().get(b);
    const bool arenaBodyA = bodyA && (*bodyA)->type == ArenaBody;
    const bool arenaBodyB = bodyB && (*bodyB)->type == ArenaBody;
    const bool rectangleA = isRectangleShape(*colliderA);
    const bool rectangleB = isRectangleShape(*colliderB);
    const glm::vec2 still(0.0f, 0.0f);

    if (rectangleA && rectangleB) {
        return;
    }
    if (rectangleA) {
        if (arenaBodyB) {
            const glm::vec2 normal = m_colliderSystem->pushCircleOutOfRect(a, b);
            if (normal != still) {
                (*bodyB)->bounce(normal);
            }
        }
        return;
    }
    if (rectangleB) {
        if (arenaBodyA) {
            const glm::vec2 normal = m_colliderSystem->pushCircleOutOfRect(b, a);
            if (normal != still) {
                (*bodyA)->bounce(normal);
            }
        }
        return;
    }

    const auto [separationA, separationB] =
        ColliderSystem::separateCircles(*colliderA, *colliderB, (*transformA)->m_pos, (*transformB)->m_pos);
    if (colliderA->mobile && colliderB->mobile && bodyA && bodyB && (*bodyA)->type != (*bodyB)->type) {
        (*bodyA)->exchangeVelocities((*transformA)->m_pos, **bodyB, (*transformB)->m_pos);
        return;
    }
    if (!colliderB->mobile && arenaBodyA) {
        (*bodyA)->bounce(separationA);
        return;
    }
    if (colliderA->mobile) {
        return;
    }
    if (arenaBodyB) {
        (*bodyB)->bounce(separationB);
    }
}

void PhysicsSystem::postContact(Core::EntityId a, Core::EntityId b, std::int32_t typeA, std::int32_t typeB)
{
    std::shared_ptr<Core::ComponentContainer<NameComponent>> names = findContainer<NameComponent>(*entityManager());
    if (!names) {
        return;
    }
    std::optional<NameComponent*> nameA = names->get(a);
    std::optional<NameComponent*> nameB = names->get(b);
    if (!nameA || !nameB) {
        return;
    }
    Message message;
    message.entityA = a;
    message.entityB = b;
    message.kind = 0;
    message.typeA = typeA;
    message.typeB = typeB;
    message.nameA = (*nameA)->name;
    message.nameB = (*nameB)->name;
    message.pendingA = true;
    message.pendingB = true;
    m_messageSystem->post(std::move(message));
}

void PhysicsSystem::postColliderContacts()
{
    while (std::optional<ColliderSystem::Contact> contact = m_colliderSystem->takeContact()) {
        postContact(contact->first, contact->second, 0, 0);
    }
}

void PhysicsSystem::expireMessages()
{
    Core::ComponentContainer<Transform>& transforms = table<Transform>();
    for (Message& message : m_messageSystem->m_messages) {
        if (message.kind != 0) {
            continue;
        }
        std::optional<Transform*> transformA = transforms.get(message.entityA);
        std::optional<Transform*> transformB = transforms.get(message.entityB);
        if (!transformA || !transformB ||
            !ColliderSystem::collide(m_colliderSystem->getCollider(message.entityA),
                                     m_colliderSystem->getCollider(message.entityB), (*transformA)->m_pos,
                                     (*transformB)->m_pos)) {
            message.pendingA = false;
            message.pendingB = false;
        }
    }
}
