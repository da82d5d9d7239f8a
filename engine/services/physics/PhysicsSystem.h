// Moves every physics body by its velocity and acceleration, keeps arena bodies
// inside the arena, removes projectiles that leave it, pushes and bounces touching
// bodies apart and posts one collision Message per touching pair. It also posts
// the contacts the collider system found on the previous frame and marks handled
// the messages whose two entities no longer touch. Stands still while the game
// clock (time channel 0) does.
#pragma once

#include "engine/core/MessageSystem.h"
#include "engine/core/System.h"
#include "engine/core/Types.h"
#include "engine/data/NameComponent.h"
#include "engine/services/physics/BodyGrid.h"
#include "engine/services/physics/ColliderSystem.h"
#include "engine/services/physics/PhysicComponent.h"
#include "engine/services/physics/SweepPairs.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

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

    // Whether a body's search for touching bodies and obstacles goes through the pairs of
    // bodies that may meet in the step and a grid of the obstacles (true), or tests every
    // one in turn; both find the same pairs in the same order.
    bool m_broadPhase = true;

    // The game reports a contact only when both entities have a name, which its rules
    // match on. The editor build's rules match on the two ids alone and its stations have
    // no name, so it turns this on and its pairs are posted with empty names.
    bool m_postUnnamedContacts = false;

private:
    // A body or obstacle of this step: its id, its body (null for an obstacle that is
    // no body), the collider component it was found by (obstacles), the collider the
    // shape tests use and its Transform.
    struct Placed {
        Core::EntityId id;
        PhysicComponent* body;
        Collider* own;
        Collider* shape;
        Transform* transform;
        // shape's form and size, taken once per step.
        ColliderShape form;
    };
    // What a search reads of another body, kept apart from its components so that meeting
    // one reads a small record. `position` follows the Transform's (written at every move
    // but the searching body's own), and `enable` its collider's, which within a step only
    // the step's own contacts change.
    struct BodyState {
        Core::EntityId id;
        glm::vec2 position;
        ColliderShape form;
        std::int32_t type;
        bool enable;
        bool mobile;
        // The body has left the room it was given for the step (m_sweeps), so the lists of
        // who may meet whom do not hold for it: every search looks at it.
        bool stray;
        // No obstacle reaches the body's room, and none moves in the step.
        bool clearOfObstacles;
    };
    // A grid with the ids it was built for and the gatherings it has been kept through.
    struct FiledGrid {
        BodyGrid grid;
        std::vector<Core::EntityId> ids;
        int steps = 0;
    };
    // Where an id stands in this step's lists, or noEntry.
    struct Filed {
        std::uint32_t body;
        std::uint32_t rectangle;
        std::uint32_t circle;
    };

    // Gathers the bodies and obstacles; when a step is under way, the bodies of ids below
    // `stepping` have made their moves.
    void gatherWorld(float dt, std::optional<Core::EntityId> stepping);
    // Where each body may stand during the rest of the step, as far as its own move and
    // small pushes take it, and who may meet whom there.
    void sweepBodies(float dt, std::optional<Core::EntityId> stepping);
    // Whether the body's box at `position` lies in the room it was given.
    bool withinSweep(std::uint32_t index, glm::vec2 position) const;
    void markStray(std::uint32_t index);
    // The body's record follows a move of its Transform.
    void noteMoved(std::uint32_t index);
    void stepBody(Core::EntityId id, float dt);
    static void keepInArena(PhysicComponent& body, const Collider& collider, glm::vec2& position);
    void testBodies(Placed& self);
    void testObstacles(Placed& self);
    // Calls touch(index) on the entries of `grid` that self overlaps, in ascending index
    // as the walk over every entry would; touch returns whether it made a contact.
    template<class Touch>
    void searchGrid(const BodyGrid& grid, const Placed& self, Touch&& touch);
    bool touchBody(Placed& self, const ColliderShape& form, const Placed& other);
    // touchBody on the body at `index`, reading its record, and its components only when
    // the contact needs them.
    bool touchListedBody(Placed& self, std::uint32_t selfIndex, std::uint32_t index);
    bool touchObstacle(Placed& self, const ColliderShape& form, const Placed& obstacle);
    void resolveContact(const Placed& a, const Placed& b);
    // Builds the grid over the gathered obstacles, or keeps it when they are the ones it holds.
    void fileGrid(FiledGrid& filed, const std::vector<Placed>& placed);
    // Brings the entity's body record and obstacle entries up to a move; ids of this step's
    // lists only.
    void refile(Core::EntityId id);
    // refile for the other of a contact, when the contact moved it from `was`.
    void refileIfMoved(const Placed& other, glm::vec2 was);
    // Notes the pairs queued when the step starts; the step's own posts only add to them.
    void gatherQueuedPairs();
    bool queuedAtStart(Core::EntityId a, Core::EntityId b);
    // Marks the partners of the entity, so that asking about its pairs is one look.
    void markPartners(Core::EntityId entity);
    // Posts the contact unless its pair was queued when the step began or has been posted
    // by the step already.
    void reportContact(Core::EntityId a, Core::EntityId b, std::int32_t typeA, std::int32_t typeB);
    void postContact(Core::EntityId a, Core::EntityId b, std::int32_t typeA, std::int32_t typeB);
    void postColliderContacts();
    void expireMessages();

    std::shared_ptr<TransformSystem> m_transformSystem;
    std::shared_ptr<ColliderSystem> m_colliderSystem;
    std::shared_ptr<MessageSystem> m_messageSystem;

    // This step's bodies and obstacles that have a Transform, each in ascending id. Only
    // a removed projectile changes the containers during a step, and the lists are
    // gathered again after it.
    std::vector<Placed> m_bodies;
    // m_bodies' records, index for index.
    std::vector<BodyState> m_bodyStates;
    // The obstacles a body may be pushed by: the rectangle colliders, then the circle
    // colliders, that are neither a body's nor a trigger (flags no step changes) and
    // have a shape. An entity with both is there twice.
    std::vector<Placed> m_obstacles;

    // The room of each body during the step (none for a body without a shape), and the
    // pairs of bodies whose rooms overlap.
    std::vector<std::optional<BodyGrid::Box>> m_sweeps;
    SweepPairs m_sweepPairs;
    // The bodies that left their room, ascending; and a copy a search walks.
    std::vector<std::uint32_t> m_strays;
    std::vector<std::uint32_t> m_walkedStrays;
    // No obstacle is a body, so none moves during the step.
    bool m_obstaclesStill = true;
    FiledGrid m_obstacleGrid;
    std::vector<Filed> m_filed;
    // The ids whose m_filed entry this step set.
    std::vector<Core::EntityId> m_filedIds;
    // A search's entries.
    std::vector<std::uint32_t> m_candidates;
    // Buffers kept from step to step.
    std::vector<Core::EntityId> m_order;
    std::vector<BodyGrid::Entry> m_entries;
    // The partners of every entity in the queue at the step's start: those of entity e
    // are m_partners[m_partnerStart[e] .. m_partnerStart[e + 1]).
    std::vector<std::uint32_t> m_partnerStart;
    std::vector<std::uint32_t> m_partnerFill;
    std::vector<Core::EntityId> m_partners;
    std::vector<std::pair<Core::EntityId, Core::EntityId>> m_queuedPairs;
    // The partners of m_markedEntity are the entities whose mark is m_markStamp.
    std::vector<std::uint32_t> m_marks;
    std::uint32_t m_markStamp = 0;
    std::optional<Core::EntityId> m_markedEntity;
    // Open from the step's first post that may add a message to its end. The step looks up
    // the pairs queued at its start itself (queuedAtStart), so the burst holds only the
    // pairs the step posts.
    std::optional<MessageSystem::PostBurst> m_burst;
    // The names of this step, bound at its start; null when there is no such container.
    std::shared_ptr<Core::ComponentContainer<NameComponent>> m_names;
    Core::ComponentLookup<NameComponent> m_nameLookup;
};
