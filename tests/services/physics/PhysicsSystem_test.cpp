/*
 * Tests PhysicsSystem's step: integrating velocity and position, holding arena bodies inside the
 * arena, destroying projectiles that leave it, resolving circle and rectangle contacts by
 * separating, bouncing or exchanging velocities, and posting, keeping and withdrawing contact
 * messages through MessageSystem. PhysicsWorld wires one EntityManager to a TransformSystem, a
 * ColliderSystem, a MessageSystem and the PhysicsSystem. PhysicsSystemTest adds entity builders
 * and a frame that runs the three systems in order. The later worlds fill two identical scenes
 * from one seed, step one through the grid search and one through the all-pairs search, and
 * require the text from state() to match bit for bit after every step.
 */
#include "engine/services/physics/PhysicsSystem.h"

#include "engine/core/EntityManager.h"
#include "engine/core/MessageSystem.h"
#include "engine/core/TimeChannels.h"
#include "engine/core/TransformSystem.h"
#include "engine/data/NameComponent.h"

#include <gtest/gtest.h>

#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// One step at 60 per second. Tests that call Update(frame) directly and those that go through
// run() both rely on frameTime being set to this value.
constexpr float frame = 1.0f / 60.0f;

// Brace-initialised in member order, so a plan such as {{0, 0}, {1, 0}, Projectile, 0.1f} keeps
// elasticity 0, mass 1, mobile true and no name.
struct BodyPlan {
    glm::vec2 position{0, 0};
    glm::vec2 velocity{0, 0};
    std::int32_t type = ArenaBody;
    float radius = 0.2f;
    float elasticity = 0.0f;
    float mass = 1.0f;
    bool mobile = true;
    // A null name means no NameComponent. By default, contacts with an unnamed side post no
    // message.
    const char* name = nullptr;
};

// The containers and systems a physics step runs on.
struct PhysicsWorld {
    PhysicsWorld()
    {
        manager->addTable(std::make_shared<Core::ComponentTable<PhysicComponent>>());
        manager->addTable(std::make_shared<Core::ComponentTable<Transform>>());
        manager->addTable(std::make_shared<Core::ComponentTable<ParentComponent>>());
        manager->addTable(std::make_shared<Core::ComponentSparseTable<DeriveComponent>>());
        manager->addTable(std::make_shared<Core::ComponentTable<SubTexture>>());
        manager->addTable(std::make_shared<Core::ComponentTable<ColliderCircle>>());
        manager->addTable(std::make_shared<Core::ComponentTable<ColliderRect>>());
        manager->addTable(std::make_shared<Core::ComponentTable<ColliderEllipse>>());
        manager->addTable(std::make_shared<Core::ComponentTable<NameComponent>>());
        // The systems are built after every table is added, and in dependency order:
        // ColliderSystem and PhysicsSystem need the TransformSystem, and PhysicsSystem also needs
        // the ColliderSystem and MessageSystem.
        transforms = std::make_shared<TransformSystem>(manager);
        colliders = std::make_shared<ColliderSystem>(manager, transforms);
        messages = std::make_shared<MessageSystem>(manager);
        physics = std::make_shared<PhysicsSystem>(manager, transforms, colliders, messages);
    }

    std::shared_ptr<Core::EntityManager> manager = std::make_shared<Core::EntityManager>();
    std::shared_ptr<TransformSystem> transforms;
    std::shared_ptr<ColliderSystem> colliders;
    std::shared_ptr<MessageSystem> messages;
    std::shared_ptr<PhysicsSystem> physics;
};

class PhysicsSystemTest : public testing::Test, public PhysicsWorld {
protected:
    // Time scale and frameTime are process-wide. Every test starts at scale 1 and one frame, and
    // TearDown restores scale 1 so a test that pauses the clock cannot freeze the tests after it.
    void SetUp() override
    {
        setTimeScale(0, 1.0);
        frameTime = frame;
    }

    void TearDown() override { setTimeScale(0, 1.0); }

    // Every placed entity has scale (1, 1), so collider radii and sizes act as given.
    Core::EntityId place(glm::vec2 position, const char* name = nullptr)
    {
        const Core::EntityId id = manager->createEntity();
        Transform transform;
        transform.m_pos = position;
        transform.m_scale = {1, 1};
        manager->getTable<Transform>()->set(id, transform);
        if (name != nullptr) {
            manager->getTable<NameComponent>()->set(id, NameComponent{name});
        }
        return id;
    }

    Core::EntityId addBody(const BodyPlan& plan)
    {
        const Core::EntityId id = place(plan.position, plan.name);
        PhysicComponent body;
        body.type = static_cast<entityType>(plan.type);
        body.m_vel = plan.velocity;
        body.m_elasticity = plan.elasticity;
        body.m_mass = plan.mass;
        manager->getTable<PhysicComponent>()->set(id, body);
        ColliderCircle collider;
        collider.radius = plan.radius;
        collider.mobile = plan.mobile;
        // Every body built here takes part in physics and is enabled; only its mobility follows
        // the plan.
        collider.physics = true;
        collider.enable = true;
        manager->getTable<ColliderCircle>()->set(id, collider);
        return id;
    }

    Core::EntityId addRect(glm::vec2 position, glm::vec2 size, bool trigger, const char* name = nullptr)
    {
        const Core::EntityId id = place(position, name);
        ColliderRect collider;
        // Shape 1 makes isRectangleShape true for this collider; a trigger sets noResolve.
        collider.type = 1;
        collider.m_wh = size;
        collider.enable = true;
        collider.noResolve = trigger;
        manager->getTable<ColliderRect>()->set(id, collider);
        return id;
    }

    // One frame of the three systems in run-list order.
    void runFrame()
    {
        // Messages start the frame before physics runs, and the collider search runs after it. A
        // contact the collider system finds in one frame is therefore posted by physics on the
        // next frame.
        messages->run(Core::Phases::FrameStart);
        physics->run(Core::Phases::Update);
        colliders->run(Core::Phases::Update);
    }

    // These accessors return references, so tests can move an entity or change a collider in place
    // between steps.
    PhysicComponent& body(Core::EntityId id) { return manager->getTable<PhysicComponent>()->getRef(id); }
    glm::vec2& position(Core::EntityId id) { return manager->getTable<Transform>()->getRef(id).m_pos; }
    ColliderCircle& circle(Core::EntityId id) { return manager->getTable<ColliderCircle>()->getRef(id); }

};

TEST_F(PhysicsSystemTest, TheNewVelocityMovesTheBodyInTheSameStep)
{
    const Core::EntityId id = place({1, 1});
    PhysicComponent free;
    free.type = static_cast<entityType>(7);
    free.m_vel = {1, 0};
    free.m_accel = {0, 2};
    manager->getTable<PhysicComponent>()->set(id, free);
    // The velocity is updated first and the new one moves the body. With dt 0.5: (1, 0) + (0, 2) *
    // 0.5 = (1, 1), then (1, 1) + (1, 1) * 0.5 = (1.5, 1.5). m_pPos keeps the position from before
    // the step.
    physics->Update(0.5f);
    EXPECT_EQ(body(id).m_pPos, glm::vec2(1, 1));
    EXPECT_EQ(body(id).m_vel, glm::vec2(1, 1));
    EXPECT_EQ(position(id), glm::vec2(1.5f, 1.5f));
}

struct ProjectileCase {
    glm::vec2 position;
    bool survives;
};

class ProjectileArenaTest : public PhysicsSystemTest, public testing::WithParamInterface<ProjectileCase> {};

TEST_P(ProjectileArenaTest, LeavingTheArenaDestroysItBeforeAnyContact)
{
    const ProjectileCase& c = GetParam();
    // The projectile and the customer share a centre and each has radius 0.1, so a projectile that
    // survives always overlaps the customer and posts exactly one message.
    const Core::EntityId projectile = addBody({c.position, {0, 0}, Projectile, 0.1f, 0, 1, true, "Axe"});
    // A customer right on top of it: a destroyed projectile never reaches it.
    addBody({c.position, {0, 0}, 3, 0.1f, 0, 1, false, "Customer"});
    physics->Update(frame);
    EXPECT_EQ(manager->isAlive(projectile), c.survives);
    EXPECT_EQ(manager->getTable<PhysicComponent>()->has(projectile), c.survives);
    EXPECT_EQ(manager->getTable<Transform>()->has(projectile), c.survives);
    // A destroyed projectile loses its entity, body and transform within the same Update, and
    // posts no message.
    EXPECT_EQ(messages->m_messages.size(), c.survives ? 1u : 0u);
}

// A projectile at (-2.5, 1.5) survives while one at -2.51 is destroyed, so that corner counts as
// inside. (2.6, 0) and (0, -1.6) lie outside.
INSTANTIATE_TEST_SUITE_P(Limits, ProjectileArenaTest,
                         testing::Values(ProjectileCase{{2.6f, 0}, false}, ProjectileCase{{2.4f, 1.45f}, true},
                                         ProjectileCase{{-2.51f, 0}, false}, ProjectileCase{{0, -1.6f}, false},
                                         ProjectileCase{{-2.5f, 1.5f}, true}));

TEST_F(PhysicsSystemTest, ProjectileDestroyedMidStepLeavesTheOtherBodiesSteppingSafely)
{
    // The leaving projectile is created before the other body. After it is destroyed during the
    // step, the other body must still move its full 1 * frame.
    const Core::EntityId leaving = addBody({{2.6f, 0}, {0, 0}, Projectile, 0.1f});
    const Core::EntityId later = addBody({{0, 0}, {1, 0}, ArenaBody});
    physics->Update(frame);
    EXPECT_FALSE(manager->isAlive(leaving));
    EXPECT_FLOAT_EQ(position(later).x, frame);
}

// With elasticity 0, a wall stops only the axis that hits it. The top body at y 1.3 with radius
// 0.2 is held at 1.15 and loses both y velocity and y acceleration. The bottom one moving down
// from -0.8 is held at -0.7, and the side one at x 2.45 is held at 2.3. Each keeps its motion on
// the other axis.
TEST_F(PhysicsSystemTest, ArenaCircleStopsOnlyOnTheAxisThatHitsAWall)
{
    const Core::EntityId top = addBody({{0, 1.3f}, {0, 1}, ArenaBody, 0.2f});
    body(top).m_accel = {0, 3};
    const Core::EntityId free = addBody({{-1, 0}, {0.5f, 1}, ArenaBody, 0.2f});
    const Core::EntityId bottom = addBody({{1, -0.8f}, {0.5f, -1}, ArenaBody, 0.2f});
    const Core::EntityId side = addBody({{2.45f, 0.5f}, {1, 0.5f}, ArenaBody, 0.2f});
    physics->Update(frame);

    EXPECT_FLOAT_EQ(position(top).y, 1.15f);
    EXPECT_EQ(body(top).m_vel.y, 0.0f);
    EXPECT_EQ(body(top).m_accel.y, 0.0f);

    // Clear of the walls: it keeps moving both ways.
    EXPECT_EQ(body(free).m_vel, glm::vec2(0.5f, 1));
    EXPECT_FLOAT_EQ(position(free).y, frame);

    EXPECT_FLOAT_EQ(position(bottom).y, -0.7f);
    EXPECT_EQ(body(bottom).m_vel, glm::vec2(0.5f, 0));

    EXPECT_FLOAT_EQ(position(side).x, 2.3f);
    EXPECT_EQ(body(side).m_vel, glm::vec2(0, 0.5f));
}

// A size given negative in data holds the rectangle exactly as the positive size does.
TEST_F(PhysicsSystemTest, ArenaRectangleIsHeldOnlyWhenWhollyOutside)
{
    // For a 1 by 1 box: the one at x 2.8 still overlaps the arena and is left alone, the one at
    // 3.1 lies wholly outside and is put back to x 2.0, and the one at y -1.9 goes to -0.85.
    for (const glm::vec2 size : {glm::vec2(1, 1), glm::vec2(-1, 1), glm::vec2(1, -1), glm::vec2(-1, -1)}) {
        const auto addRectBody = [&](glm::vec2 at) {
            const Core::EntityId id = addRect(at, size, false);
            PhysicComponent box;
            box.type = ArenaBody;
            box.m_vel = {0.0f, 0.0f};
            manager->getTable<PhysicComponent>()->set(id, box);
            return id;
        };
        const Core::EntityId overhanging = addRectBody({2.8f, 0});
        const Core::EntityId outside = addRectBody({3.1f, 0});
        const Core::EntityId below = addRectBody({0, -1.9f});
        physics->Update(frame);
        EXPECT_FLOAT_EQ(position(overhanging).x, 2.8f) << size.x << ", " << size.y;
        EXPECT_FLOAT_EQ(position(outside).x, 2.0f) << size.x << ", " << size.y;
        EXPECT_FLOAT_EQ(position(below).y, -0.85f) << size.x << ", " << size.y;
        // Each pass destroys its boxes, so the next sign combination starts with an empty arena.
        for (const Core::EntityId id : {overhanging, outside, below}) manager->destroyEntity(id);
    }
}

// The loose body lies far outside at y 5 but has no collider, so it is not held. The unplaced body
// has no Transform at all, and the step must run past it.
TEST_F(PhysicsSystemTest, BodyWithoutColliderOrTransformIsNotHeld)
{
    const Core::EntityId loose = place({0, 5});
    PhysicComponent arena;
    arena.type = ArenaBody;
    manager->getTable<PhysicComponent>()->set(loose, arena);
    const Core::EntityId unplaced = manager->createEntity();
    manager->getTable<PhysicComponent>()->set(unplaced, arena);
    physics->Update(frame);
    EXPECT_EQ(position(loose), glm::vec2(0, 5));
}

TEST_F(PhysicsSystemTest, ProjectileHitsOnceAndIsDisarmed)
{
    // Radii 0.1 each with centres 0.15 apart overlap by 0.05 before the axe moves.
    const Core::EntityId axe = addBody({{0, 0}, {1, 0}, Projectile, 0.1f, 0, 1, true, "AxeBullet"});
    const Core::EntityId player = addBody({{0.15f, 0}, {0, 0}, ArenaBody, 0.1f, 0, 1, true, "Player"});
    runFrame();
    ASSERT_EQ(messages->m_messages.size(), 1u);
    const Message& hit = messages->m_messages[0];
    EXPECT_EQ(hit.entityA, axe);
    EXPECT_EQ(hit.entityB, player);
    EXPECT_EQ(hit.kind, 0);
    EXPECT_EQ(hit.typeA, Projectile);
    EXPECT_EQ(hit.typeB, ArenaBody);
    EXPECT_EQ(hit.nameA, "AxeBullet");
    EXPECT_EQ(hit.nameB, "Player");
    // The projectile's own collider is disabled after the hit, which is what keeps it from hitting
    // again.
    EXPECT_FALSE(circle(axe).enable);

    // Disarmed, it no longer touches anything: the hit is withdrawn and never posted again.
    for (int count = 0; count < 3; ++count) {
        runFrame();
    }
    EXPECT_TRUE(messages->m_messages.empty());
}

TEST_F(PhysicsSystemTest, BodiesOfDifferentKindsExchangeMomentumAndSeparate)
{
    // Centres 0.39 apart with radius 0.2 each overlap. The kinds differ, so velocities are
    // exchanged.
    const Core::EntityId heavy = addBody({{-0.195f, 0}, {1, 0}, ArenaBody, 0.2f, 1.0f, 2.0f, true, "Player"});
    const Core::EntityId light = addBody({{0.195f, 0}, {-1, 0}, 3, 0.2f, 1.0f, 1.0f, true, "Customer"});
    const float momentumBefore = 2.0f * 1.0f + 1.0f * -1.0f;
    runFrame();

    // Elasticity 1, masses 2 and 1: v1' = ((2 - 1) * 1 + 2 * 1 * -1) / 3 = -1/3 and v2' = (2 * 2 *
    // 1 + (1 - 2) * -1) / 3 = 5/3. The momentum 2 * 1 - 1 = 1 is kept.
    EXPECT_NEAR(body(heavy).m_vel.x, -1.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(body(light).m_vel.x, 5.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(2.0f * body(heavy).m_vel.x + body(light).m_vel.x, momentumBefore, 1e-5f);
    EXPECT_NEAR(body(heavy).m_vel.y, 0.0f, 1e-5f);
    ASSERT_EQ(messages->m_messages.size(), 1u);
    EXPECT_EQ(messages->m_messages[0].typeA, ArenaBody);
    EXPECT_EQ(messages->m_messages[0].typeB, 3);

    // Ten more frames carry the bodies apart past touching distance (0.4 between centres), and the
    // collision message has been dropped.
    for (int count = 0; count < 10; ++count) {
        runFrame();
    }
    EXPECT_GT(position(light).x - position(heavy).x, 0.4f);
    EXPECT_TRUE(messages->m_messages.empty());
}

// Both bodies are arena bodies of one kind, so there is no exchange, and both are mobile, so
// neither bounces. Only their positions are pushed apart.
TEST_F(PhysicsSystemTest, SameKindInelasticCirclesSeparateButKeepTheirVelocities)
{
    const Core::EntityId first = addBody({{0, 0}, {0.5f, 0}, ArenaBody, 0.2f});
    const Core::EntityId second = addBody({{0.3f, 0}, {0, 0.5f}, ArenaBody, 0.2f});
    physics->Update(frame);
    EXPECT_EQ(body(first).m_vel, glm::vec2(0.5f, 0));
    EXPECT_EQ(body(second).m_vel, glm::vec2(0, 0.5f));
    // The first body ends left of where its own 0.5 * frame move alone would put it, and the
    // second ends right of its start at 0.3.
    EXPECT_LT(position(first).x, 0.5f * frame);
    EXPECT_GT(position(second).x, 0.3f);
}

// Two circles in contact, in every mix of mobility, body kind (none, arena body, projectile,
// another), elasticity and mass, against the response written out plainly: separate them,
// then exchange, bounce A, stop, or bounce B. Positions and velocities are compared bit
// for bit.
TEST_F(PhysicsSystemTest, TwoCirclesRespondAsSeparatingThenBouncingOrExchanging)
{
    // A fixed seed replays the same 400 pairs on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> near(-0.2f, 0.2f);
    std::uniform_real_distribution<float> speed(-2.0f, 2.0f);
    // -1 stands for a bare circle with no PhysicComponent; every other entry is a body kind, so
    // some pairs are of one kind and some of two.
    const std::int32_t kinds[] = {-1, ArenaBody, Projectile, 0, 3};
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE(trial);
        const auto make = [&](glm::vec2 at) {
            const std::int32_t kind = kinds[random() % 5];
            Core::EntityId id = 0;
            // A bare circle keeps its random radius but gets no body. Only its position and flags
            // matter to the contact.
            if (kind < 0) {
                id = place(at);
                ColliderCircle collider;
                collider.radius = 0.1f + near(random) / 4.0f;
                collider.enable = true;
                manager->getTable<ColliderCircle>()->set(id, collider);
            } else {
                id = addBody({at, {speed(random), speed(random)}, kind, 0.1f + near(random) / 4.0f,
                              random() % 3 == 0 ? 0.0f : 0.7f, random() % 2 == 0 ? 1.0f : 2.5f});
                body(id).m_accel = {speed(random), speed(random)};
            }
            // Mobility is rolled for bare circles and bodies alike, so immobile bodies are covered
            // too.
            circle(id).mobile = random() % 3 != 0;
            return id;
        };
        const Core::EntityId a = make({near(random), near(random)});
        const glm::vec2 offset(near(random), near(random));
        // Every tenth trial puts b exactly on a's centre, the case with no direction to separate
        // along.
        const Core::EntityId b = make(position(a) + (trial % 10 == 0 ? glm::vec2(0.0f) : offset));

        // The response written out, on copies.
        ColliderCircle circleA = circle(a);
        ColliderCircle circleB = circle(b);
        glm::vec2 positionA = position(a);
        const glm::vec2 positionB = position(b);
        std::optional<PhysicComponent> bodyA;
        std::optional<PhysicComponent> bodyB;
        if (auto found = manager->getTable<PhysicComponent>()->get(a)) {
            bodyA = **found;
        }
        if (auto found = manager->getTable<PhysicComponent>()->get(b)) {
            bodyB = **found;
        }
        // separateCircles may move the positionA copy; positionB is const, so b is expected to
        // stay where it stands.
        const auto [separationA, separationB] = ColliderSystem::separateCircles(circleA, circleB, positionA, positionB);
        const bool arenaA = bodyA && bodyA->type == ArenaBody;
        const bool arenaB = bodyB && bodyB->type == ArenaBody;
        // Branch order matters. The exchange needs two mobile bodies of different kinds. Otherwise
        // an arena body bounces along its own separation off an immobile partner, with A tried
        // before B.
        if (circleA.mobile && circleB.mobile && bodyA && bodyB && bodyA->type != bodyB->type) {
            bodyA->exchangeVelocities(positionA, *bodyB, positionB);
        } else if (!circleB.mobile && arenaA) {
            bodyA->bounce(separationA);
        } else if (!circleA.mobile && arenaB) {
            bodyB->bounce(separationB);
        }

        // bits() compares the two floats of a vec2 as one 64-bit word, so even a change from 0 to
        // -0 fails the check.
        physics->resolveContact(a, b);
        const auto bits = [](glm::vec2 value) {
            std::uint64_t word = 0;
            std::memcpy(&word, &value, sizeof value);
            return word;
        };
        EXPECT_EQ(bits(position(a)), bits(positionA));
        EXPECT_EQ(bits(position(b)), bits(positionB));
        for (const auto& [id, expected] : {std::make_pair(a, bodyA), std::make_pair(b, bodyB)}) {
            if (expected) {
                EXPECT_EQ(bits(body(id).m_vel), bits(expected->m_vel));
                EXPECT_EQ(bits(body(id).m_accel), bits(expected->m_accel));
            }
        }
        // Both entities are destroyed so that the next trial's pair touches nothing left over.
        manager->destroyEntity(a);
        manager->destroyEntity(b);
    }
}

TEST_F(PhysicsSystemTest, BodyBouncesOffAFixedObstacle)
{
    // Ball at -0.3 with radius 0.2 and elasticity 1. The counter is 0.3 wide at 0, so its left
    // edge is at -0.15.
    const Core::EntityId ball = addBody({{-0.3f, 0}, {1, 0}, ArenaBody, 0.2f, 1.0f, 1.0f, true, "Player"});
    const Core::EntityId wall = addRect({0, 0}, {0.3f, 1}, false, "Counter");
    physics->Update(frame);
    // The ball first moves to about -0.283 and overlaps the counter. It is pushed back to touch it
    // at -0.15 - 0.2 = -0.35, and its x velocity is fully reflected to -1.
    EXPECT_FLOAT_EQ(body(ball).m_vel.x, -1.0f);
    EXPECT_NEAR(position(ball).x, -0.35f, 1e-5f);
    ASSERT_EQ(messages->m_messages.size(), 1u);
    EXPECT_EQ(messages->m_messages[0].entityA, ball);
    EXPECT_EQ(messages->m_messages[0].entityB, wall);
    EXPECT_EQ(messages->m_messages[0].typeA, ArenaBody);
    // The counter has no PhysicComponent and is reported with kind 0.
    EXPECT_EQ(messages->m_messages[0].typeB, 0);
}

TEST_F(PhysicsSystemTest, UnnamedPairsAreResolvedWithoutMessages)
{
    // The ball has no name, so the counter's name alone posts nothing, although the bounce still
    // happens.
    const Core::EntityId ball = addBody({{-0.3f, 0}, {1, 0}, ArenaBody, 0.2f, 1.0f});
    addRect({0, 0}, {0.3f, 1}, false, "Counter");
    physics->Update(frame);
    EXPECT_FLOAT_EQ(body(ball).m_vel.x, -1.0f);
    EXPECT_TRUE(messages->m_messages.empty());
}

TEST_F(PhysicsSystemTest, TouchingPairIsQueuedOnceAndHandledOnceApart)
{
    // The player reaches x 0.2. The station is 0.5 wide at 0.3, so it starts at 0.05; they touch
    // with the station as a trigger.
    const Core::EntityId player = addBody({{0, 0}, {0, 0}, ArenaBody, 0.2f, 0, 1, true, "Player"});
    const Core::EntityId station = addRect({0.3f, 0}, {0.5f, 0.5f}, true, "FishStation");

    runFrame();
    EXPECT_TRUE(messages->m_messages.empty()) << "the collider system's contact is posted on the next frame";
    EXPECT_EQ(colliders->contacts().size(), 1u);

    // While the pair stays in contact, the single message is kept, not duplicated, with both
    // pending flags set.
    for (int count = 0; count < 3; ++count) {
        runFrame();
        ASSERT_EQ(messages->m_messages.size(), 1u);
        const Message& touch = messages->m_messages[0];
        EXPECT_EQ(touch.entityA, player);
        EXPECT_EQ(touch.entityB, station);
        // Contacts taken from the collider search carry kind 0 on both sides, even though the
        // player is an arena body.
        EXPECT_EQ(touch.typeA, 0);
        EXPECT_EQ(touch.typeB, 0);
        EXPECT_EQ(touch.nameB, "FishStation");
        EXPECT_TRUE(touch.pendingA && touch.pendingB);
    }

    // Once the player is moved clear, the next frame keeps the message with both flags cleared,
    // and the frame after drops it.
    position(player) = {-1.5f, 0};
    runFrame();
    ASSERT_EQ(messages->m_messages.size(), 1u);
    EXPECT_FALSE(messages->m_messages[0].pendingA || messages->m_messages[0].pendingB);
    runFrame();
    EXPECT_TRUE(messages->m_messages.empty());
}

TEST_F(PhysicsSystemTest, MessageOfAnEntityThatLostItsTransformIsWithdrawn)
{
    const Core::EntityId player = addBody({{0, 0}, {0, 0}, ArenaBody, 0.2f, 0, 1, true, "Player"});
    addRect({0.3f, 0}, {0.5f, 0.5f}, true, "FishStation");
    runFrame();
    runFrame();
    ASSERT_EQ(messages->m_messages.size(), 1u);
    // Removing only the transform, without moving or destroying the player, is enough for the next
    // step to clear both pending flags.
    manager->getTable<Transform>()->remove(player);
    physics->Update(frame);
    EXPECT_FALSE(messages->m_messages[0].pendingA || messages->m_messages[0].pendingB);
}

TEST_F(PhysicsSystemTest, ContactsOfUnnamedEntitiesAreDropped)
{
    addBody({{0, 0}, {0, 0}, ArenaBody, 0.2f});
    addRect({0.3f, 0}, {0.5f, 0.5f}, true, "FishStation");
    runFrame();
    runFrame();
    EXPECT_TRUE(messages->m_messages.empty());
    // The contact itself is still found and kept; only its message is held back.
    EXPECT_EQ(colliders->contacts().size(), 1u);
}

TEST_F(PhysicsSystemTest, PostingUnnamedContactsReportsEveryPairWithTheNamesItHas)
{
    // With this flag set, pairs are posted even when a name is missing, and a missing name is left
    // empty.
    physics->m_postUnnamedContacts = true;
    // A body pushed by an obstacle, neither named; a named player on an unnamed station.
    const Core::EntityId ball = addBody({{-0.3f, 0}, {1, 0}, ArenaBody, 0.2f, 1.0f});
    // The counter is created without a name, so neither side of the push has one.
    const Core::EntityId counter = addRect({0, 0}, {0.3f, 1}, false);
    const Core::EntityId player = addBody({{1.5f, 0}, {0, 0}, ArenaBody, 0.2f, 0, 1, true, "Player"});
    const Core::EntityId station = addRect({1.8f, 0}, {0.5f, 0.5f}, true);
    runFrame();
    ASSERT_EQ(messages->m_messages.size(), 1u);
    const Message& push = messages->m_messages[0];
    EXPECT_EQ(push.entityA, ball);
    EXPECT_EQ(push.entityB, counter);
    EXPECT_EQ(push.nameA, "");
    EXPECT_EQ(push.nameB, "");

    // The collider system's contact is posted on the next frame; the pushed ball's is
    // withdrawn, as it was pushed apart.
    runFrame();
    ASSERT_EQ(messages->m_messages.size(), 1u);
    const Message& touch = messages->m_messages[0];
    EXPECT_EQ(touch.entityA, player);
    EXPECT_EQ(touch.entityB, station);
    EXPECT_EQ(touch.nameA, "Player");
    EXPECT_EQ(touch.nameB, "");
    EXPECT_TRUE(touch.pendingA && touch.pendingB);
}

TEST_F(PhysicsSystemTest, StandsStillWhileTheGameClockDoes)
{
    // The player moves at (1, 1). Moving it clear before the pause means an unpaused step would
    // both move it and drop the contact.
    const Core::EntityId player = addBody({{0, 0}, {1, 1}, ArenaBody, 0.2f, 0, 1, true, "Player"});
    addRect({0.3f, 0}, {0.5f, 0.5f}, true, "FishStation");
    runFrame();
    runFrame();
    position(player) = {-1.5f, 0};
    const glm::vec2 before = position(player);
    ASSERT_EQ(colliders->contacts().size(), 1u);
    ASSERT_EQ(messages->m_messages.size(), 1u);

    // Scale 0 stops the game clock. The frames below must move nothing, keep the collider contact,
    // and withdraw no message.
    setTimeScale(0, 0.0);
    for (int count = 0; count < 3; ++count) {
        runFrame();
    }
    EXPECT_EQ(position(player), before);
    EXPECT_EQ(colliders->contacts().size(), 1u);
    ASSERT_EQ(messages->m_messages.size(), 1u);
    EXPECT_TRUE(messages->m_messages[0].pendingA) << "nothing is withdrawn during a pause";

    // At scale 1 again, the player moves by its velocity and the contact, whose entities are now
    // far apart, is dropped.
    setTimeScale(0, 1.0);
    runFrame();
    EXPECT_NE(position(player), before);
    EXPECT_TRUE(colliders->contacts().empty());
}

TEST_F(PhysicsSystemTest, TriggerBodiesTestNothing)
{
    // The trigger body is not pushed and posts nothing, and the only body it overlaps has its
    // collider disabled as well.
    const Core::EntityId trigger = addBody({{0, 0}, {0, 0}, ArenaBody, 0.2f, 0, 1, true, "Zone"});
    circle(trigger).noResolve = true;
    const Core::EntityId other = addBody({{0.1f, 0}, {0, 0}, 3, 0.2f, 0, 1, false, "Customer"});
    circle(other).enable = false;
    physics->Update(frame);
    EXPECT_EQ(position(trigger), glm::vec2(0, 0));
    EXPECT_TRUE(messages->m_messages.empty());
}

// Six bodies on one spot that touch each other and never move: every pair is found in
// every step, in the order (0,1), (0,2) ... (4,5). A pair queued already, in either
// order, keeps its queued message; every other pair is posted once, in that order.
class QueuedPairTest : public PhysicsSystemTest,
                       public testing::WithParamInterface<std::vector<std::pair<int, int>>> {};

TEST_P(QueuedPairTest, OnlyPairsNotQueuedArePosted)
{
    std::vector<Core::EntityId> bodies;
    for (int index = 0; index < 6; ++index) {
        // Named after their place, which ids need not follow.
        const std::string name = "B" + std::to_string(index);
        // Immobile type 0 bodies of radius 0.2 on one spot all overlap and never move, so every
        // step finds all 15 pairs.
        bodies.push_back(addBody({{0, 0}, {0, 0}, 0, 0.2f, 0, 1, false, nullptr}));
        manager->getTable<NameComponent>()->set(bodies.back(), NameComponent{name});
    }
    // The bystander has no collider. Pairs with it, written -1 in the parameters, exist only as
    // queued messages.
    const Core::EntityId bystander = place({5, 0}, "Bystander");
    // Queued messages carry nameA "Old" so the checks can tell them apart from messages the step
    // posts.
    const auto queue = [&](Core::EntityId a, Core::EntityId b) {
        Message message;
        message.entityA = a;
        message.entityB = b;
        message.nameA = "Old";
        messages->post(message);
    };
    std::vector<std::pair<Core::EntityId, Core::EntityId>> expected;
    for (const auto& [a, b] : GetParam()) {
        const Core::EntityId first = a < 0 ? bystander : bodies[static_cast<std::size_t>(a)];
        const Core::EntityId second = b < 0 ? bystander : bodies[static_cast<std::size_t>(b)];
        queue(first, second);
        expected.emplace_back(first, second);
    }
    const auto queued = [&](Core::EntityId a, Core::EntityId b) {
        return std::any_of(expected.begin(), expected.end(), [&](const auto& pair) {
            return (pair.first == a && pair.second == b) || (pair.first == b && pair.second == a);
        });
    };
    // Expected order: the queued messages in queue order, then each pair that was not queued, with
    // the earlier-created body first, in creation order.
    const std::size_t before = expected.size();
    for (std::size_t a = 0; a < bodies.size(); ++a) {
        for (std::size_t b = a + 1; b < bodies.size(); ++b) {
            if (!queued(bodies[a], bodies[b])) {
                expected.emplace_back(bodies[a], bodies[b]);
            }
        }
    }

    // The second step must post nothing new, because by then every pair is queued.
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        physics->Update(frame);
        ASSERT_EQ(messages->m_messages.size(), expected.size());
        for (std::size_t at = 0; at < expected.size(); ++at) {
            const Message& message = messages->m_messages[at];
            EXPECT_EQ(std::make_pair(message.entityA, message.entityB), expected[at]) << at;
            EXPECT_EQ(message.nameA == "Old", at < before) << at;
        }
    }
}

// The cases run from nothing queued to all 15 pairs queued, with reversed pairs and bystander
// pairs in between.
INSTANTIATE_TEST_SUITE_P(
    Queues, QueuedPairTest,
    testing::Values(std::vector<std::pair<int, int>>{}, std::vector<std::pair<int, int>>{{0, 1}},
                    std::vector<std::pair<int, int>>{{1, 0}, {5, 4}},
                    std::vector<std::pair<int, int>>{{2, 0}, {2, 1}, {2, 3}, {2, 4}, {2, 5}},
                    std::vector<std::pair<int, int>>{{0, -1}, {5, -1}, {3, 4}},
                    std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 2}, {1, 3},
                                                     {1, 4}, {1, 5}, {2, 3}, {2, 4}, {2, 5}, {3, 4}, {3, 5}}));

// A heap of bodies and a heap of triggers (customers waiting at the door), every entity
// touching every other of its heap, with a random share of their pairs queued beforehand
// in either order, in random order, and pairs with a far bystander. Each pair found is
// posted once unless it was queued: the bodies' pairs by the first step in the order the
// bodies meet, the triggers' by the second, as the collider search's contacts are taken
// from the back.
class CrowdedQueueTest : public PhysicsSystemTest, public testing::WithParamInterface<unsigned> {};

TEST_P(CrowdedQueueTest, OnlyPairsNotQueuedArePosted)
{
    std::mt19937 random(GetParam());
    std::vector<Core::EntityId> bodies;
    std::vector<Core::EntityId> triggers;
    std::vector<Core::EntityId> everyone;
    // Each entity is a body or a trigger at even odds. Bodies heap at (0, 0) with radius 0.2 and
    // triggers at (2, 0) with radius 0.28, so no body touches a trigger.
    for (int index = 0; index < 48; ++index) {
        if (random() % 2 == 0) {
            bodies.push_back(addBody({{0, 0}, {0, 0}, 0, 0.2f, 0, 1, false, "Body"}));
            everyone.push_back(bodies.back());
        } else {
            const Core::EntityId trigger = place({2, 0}, "Waiting");
            ColliderCircle collider;
            collider.radius = 0.28f;
            collider.enable = true;
            collider.noResolve = true;
            manager->getTable<ColliderCircle>()->set(trigger, collider);
            triggers.push_back(trigger);
            everyone.push_back(trigger);
        }
    }
    const Core::EntityId bystander = place({-2, 0}, "Bystander");

    using Pair = std::pair<Core::EntityId, Core::EntityId>;
    std::vector<Pair> queued;
    const auto heapPairs = [](const std::vector<Core::EntityId>& heap) {
        std::vector<Pair> pairs;
        for (std::size_t a = 0; a < heap.size(); ++a) {
            for (std::size_t b = a + 1; b < heap.size(); ++b) {
                pairs.emplace_back(heap[a], heap[b]);
            }
        }
        return pairs;
    };
    for (const std::vector<Core::EntityId>* heap : {&bodies, &triggers}) {
        for (const Pair& pair : heapPairs(*heap)) {
            // About a third of each heap's pairs are queued, each in a random order of its two
            // entities.
            if (random() % 3 == 0) {
                queued.push_back(random() % 2 == 0 ? pair : Pair(pair.second, pair.first));
            }
        }
    }
    // Five extra pairs with the bystander, which touches nothing. The same entity may be drawn
    // more than once.
    for (int index = 0; index < 5; ++index) {
        queued.emplace_back(everyone[random() % everyone.size()], bystander);
    }
    std::shuffle(queued.begin(), queued.end(), random);
    for (const auto& [a, b] : queued) {
        Message message;
        message.entityA = a;
        message.entityB = b;
        message.nameA = "Old";
        messages->post(message);
    }
    const auto isQueued = [&queued](const Pair& pair) {
        return std::any_of(queued.begin(), queued.end(), [&pair](const Pair& listed) {
            return listed == pair || listed == Pair(pair.second, pair.first);
        });
    };
    std::vector<Pair> expected = queued;
    for (const Pair& pair : heapPairs(bodies)) {
        if (!isQueued(pair)) {
            expected.push_back(pair);
        }
    }
    // The trigger pairs are reversed to match the order in which their contacts are taken from the
    // collider search.
    std::vector<Pair> triggerPairs = heapPairs(triggers);
    std::reverse(triggerPairs.begin(), triggerPairs.end());
    for (const Pair& pair : triggerPairs) {
        if (!isQueued(pair)) {
            expected.push_back(pair);
        }
    }

    // The first physics step posts the body pairs it resolves. The collider update then finds the
    // trigger contacts, and the second physics step posts those without posting the body pairs
    // again.
    physics->Update(frame);
    colliders->Update(frame);
    physics->Update(frame);
    std::vector<Pair> posted;
    for (const Message& message : messages->m_messages) {
        posted.emplace_back(message.entityA, message.entityB);
    }
    EXPECT_EQ(posted, expected);
    for (std::size_t at = 0; at < messages->m_messages.size(); ++at) {
        // Exactly the leading queued.size() messages must still carry "Old"; none was replaced by
        // a fresh post.
        EXPECT_EQ(messages->m_messages[at].nameA == "Old", at < queued.size()) << at;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, CrowdedQueueTest, testing::Values(41u, 42u, 43u, 44u));

TEST_F(PhysicsSystemTest, RunsOnlyInTheUpdatePhase)
{
    const Core::EntityId moving = addBody({{0, 0}, {1, 0}, ArenaBody});
    for (Core::Phase phase : {Core::Phases::Initialize, Core::Phases::AfterFirstLoad, Core::Phases::FrameStart,
                              Core::Phases::Render, Core::Phases::Present, Core::Phases::Shutdown}) {
        EXPECT_EQ(physics->run(phase), Core::SystemStatus::Continue);
    }
    // None of the other phases steps the world; only Update moves the body, by 1 * frame.
    EXPECT_EQ(position(moving), glm::vec2(0, 0));
    EXPECT_EQ(physics->run(Core::Phases::Update), Core::SystemStatus::Continue);
    EXPECT_FLOAT_EQ(position(moving).x, frame);
    EXPECT_STREQ(physics->name(), "Physics System");
    EXPECT_STREQ(colliders->name(), "Collider System");
}

} // namespace

namespace {

// A world stepped by the grid search or by the all-pairs search, and all a step writes.
struct SteppedWorld : PhysicsWorld {
    // true selects the grid search and false the all-pairs search. Everything else about the two
    // worlds is built the same way.
    explicit SteppedWorld(bool broadPhase) { physics->m_broadPhase = broadPhase; }

    Core::EntityId place(glm::vec2 position, std::mt19937& random)
    {
        const Core::EntityId id = manager->createEntity();
        Transform transform;
        transform.m_pos = position;
        transform.m_scale = {1, 1};
        manager->getTable<Transform>()->set(id, transform);
        // Names come from the caller's generator: one entity in six is left unnamed and the rest
        // share five names. Two worlds built from one seed therefore draw the same names.
        if (random() % 6 != 0) {
            manager->getTable<NameComponent>()->set(id, NameComponent{"N" + std::to_string(random() % 5)});
        }
        return id;
    }

    void runFrame()
    {
        messages->run(Core::Phases::FrameStart);
        physics->run(Core::Phases::Update);
        colliders->run(Core::Phases::Update);
    }

    // Everything a step writes, as text, floats by their bits.
    std::string state() const
    {
        // Alive entities in iteration order, each with its position, velocity and acceleration
        // bits and its collider's on/off state, then every message with ids, kinds, names and
        // pending flags. Any difference between the two searches shows up in this text.
        std::string text;
        const auto bits = [&text](float value) {
            std::uint32_t word = 0;
            std::memcpy(&word, &value, sizeof word);
            text += std::to_string(word) + " ";
        };
        for (Core::EntityId id : Core::EntityManager::AliveIterator(*manager)) {
            text += "#" + std::to_string(id) + " ";
            if (auto transform = manager->getTable<Transform>()->get(id)) {
                bits((*transform)->m_pos.x);
                bits((*transform)->m_pos.y);
            }
            if (auto body = manager->getTable<PhysicComponent>()->get(id)) {
                bits((*body)->m_vel.x);
                bits((*body)->m_vel.y);
                bits((*body)->m_accel.x);
                bits((*body)->m_accel.y);
            }
            // getCollider gives a null pointer for an entity without a collider, which is then
            // left out.
            if (const Collider* collider = colliders->getCollider(id)) {
                text += collider->enable ? "on " : "off ";
            }
        }
        for (const Message& message : messages->m_messages) {
            text += "\n" + std::to_string(message.entityA) + "-" + std::to_string(message.entityB) + " " +
                    std::to_string(message.typeA) + "/" + std::to_string(message.typeB) + " " + message.nameA + "/" +
                    message.nameB + (message.pendingA ? " A" : " -") + (message.pendingB ? "B" : "-");
        }
        return text;
    }
};

// A crowded random world.
struct RandomWorld : SteppedWorld {
    RandomWorld(unsigned seed, bool broadPhase) : SteppedWorld(broadPhase)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> across(-2.6f, 2.6f);
        std::uniform_real_distribution<float> upDown(-1.0f, 1.4f);
        std::uniform_real_distribution<float> speed(-2.0f, 2.0f);
        std::uniform_real_distribution<float> size(0.02f, 0.15f);
        // 300 entities across the arena and a little beyond it; every draw happens in the same
        // order in both worlds.
        for (int index = 0; index < 300; ++index) {
            const Core::EntityId id = place({across(random), upDown(random)}, random);
            const unsigned kind = random() % 10;
            const bool isBody = kind < 7;
            if (isBody) {
                PhysicComponent body;
                // A third of the bodies are projectiles, and the rest are arena bodies or kind 0
                // at even odds.
                body.type = static_cast<entityType>(random() % 3 == 0 ? Projectile : (random() % 2 ? ArenaBody : 0));
                body.m_vel = {speed(random), speed(random)};
                body.m_accel = {speed(random) / 4.0f, speed(random) / 4.0f};
                body.m_elasticity = random() % 2 ? 0.0f : 0.6f;
                // A quarter of the bodies have zero mass, which is where exchangeVelocities must
                // stay finite.
                body.m_mass = random() % 4 == 0 ? 0.0f : 1.0f;
                manager->getTable<PhysicComponent>()->set(id, body);
            }
            // Kinds 0 to 6 are bodies. Kinds 6 and 8 get rectangles; kind 9 gets a circle only
            // half the time and otherwise no collider; every other kind gets a circle.
            if (kind == 6 || kind == 8) {
                ColliderRect rectangle;
                // A quarter of the rectangles have shape 0, and half have a negative width.
                rectangle.type = static_cast<char>(random() % 4 == 0 ? 0 : 1);
                rectangle.m_wh = {size(random) * (random() % 2 ? 3.0f : -3.0f), size(random) * 2.0f};
                configure(rectangle, random, isBody);
                manager->getTable<ColliderRect>()->set(id, rectangle);
            } else if (kind != 9 || random() % 2 == 0) {
                ColliderCircle circle;
                circle.radius = size(random);
                configure(circle, random, isBody);
                manager->getTable<ColliderCircle>()->set(id, circle);
            }
        }
    }

    // Roughly three in four colliders are mobile and seven in eight enabled, one in nine is a
    // trigger, and physics is set only on bodies, four times in five.
    static void configure(Collider& collider, std::mt19937& random, bool isBody)
    {
        collider.mobile = random() % 4 != 0;
        collider.physics = isBody && random() % 5 != 0;
        collider.enable = random() % 8 != 0;
        collider.noResolve = random() % 9 == 0;
    }
};

// A dining room: a few moving bodies among many obstacles. Seated customers are circles,
// counters rectangles; some walls are wider than any grid cell; some obstacles carry both
// shapes, some are bodies themselves when `obstaclesMove` (they move, and rectangle bodies
// push them), and projectiles leave the room during the step.
struct ObstacleWorld : SteppedWorld {
    ObstacleWorld(unsigned seed, bool broadPhase, bool obstaclesMove) : SteppedWorld(broadPhase)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> across(-2.6f, 2.6f);
        std::uniform_real_distribution<float> upDown(-1.0f, 1.4f);
        std::uniform_real_distribution<float> speed(-3.0f, 3.0f);
        std::uniform_real_distribution<float> size(0.02f, 0.12f);
        // chance(n) is true about once in n draws, and each call consumes one draw.
        const auto chance = [&random](unsigned outOf) { return random() % outOf == 0; };
        const auto configure = [&](Collider& collider, bool physics) {
            collider.mobile = !chance(4);
            collider.physics = physics;
            collider.enable = !chance(10);
            collider.noResolve = chance(10);
        };
        const auto addBody = [&](Core::EntityId id, std::int32_t type) {
            PhysicComponent body;
            body.type = static_cast<entityType>(type);
            body.m_vel = {speed(random), speed(random)};
            body.m_elasticity = chance(2) ? 0.0f : 0.6f;
            body.m_mass = chance(5) ? 2.0f : 1.0f;
            manager->getTable<PhysicComponent>()->set(id, body);
        };
        const auto addCircle = [&](Core::EntityId id, bool physics) {
            ColliderCircle circle;
            circle.radius = size(random);
            configure(circle, physics);
            manager->getTable<ColliderCircle>()->set(id, circle);
        };
        const auto addRectangle = [&](Core::EntityId id, glm::vec2 extent, bool physics) {
            ColliderRect rectangle;
            rectangle.type = static_cast<char>(chance(5) ? 0 : 1);
            rectangle.m_wh = extent;
            configure(rectangle, physics);
            manager->getTable<ColliderRect>()->set(id, rectangle);
        };

        // 400 entities. A fifth move, a tenth are obstacles that may also be bodies, a tenth carry
        // both shapes, and the rest are rectangles or circles.
        for (int index = 0; index < 400; ++index) {
            const Core::EntityId id = place({across(random), upDown(random)}, random);
            switch (random() % 10) {
            case 0:
            case 1:
                // A moving body: mostly circles, some rectangles and ellipses.
                addBody(id, chance(4) ? Projectile : ArenaBody);
                // A quarter of moving bodies are rectangles with a negative height. Of the rest, a
                // fifth are ellipses and the others circles.
                if (chance(4)) {
                    addRectangle(id, {size(random) * 3.0f, -size(random) * 2.0f}, true);
                } else if (chance(5)) {
                    ColliderEllipse ellipse;
                    ellipse.radius = size(random);
                    configure(ellipse, true);
                    manager->getTable<ColliderEllipse>()->set(id, ellipse);
                } else {
                    addCircle(id, true);
                }
                break;
            case 2:
                // An obstacle that is a body as well: it moves, and is pushed.
                if (obstaclesMove) {
                    // Kind 0 in a third of these bodies, arena bodies otherwise.
                    addBody(id, chance(3) ? 0 : ArenaBody);
                }
                addCircle(id, false);
                break;
            case 3:
                // Both shapes on one entity.
                addRectangle(id, {size(random) * 2.0f, size(random) * 2.0f}, false);
                // This circle shares its entity with the rectangle above, so one entity can be
                // found through either shape.
                addCircle(id, chance(3));
                break;
            case 4:
            case 5:
                addRectangle(id, {size(random) * 4.0f, size(random) * 2.0f}, chance(8));
                break;
            default:
                addCircle(id, chance(8));
                break;
            }
        }
        // Walls and a floor far wider than the cells.
        for (const glm::vec4 wall : {glm::vec4(0, 1.3f, 6, 0.1f), glm::vec4(-2.5f, 0, 0.1f, 3),
                                     glm::vec4(2.5f, 0.2f, 0.1f, 3), glm::vec4(0.3f, -0.2f, 3, 0.05f)}) {
            // Each vec4 holds a centre (x, y) and a size (width, height). The top wall, for
            // example, is 6 wide at y 1.3.
            addRectangle(place({wall.x, wall.y}, random), {wall.z, wall.w}, false);
        }
        // Obstacles whose boxes are not finite are searched as well.
        const float infinity = std::numeric_limits<float>::infinity();
        // One obstacle sits at infinite x and one has a NaN x; both searches must treat them
        // alike.
        addRectangle(place({infinity, 0.0f}, random), {0.3f, 0.3f}, false);
        addCircle(place({std::numeric_limits<float>::quiet_NaN(), 0.3f}, random), false);
    }
};

// A crowd of bodies shoved about within a step, beyond any room a body is given for its
// own move: rectangle bodies push arena circles out of their way, bodies of different
// kinds exchange velocities before the other has moved, fast bodies cross several of
// their widths in a step, and some start outside the arena, which holds them back at once.
// The shoved bodies then meet others in the same step, and small fixed obstacles that
// were out of their way.
struct ShovedWorld : SteppedWorld {
    ShovedWorld(unsigned seed, bool broadPhase) : SteppedWorld(broadPhase)
    {
        // Bodies start within 0.6 of the origin, so the crowd is dense enough that moves and
        // pushes carry bodies past their neighbours.
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> across(-0.6f, 0.6f);
        std::uniform_real_distribution<float> speed(-1.5f, 1.5f);
        std::uniform_real_distribution<float> size(0.01f, 0.05f);
        const auto chance = [&random](unsigned outOf) { return random() % outOf == 0; };
        for (int index = 0; index < 350; ++index) {
            glm::vec2 position(across(random), across(random));
            if (chance(15)) {
                // About one body in fifteen is moved 2.3 further out, placing it near or past the
                // side of the arena.
                position.x += position.x > 0.0f ? 2.3f : -2.3f;
            }
            const Core::EntityId id = place(position, random);
            PhysicComponent body;
            // A third are kind 0; of the rest, a tenth are projectiles and the others arena
            // bodies.
            body.type = static_cast<entityType>(chance(3) ? 0 : (chance(10) ? Projectile : ArenaBody));
            body.m_vel = {speed(random), speed(random)};
            // A quarter of the bodies move four times faster, up to 6 per second on each axis.
            if (chance(4)) {
                body.m_vel *= 4.0f;
            }
            body.m_elasticity = chance(2) ? 0.0f : 0.6f;
            body.m_mass = chance(3) ? 2.0f : 1.0f;
            manager->getTable<PhysicComponent>()->set(id, body);
            // A fifth of the bodies are rectangles, always mobile and enabled. The circles are
            // sometimes immobile or disabled.
            if (chance(5)) {
                ColliderRect rectangle;
                rectangle.type = 1;
                rectangle.m_wh = {size(random) * 4.0f, size(random) * 3.0f};
                rectangle.mobile = true;
                rectangle.physics = true;
                rectangle.enable = true;
                manager->getTable<ColliderRect>()->set(id, rectangle);
            } else {
                ColliderCircle circle;
                circle.radius = size(random);
                circle.mobile = !chance(4);
                circle.physics = true;
                circle.enable = !chance(20);
                manager->getTable<ColliderCircle>()->set(id, circle);
            }
        }
        // Forty small colliders without bodies, left with their default flags, in among the crowd.
        for (int index = 0; index < 40; ++index) {
            const Core::EntityId id = place({across(random), across(random)}, random);
            if (chance(2)) {
                ColliderRect rectangle;
                rectangle.type = 1;
                rectangle.m_wh = {size(random), size(random)};
                rectangle.enable = true;
                manager->getTable<ColliderRect>()->set(id, rectangle);
            } else {
                ColliderCircle circle;
                circle.radius = size(random) / 2.0f;
                circle.enable = true;
                manager->getTable<ColliderCircle>()->set(id, circle);
            }
        }
    }
};

TEST(PhysicsBroadPhaseTest, BodiesShovedFarWithinAStepAreFoundAsWhenEveryOneIsTested)
{
    setTimeScale(0, 1.0);
    frameTime = frame;
    for (unsigned seed : {21u, 22u, 23u, 24u}) {
        SCOPED_TRACE(seed);
        ShovedWorld grid(seed, true);
        ShovedWorld allPairs(seed, false);
        std::size_t contacts = 0;
        for (int step = 0; step < 30; ++step) {
            grid.runFrame();
            allPairs.runFrame();
            // Both worlds are compared after every frame, so the first step where they differ is
            // reported.
            ASSERT_EQ(grid.state(), allPairs.state()) << "step " << step;
            contacts += grid.messages->m_messages.size();
        }
        // More than 3000 messages over 30 frames shows that the crowd kept touching throughout, so
        // the comparison was not made on an empty world.
        EXPECT_GT(contacts, 3000u) << "the crowd is dense enough to shove";
    }
}

// A stray (held back by the arena at once) is pushed twice by the rectangle bodies it meets,
// each time by most of its radius, and so leaves the room its search first looked in; a
// body beyond that room, which it then touches, is met in the same search.
TEST(PhysicsBroadPhaseTest, AStrayPushedFarWithinItsSearchMeetsBodiesBeyondWhereItFirstLooked)
{
    setTimeScale(0, 1.0);
    frameTime = frame;
    const auto world = [](bool broadPhase) {
        auto made = std::make_unique<SteppedWorld>(broadPhase);
        std::mt19937 random(5);
        const auto addBody = [&](glm::vec2 at, std::int32_t type) {
            const Core::EntityId id = made->place(at, random);
            PhysicComponent body;
            body.type = static_cast<entityType>(type);
            body.m_mass = 1.0f;
            made->manager->getTable<PhysicComponent>()->set(id, body);
            return id;
        };
        const auto addCircle = [&](Core::EntityId id, float radius) {
            ColliderCircle circle;
            circle.radius = radius;
            circle.mobile = true;
            circle.physics = true;
            circle.enable = true;
            made->manager->getTable<ColliderCircle>()->set(id, circle);
        };
        // Rectangle bodies of kind 0, 0.2 wide and mobile, so they push the arena circle rather
        // than being bounced by it.
        const auto addRectangle = [&](Core::EntityId id) {
            ColliderRect rectangle;
            rectangle.type = 1;
            rectangle.m_wh = {0.2f, 0.4f};
            rectangle.mobile = true;
            rectangle.physics = true;
            rectangle.enable = true;
            made->manager->getTable<ColliderRect>()->set(id, rectangle);
        };
        // Held at x = 2.4 by the arena; then pushed out of the rectangles to about 2.31 and 2.22.
        addCircle(addBody({2.75f, 0.0f}, ArenaBody), 0.1f);
        // Centred 0.11 right of where the stray is held, so the stray's left push comes from this
        // rectangle's left edge at 2.41.
        addRectangle(addBody({2.51f, 0.0f}, 0));
        addRectangle(addBody({2.42f, 0.0f}, 0));
        // Out of reach of x = 2.4, within reach of 2.22.
        addCircle(addBody({2.11f, 0.0f}, ArenaBody), 0.05f);
        // Its radius 0.05 plus the stray's 0.1 gives a reach of 0.15. It is 0.29 from x 2.4 but
        // only 0.11 from 2.22.
        return made;
    };
    const std::unique_ptr<SteppedWorld> lists = world(true);
    const std::unique_ptr<SteppedWorld> allPairs = world(false);
    lists->runFrame();
    allPairs->runFrame();
    EXPECT_EQ(lists->state(), allPairs->state());
    // The stray was created first in a fresh store, so it is entity 0.
    EXPECT_LT(lists->manager->getTable<Transform>()->getRef(0).m_pos.x, 2.25f) << "pushed twice";
}

// Bodies heaped on one spot, more than the step lists pairs for, with bodies flying
// through the heap: every search then asks where it stands.
TEST(PhysicsBroadPhaseTest, AHeapTooDenseForPairListsActsAsWhenEveryBodyIsTested)
{
    setTimeScale(0, 1.0);
    frameTime = frame;
    const auto heap = [](bool broadPhase) {
        auto world = std::make_unique<SteppedWorld>(broadPhase);
        std::mt19937 random(77);
        std::uniform_real_distribution<float> jitter(-0.01f, 0.01f);
        std::uniform_real_distribution<float> speed(-2.0f, 2.0f);
        for (int index = 0; index < 320; ++index) {
            // Every sixteenth body flies through the heap with a random velocity; the rest sit
            // still within 0.01 of (0.4, 0.1).
            const bool flying = index % 16 == 0;
            const glm::vec2 at = flying ? glm::vec2(speed(random), speed(random) / 3.0f)
                                        : glm::vec2(0.4f + jitter(random), 0.1f + jitter(random));
            const Core::EntityId id = world->place(at, random);
            PhysicComponent body;
            // A third of the bodies are kind 0 and the rest arena bodies, so neighbours in the
            // heap both exchange and separate.
            body.type = static_cast<entityType>(index % 3 == 0 ? 0 : ArenaBody);
            body.m_vel = flying ? glm::vec2(speed(random), speed(random)) : glm::vec2(0.0f, 0.0f);
            body.m_elasticity = 0.5f;
            body.m_mass = 1.0f;
            world->manager->getTable<PhysicComponent>()->set(id, body);
            ColliderCircle circle;
            circle.radius = 0.03f;
            // Every fifth body is immobile, so some heap pairs bounce instead of exchanging.
            circle.mobile = index % 5 != 0;
            circle.physics = true;
            circle.enable = true;
            world->manager->getTable<ColliderCircle>()->set(id, circle);
        }
        return world;
    };
    const std::unique_ptr<SteppedWorld> lists = heap(true);
    const std::unique_ptr<SteppedWorld> allPairs = heap(false);
    std::size_t contacts = 0;
    for (int step = 0; step < 4; ++step) {
        lists->runFrame();
        allPairs->runFrame();
        ASSERT_EQ(lists->state(), allPairs->state()) << "step " << step;
        contacts += lists->messages->m_messages.size();
    }
    // Over 20000 messages in four frames confirms that the heap really overlapped all over.
    EXPECT_GT(contacts, 20000u) << "the heap touches all over";
}

TEST(PhysicsBroadPhaseTest, ObstaclesFoundThroughTheGridActAsWhenEveryOneIsTested)
{
    setTimeScale(0, 1.0);
    frameTime = frame;
    for (unsigned seed : {11u, 12u, 13u, 14u, 15u, 16u}) {
        SCOPED_TRACE(seed);
        // Odd seeds keep the obstacles still, and even seeds make some of them bodies.
        const bool obstaclesMove = seed % 2 == 0;
        ObstacleWorld grid(seed, true, obstaclesMove);
        ObstacleWorld everyObstacle(seed, false, obstaclesMove);
        // The two worlds must agree before the first step, so any later difference comes from the
        // step itself.
        ASSERT_EQ(grid.state(), everyObstacle.state());
        std::size_t contacts = 0;
        for (int step = 0; step < 40; ++step) {
            grid.runFrame();
            everyObstacle.runFrame();
            ASSERT_EQ(grid.state(), everyObstacle.state()) << "step " << step;
            for (const Message& message : grid.messages->m_messages) {
                // Counts messages whose A side has a nonzero kind and whose B side has kind 0, as
                // when a body meets an obstacle without a PhysicComponent.
                contacts += message.typeA != 0 && message.typeB == 0 ? 1 : 0;
            }
        }
        EXPECT_GT(contacts, 0u) << "bodies run into obstacles";
    }
}

// The step keeps its per-id tables from frame to frame and clears only what it set: a
// world whose store once held far more ids, and whose entities come and go between frames,
// must step as when every pair is tested.
TEST(PhysicsBroadPhaseTest, EntitiesComingAndGoingBetweenStepsActAsWhenEveryOneIsTested)
{
    setTimeScale(0, 1.0);
    frameTime = frame;
    for (unsigned seed : {5u, 6u}) {
        SCOPED_TRACE(seed);
        RandomWorld grid(seed, true);
        RandomWorld allPairs(seed, false);
        // Each world has its own generator with the same seed, so the changes made at step 30 are
        // identical in both worlds.
        std::mt19937 gridRandom(seed), allPairsRandom(seed);
        const auto change = [](RandomWorld& world, int step, std::mt19937& random) {
            Core::EntityManager& store = *world.manager;
            // Changes are made before the frame of that step, and the state is compared after the
            // frame.
            if (step == 10) {
                // Thousands of ids used and given back: the highest id ever used stays far up.
                std::vector<Core::EntityId> passing;
                // The 5000 passing entities have no components, so only the range of ids grows.
                for (int index = 0; index < 5000; ++index) passing.push_back(store.createEntity());
                for (const Core::EntityId id : passing) store.destroyEntity(id);
            }
            if (step == 20) {
                std::vector<Core::EntityId> alive;
                for (const Core::EntityId id : Core::EntityManager::AliveIterator(store)) alive.push_back(id);
                // Every third alive entity is destroyed, which frees ids in the middle of the
                // range.
                for (std::size_t index = 0; index < alive.size(); index += 3) store.destroyEntity(alive[index]);
            }
            if (step == 30) {
                // New bodies on ids given back, touching what stands where they land.
                std::uniform_real_distribution<float> across(-2.6f, 2.6f);
                for (int index = 0; index < 60; ++index) {
                    const Core::EntityId id = world.place({across(random), across(random) / 2.0f}, random);
                    PhysicComponent body;
                    body.m_vel = {across(random), across(random)};
                    body.m_mass = 1.0f;
                    store.getTable<PhysicComponent>()->set(id, body);
                    ColliderCircle circle;
                    circle.radius = 0.1f;
                    circle.mobile = true;
                    // The new bodies keep the default kind and enable flag. Two in three take part
                    // in physics.
                    circle.physics = index % 3 != 0;
                    store.getTable<ColliderCircle>()->set(id, circle);
                }
            }
        };
        for (int step = 0; step < 45; ++step) {
            change(grid, step, gridRandom);
            change(allPairs, step, allPairsRandom);
            grid.runFrame();
            allPairs.runFrame();
            ASSERT_EQ(grid.state(), allPairs.state()) << "step " << step;
        }
    }
}

TEST(PhysicsBroadPhaseTest, FindsTheSamePairsAndPostsTheSameMessagesAsTheAllPairsSearch)
{
    setTimeScale(0, 1.0);
    frameTime = frame;
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        RandomWorld grid(seed, true);
        RandomWorld allPairs(seed, false);
        // The two worlds must agree before the first step, so any later difference comes from the
        // step itself.
        ASSERT_EQ(grid.state(), allPairs.state());
        std::size_t contacts = 0;
        for (int step = 0; step < 40; ++step) {
            grid.runFrame();
            allPairs.runFrame();
            ASSERT_EQ(grid.state(), allPairs.state()) << "step " << step;
            contacts += grid.messages->m_messages.size();
        }
        // At least one message over 40 frames shows the random world put some pairs in contact.
        EXPECT_GT(contacts, 0u) << "the world is crowded enough to touch";
    }
}

} // namespace
