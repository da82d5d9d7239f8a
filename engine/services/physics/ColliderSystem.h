// Collider shapes in use: the overlap test of two colliders, the push-out
// operations contact resolution uses, and the once-a-frame search for contacts of
// circles with triggers and of rectangles with each other. The physics system
// turns the contacts found here into collision messages on the next frame.
#pragma once

#include "engine/core/System.h"
#include "engine/core/Types.h"
#include "engine/services/physics/BodyGrid.h"
#include "engine/services/physics/Collider.h"
#include "engine/core/Transform.h"

#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

class TransformSystem;

class ColliderSystem : public Core::System<ColliderCircle, ColliderRect, Transform, ColliderEllipse> {
public:
    using Contact = std::pair<Core::EntityId, Core::EntityId>;

    ColliderSystem(std::shared_ptr<Core::EntityManager> manager, std::shared_ptr<TransformSystem> transformSystem);

    // Phase 3 searches for contacts with the game clock's step; nothing else.
    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "Collider System"; }

    // The contact search; does nothing while the game clock stands still (dt 0).
    void Update(float dt);

    // The entity's circle collider, else its rectangle, else its ellipse, else null.
    Collider* getCollider(Core::EntityId entity);

    // Whether two colliders at two positions overlap; touching counts. False when
    // either is missing, disabled or a bare Collider. Inline: every queued message is
    // tested each frame.
    static bool collide(const Collider* a, const Collider* b, glm::vec2 positionA, glm::vec2 positionB)
    {
        if (a == nullptr || b == nullptr || !a->enable || !b->enable) {
            return false;
        }
        return shapesOverlap(shapeOf(*a), shapeOf(*b), positionA, positionB);
    }

    // Moves the circle entity out of the rectangle entity along the axis that needs
    // the shorter push (ties along y) and returns the distances from the circle's
    // centre to the nearest point of the rectangle, measured before the move.
    // (0, 0) and no move when either entity lacks its collider or Transform.
    glm::vec2 pushCircleOutOfRect(Core::EntityId rectEntity, Core::EntityId circleEntity);
    // The same on components found already: circle is the circle entity's collider and
    // circlePosition its Transform position, which is moved.
    static glm::vec2 pushCircleOutOfRect(const ColliderRect& rectangle, glm::vec2 rectanglePosition,
                                         const Collider& circle, glm::vec2& circlePosition);

    // Pushes circle A (when mobile) away from B by writing positionA, and returns
    // the two separation vectors used as bounce normals. B is never moved.
    static std::pair<glm::vec2, glm::vec2> separateCircles(const Collider& circleA, const Collider& circleB,
                                                           glm::vec2& positionA, glm::vec2 positionB);
    // Where separateCircles puts a mobile circle A of radius radiusA, away from B.
    static glm::vec2 pushedAway(float radiusA, glm::vec2 positionA, glm::vec2 positionB);

    // The contacts found by the latest search, each unordered pair once, in the
    // order found. The physics takes them from the back.
    const std::vector<Contact>& contacts() const { return m_contacts; }
    std::optional<Contact> takeContact();
    // Lists the pair unless it is listed already in either order.
    void addContact(Core::EntityId a, Core::EntityId b);

    // Whether Update lists the pairs it finds from the way it walks, when no contact is left
    // over from before (true), or looks every pair up among the listed ones; both list the
    // same pairs in the same order.
    bool m_listsWithoutLookUp = true;

    const std::shared_ptr<TransformSystem>& transformSystem() const { return m_transformSystem; }

private:
    struct PairHash {
        std::size_t operator()(const Contact& pair) const;
    };

    static Contact unordered(Core::EntityId a, Core::EntityId b);

    // A collider of the search with its Transform, shape and enlarged box (none for a
    // shape that touches nothing).
    struct Placed {
        Core::EntityId id;
        Transform* transform;
        ColliderShape shape;
        std::optional<BodyGrid::Box> box;
        // A trigger (noResolve).
        bool trigger;
        // A circle entry, in the triggers list.
        bool circle;
        // The entity is in both the circle and the rectangle list: its pairs may be found
        // more than once in ways the walk cannot tell.
        bool twoShapes;
    };
    void gather();
    // Each pair the walk finds once, from the first side that finds it.
    void listWithoutLookUp();
    // Every pair found, each looked up among the listed pairs.
    void listLookingUp();
    // m_listed is made to hold every listed pair again, if it does not.
    void completeListed();
    // The search's lists, kept from frame to frame.
    std::vector<Placed> m_circleEntities;
    std::vector<Placed> m_triggers;
    std::vector<Placed> m_rectangleEntities;

    std::shared_ptr<TransformSystem> m_transformSystem;
    std::vector<Contact> m_contacts;
    // The listed pairs with the smaller id first, so a listed pair is found at once. It holds
    // every listed pair only while m_listedComplete: a search that lists without look-ups
    // keeps here only the pairs of entities with two shapes, and it is completed when a
    // look-up needs it.
    std::unordered_set<Contact, PairHash> m_listed;
    bool m_listedComplete = true;
};
