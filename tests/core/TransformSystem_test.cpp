/*
 * Tests TransformSystem's world-space queries over an EntityManager that holds ParentComponent,
 * Transform and SubTexture tables plus a sparse DeriveComponent table. The fixture builds scenes
 * through place, link and derive, then asks the system, or a Reader taken from it, for world
 * position, rotation and scale, read from the components as they stand at each query. A child
 * inherits only what its DeriveComponent mask allows, or everything when it has no mask.
 * ReferenceTransforms recomputes each part by plain recursion to check the system bit for bit, and
 * the cycle tests check the cap on parent links and the error lines logged.
 */
#include "engine/core/TransformSystem.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Logger.h"
#include "tests/support/TempDirectory.h"

namespace {

// This is only a float approximation of pi/2, so results built from it are checked with a
// tolerance.
constexpr float halfPi = 1.57079632679f;

class TransformSystemTest : public ::testing::Test {
protected:
    TransformSystemTest() {
        m_manager->addTable(std::make_shared<Core::ComponentTable<ParentComponent>>());
        m_manager->addTable(std::make_shared<Core::ComponentTable<Transform>>());
        m_manager->addTable(std::make_shared<Core::ComponentTable<SubTexture>>());
        m_manager->addTable(std::make_shared<Core::ComponentSparseTable<DeriveComponent>>());
        m_system = std::make_shared<TransformSystem>(m_manager);
    }

    Core::EntityId place(glm::vec2 position, glm::vec2 scale, float rotation) {
        const Core::EntityId id = m_manager->createEntity();
        m_manager->getTable<Transform>()->set(id, Transform{position, scale, rotation});
        return id;
    }
    void link(Core::EntityId child, Core::EntityId parent) {
        m_manager->getTable<ParentComponent>()->set(child, ParentComponent(parent));
    }
    // The mask is a bit set of DeriveComponent::Position, Rotation and Scale; 7 is used below as
    // all three together.
    void derive(Core::EntityId id, char mask) { m_manager->getTable<DeriveComponent>()->set(id, DeriveComponent{mask}); }

    std::shared_ptr<Core::EntityManager> m_manager = std::make_shared<Core::EntityManager>();
    std::shared_ptr<TransformSystem> m_system;
};

void expectNear(glm::vec2 actual, glm::vec2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
}

// The composition written one part at a time, straight from its definition, to
// check the combined walk against.
struct ReferenceTransforms {
    const Core::EntityManager& manager;

    const Transform* transform(Core::EntityId id) const {
        const auto found = std::as_const(*manager.getTable<Transform>()).get(id);
        return found ? *found : nullptr;
    }
    // Returns true only when the entity has a parent link and either no mask or a mask with the
    // given bit set. parent is written whenever a link exists, even when the bit is clear.
    bool parentCounts(Core::EntityId id, char bit, Core::EntityId& parent) const {
        const auto link = std::as_const(*manager.getTable<ParentComponent>()).get(id);
        if (!link) {
            return false;
        }
        parent = (*link)->m_entity;
        const auto mask = std::as_const(*manager.getTable<DeriveComponent>()).get(id);
        return !mask || ((*mask)->m_derive & bit);
    }
    // The recursion has no guard against cycles, so the reference is only used on the acyclic
    // forest built in the random test.
    float rotation(Core::EntityId id) const {
        float r = transform(id) ? transform(id)->m_rotation : 0.0f;
        Core::EntityId parent = 0;
        if (parentCounts(id, DeriveComponent::Rotation, parent)) {
            r = r + rotation(parent);
        }
        return r;
    }
    glm::vec2 scale(Core::EntityId id) const {
        glm::vec2 s = transform(id) ? transform(id)->m_scale : glm::vec2(1.0f, 1.0f);
        Core::EntityId parent = 0;
        if (parentCounts(id, DeriveComponent::Scale, parent)) {
            const glm::vec2 p = scale(parent);
            s = glm::vec2(s.x * p.x, s.y * p.y);
        }
        return s;
    }
    glm::vec2 position(Core::EntityId id) const {
        glm::vec2 v = transform(id) ? transform(id)->m_pos : glm::vec2(0.0f, 0.0f);
        Core::EntityId parent = 0;
        if (!parentCounts(id, DeriveComponent::Position, parent)) {
            return v;
        }
        const float a = rotation(parent);
        // Turns the offset by the parent's world angle in the direction this formula gives: with a
        // = pi/2, (1, 0) becomes (0, -1). The parent's world scale and position follow, each taken
        // through the parent's own mask.
        v = glm::vec2(std::cos(a) * v.x + std::sin(a) * v.y, std::cos(a) * v.y - std::sin(a) * v.x);
        const glm::vec2 p = scale(parent);
        v = glm::vec2(v.x * p.x, v.y * p.y);
        return v + position(parent);
    }
};

}  // namespace

TEST_F(TransformSystemTest, AnEntityWithoutComponentsHasTheNeutralTransform) {
    EXPECT_EQ(m_system->getWorldPosition(42), glm::vec2(0.0f, 0.0f));
    EXPECT_EQ(m_system->getWorldRotation(42), 0.0f);
    EXPECT_EQ(m_system->getWorldScale(42), glm::vec2(1.0f, 1.0f));
    EXPECT_EQ(m_system->run(Core::Phases::Update), Core::SystemStatus::Continue);
    EXPECT_STREQ(m_system->name(), "Transform System");
}

TEST_F(TransformSystemTest, AChildTakesWhatItsDeriveMaskAllows) {
    // For the no-mask case, the child's (1, 0) turns to (0, -1), scales by (2, 2) to (0, -2) and
    // shifts by (10, 0) to (10, -2). Its rotation is pi/2 + 0.25 and its scale (3 * 2, 4 * 2) =
    // (6, 8).
    const Core::EntityId parent = place({10.0f, 0.0f}, {2.0f, 2.0f}, halfPi);
    struct Case {
        const char* name;
        bool hasMask;
        char mask;
        glm::vec2 position;
        float rotation;
        glm::vec2 scale;
    };
    const std::vector<Case> cases = {
        {"no mask takes everything", false, 0, {10.0f, -2.0f}, halfPi + 0.25f, {6.0f, 8.0f}},
        {"mask 0 keeps its own", true, 0, {1.0f, 0.0f}, 0.25f, {3.0f, 4.0f}},
        {"position only", true, DeriveComponent::Position, {10.0f, -2.0f}, 0.25f, {3.0f, 4.0f}},
        {"rotation only", true, DeriveComponent::Rotation, {1.0f, 0.0f}, halfPi + 0.25f, {3.0f, 4.0f}},
        {"scale only", true, DeriveComponent::Scale, {1.0f, 0.0f}, 0.25f, {6.0f, 8.0f}},
        {"all three", true, 7, {10.0f, -2.0f}, halfPi + 0.25f, {6.0f, 8.0f}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh child is made for each case, so masks from earlier cases cannot carry over; the
        // older children stay linked, but no query looks at them.
        const Core::EntityId child = place({1.0f, 0.0f}, {3.0f, 4.0f}, 0.25f);
        link(child, parent);
        if (testCase.hasMask) {
            derive(child, testCase.mask);
        }
        expectNear(m_system->getWorldPosition(child), testCase.position);
        EXPECT_NEAR(m_system->getWorldRotation(child), testCase.rotation, 1e-6f);
        expectNear(m_system->getWorldScale(child), testCase.scale);
    }
}

TEST_F(TransformSystemTest, AChainOfThreeComposesThroughBothLinks) {
    const Core::EntityId grandparent = place({5.0f, 5.0f}, {2.0f, 2.0f}, halfPi);
    const Core::EntityId parent = place({1.0f, 0.0f}, {1.0f, 3.0f}, halfPi);
    const Core::EntityId child = place({1.0f, 0.0f}, {1.0f, 1.0f}, 0.0f);
    link(parent, grandparent);
    link(child, parent);

    // The parent stands at (5, 3), turned by pi and scaled (2, 6): the child's (1, 0) lands at (3, 3).
    expectNear(m_system->getWorldPosition(parent), {5.0f, 3.0f});
    expectNear(m_system->getWorldPosition(child), {3.0f, 3.0f});
    // Rotations add along the chain: pi/2 + pi/2 + 0. The child's own (1, 1) times the parent's
    // world (2, 6) gives the scale.
    EXPECT_NEAR(m_system->getWorldRotation(child), 2.0f * halfPi, 1e-6f);
    expectNear(m_system->getWorldScale(child), {2.0f, 6.0f});
}

TEST_F(TransformSystemTest, EntityZeroIsAParentLikeAnyOther) {
    const Core::EntityId first = place({10.0f, 0.0f}, {2.0f, 2.0f}, halfPi);
    // A fresh manager hands out 0 first. The numbers match the no-mask case, so id 0 is followed
    // as a real parent and not read as no parent.
    ASSERT_EQ(first, 0u);
    const Core::EntityId child = place({1.0f, 0.0f}, {3.0f, 4.0f}, 0.25f);
    link(child, first);

    expectNear(m_system->getWorldPosition(child), {10.0f, -2.0f});
    EXPECT_NEAR(m_system->getWorldRotation(child), halfPi + 0.25f, 1e-6f);
    expectNear(m_system->getWorldScale(child), {6.0f, 8.0f});
}

TEST_F(TransformSystemTest, MatchesTheOnePartAtATimeDefinitionExactly) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    std::vector<Core::EntityId> ids;
    for (int index = 0; index < 200; ++index) {
        const Core::EntityId id = m_manager->createEntity();
        // With seed 7 the forest is the same on every run: about four in five entities get a
        // Transform, about three in four after the first get a parent, and half get a mask from 0
        // to 7.
        if (random() % 5 != 0) {
            m_manager->getTable<Transform>()->set(
                id, Transform{{value(random), value(random)}, {value(random), value(random)}, value(random)});
        }
        if (!ids.empty() && random() % 4 != 0) {
            // Parents come only from earlier ids, so no cycle can form and the reference's
            // recursion ends.
            link(id, ids[random() % ids.size()]);
        }
        if (random() % 2 == 0) {
            derive(id, static_cast<char>(random() % 8));
        }
        ids.push_back(id);
    }

    const ReferenceTransforms reference{*m_manager};
    const TransformSystem::Reader reader = m_system->reader();
    for (const Core::EntityId id : ids) {
        SCOPED_TRACE(id);
        // EXPECT_EQ on floats means the system has to do the same operations in the same order as
        // the reference.
        EXPECT_EQ(m_system->getWorldRotation(id), reference.rotation(id));
        EXPECT_EQ(m_system->getWorldScale(id), reference.scale(id));
        EXPECT_EQ(m_system->getWorldPosition(id), reference.position(id));
        // The one-walk forms give the same floats, bit for bit.
        for (const TransformSystem::WorldTransform world : {m_system->getWorldTransform(id), reader.world(id)}) {
            EXPECT_EQ(world.rotation, reference.rotation(id));
            EXPECT_EQ(world.scale, reference.scale(id));
            EXPECT_EQ(world.position, reference.position(id));
        }
    }
}

TEST_F(TransformSystemTest, ReadsTheComponentsAsTheyStandAtEachQuery) {
    const Core::EntityId parent = place({1.0f, 1.0f}, {1.0f, 1.0f}, 0.0f);
    const Core::EntityId child = place({1.0f, 0.0f}, {1.0f, 1.0f}, 0.0f);
    link(child, parent);
    expectNear(m_system->getWorldPosition(child), {2.0f, 1.0f});

    m_manager->getTable<Transform>()->getRef(parent).m_pos = {5.0f, 5.0f};
    expectNear(m_system->getWorldPosition(child), {6.0f, 5.0f});

    m_manager->destroyEntity(parent);
    // With the parent gone, the child gives back its own (1, 0).
    expectNear(m_system->getWorldPosition(child), {1.0f, 0.0f});

    // A reader binds the containers, not their contents.
    const TransformSystem::Reader reader = m_system->reader();
    // The reader was made before this change and still sees it.
    m_manager->getTable<Transform>()->getRef(child).m_pos = {2.0f, 3.0f};
    expectNear(reader.world(child).position, {2.0f, 3.0f});
}

TEST_F(TransformSystemTest, ALongChainWithinTheLimitIsFollowedToItsRoot) {
    Core::EntityId below = place({1.0f, 0.0f}, {1.0f, 1.0f}, 0.0f);
    const Core::EntityId leaf = below;
    for (std::size_t links = 0; links < TransformSystem::maxParentLinks; ++links) {
        const Core::EntityId above = place({1.0f, 0.0f}, {1.0f, 1.0f}, 0.0f);
        link(below, above);
        below = above;
    }
    // Each of the maxParentLinks links adds (1, 0) on top of the leaf's own, so reaching the root
    // gives maxParentLinks + 1.
    EXPECT_EQ(m_system->getWorldPosition(leaf), glm::vec2(TransformSystem::maxParentLinks + 1.0f, 0.0f));
}

namespace {

class TransformCycleTest : public TransformSystemTest {
protected:
    // The base fixture and the members are built before this body runs, so closeLogFile here runs
    // once the working directory is the temporary one.
    TransformCycleTest() { closeLogFile(); }
    ~TransformCycleTest() override { closeLogFile(); }

    std::vector<std::string> errorLines() const {
        std::ifstream file(currentLogFilePath());
        std::vector<std::string> found;
        for (std::string line; std::getline(file, line);) {
            // rfind from position 0 matches only lines that start with <Error>.
            if (line.rfind("<Error>", 0) == 0) {
                found.push_back(line);
            }
        }
        return found;
    }

    TestSupport::TempDirectory m_directory;
    // Declared after m_directory, so it is built from that path. Being destroyed first, it
    // restores the working directory before the directory goes.
    TestSupport::ScopedWorkingDirectory m_workingDirectory{m_directory.path()};
};

}  // namespace

TEST_F(TransformCycleTest, ACycleOfParentsEndsTheWalkWithOneErrorLine) {
    const Core::EntityId a = place({1.0f, 0.0f}, {1.0f, 1.0f}, 0.0f);
    const Core::EntityId b = place({1.0f, 0.0f}, {1.0f, 1.0f}, 0.0f);
    const Core::EntityId self = place({1.0f, 0.0f}, {1.0f, 1.0f}, 0.0f);
    link(a, b);
    link(b, a);
    // A self link is the shortest cycle; a and b form a two-entity one.
    link(self, self);

    // Every link adds (1, 0): the walk stops after the cap, one entity past it.
    const float reached = TransformSystem::maxParentLinks + 1.0f;
    EXPECT_EQ(m_system->getWorldPosition(a), glm::vec2(reached, 0.0f));
    EXPECT_EQ(m_system->getWorldRotation(a), 0.0f);
    EXPECT_EQ(m_system->getWorldScale(a), glm::vec2(1.0f, 1.0f));
    EXPECT_EQ(m_system->getWorldPosition(self), glm::vec2(reached, 0.0f));
    // Repeated queries through all three entry points add no lines. The count stays at two, one
    // for a and one for self, and b, never queried, has none.
    for (int frame = 0; frame < 3; ++frame) {
        m_system->getWorldPosition(a);
        m_system->getWorldTransform(a);
        m_system->reader().world(self);
    }

    const std::vector<std::string> errors = errorLines();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("Parent links from entity " + std::to_string(a) + " go on for more than 1024 links"),
              std::string::npos)
        << errors[0];
    EXPECT_NE(errors[1].find("entity " + std::to_string(self) + " "), std::string::npos) << errors[1];
}
