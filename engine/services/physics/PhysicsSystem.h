// Moves every physics body by its velocity and acceleration, keeps arena bodies
// inside the arena, removes projectiles that leave it, pushes and bounces touching
// bodies apart and posts one collision Message per touching pair. It also posts
// the contacts the collider system found on the previous frame and marks handled
// the messages whose two entities no longer touch. Stands still while the game
// clock (time channel 0) does.
#pragma once

#include "engine/core/System.h"
#include "engine/core/Types.h"
#include "engine/services/physics/BodyGrid.h"
#include "engine/services/physics/ColliderSystem.h"
#include "engine/services/physics/PhysicComponent.h"

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

class MessageSystem;
class TransformSystem;

// The arena, in world units. The world's origin is the centre of the screen, y up.
namespace Arena {
// A projectile beyond either limit is removed.
constexpr float ProjectileHalfWidth = 2.5f;
constexpr float ProjectileHalfHeight = 1.5f;
// An arena body's edge stays within these.
constexpr float HalfWidth = 2.5f;
constexpr float Top = 1.35f;
constexpr float Bottom = -0.9f;
// A rectangular arena body is held only once it lies wholly beyond these.
constexpr float RectangleHalfWidth = 2.5f;
constexpr float RectangleHalfHeight = 1.35f;
} // namespace Arena

class PhysicsSystem : public Core::System<PhysicComponent, Transform> {
public:
    PhysicsSystem(std::shared_ptr<Core::EntityManager> manager, std::shared_ptr<TransformSystem> transformSystem,
                  std::shared_ptr<ColliderSystem> colliderSystem, std::shared_ptr<MessageSystem> messageSystem);

    // Phase 3 steps the world by the game clock's delta time; nothing else.
    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "Physics System"; }

    // One step of dt seconds; does nothing when dt is 0 (the game is paused).
    void Update(float dt);

    // Moves and bounces the touching pair (a, b) according to their colliders and bodies.
    void resolveContact(Core::EntityId a, Core::EntityId b);

    // Whether a body's search for touching bodies goes through a grid of the bodies
    // (true) or tests every body in turn; both find the same pairs in the same order.
    bool m_broadPhase = true;

private:
    // A body or obstacle of this step: its id, its component in the container walked,
    // the collider the shape tests use and its Transform.
    struct Placed {
        Core::EntityId id;
        PhysicComponent* body;
        Collider* own;
        Collider* shape;
        Transform* transform;
        // shape's form and size, taken once per step.
        ColliderShape form;
    };

    void gatherWorld();
    void stepBody(Core::EntityId id, float dt);
    static void keepInArena(PhysicComponent& body, const Collider& collider, glm::vec2& position);
    void testBodies(Core::EntityId self, PhysicComponent& body, Collider& collider, const Transform& transform);
    void testObstacles(const std::vector<Placed>& obstacles, Core::EntityId self, const PhysicComponent& body,
                       Collider& collider, const Transform& transform);
    void testBodiesInGrid(Core::EntityId self, PhysicComponent& body, Collider& collider, const Transform& transform);
    bool touchBody(Core::EntityId self, PhysicComponent& body, Collider& collider, const ColliderShape& form,
                   const Transform& transform, const Placed& other);
    // Files the body again after a move; ids that are no body of this step are ignored.
    void refile(Core::EntityId id);
    void postContact(Core::EntityId a, Core::EntityId b, std::int32_t typeA, std::int32_t typeB);
    void postColliderContacts();
    void expireMessages();

    std::shared_ptr<TransformSystem> m_transformSystem;
    std::shared_ptr<ColliderSystem> m_colliderSystem;
    std::shared_ptr<MessageSystem> m_messageSystem;

    // This step's bodies, rectangle colliders and circle colliders that have a
    // Transform, each in ascending id. Only a removed projectile changes the
    // containers during a step, and the lists are gathered again after it.
    std::vector<Placed> m_bodies;
    // The rectangles and circles a body may be pushed by: only colliders that are
    // neither a body's nor a trigger (flags no step changes) and have a shape.
    std::vector<Placed> m_rectangles;
    std::vector<Placed> m_circles;

    BodyGrid m_grid;
    // The index in m_bodies of each id, or noBody.
    std::vector<std::uint32_t> m_bodyIndex;
    std::vector<std::uint32_t> m_candidates;
};
