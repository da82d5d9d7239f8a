/*
 * Tests ColliderSystem's overlap test for pairs of collider shapes, its circle separation and its
 * push of a circle out of a rectangle. It also tests the contact list that Update builds from the
 * entity tables. Shape tests build colliders directly. System tests use a fixture that registers
 * every component table, places entities with transforms, then runs Update and reads contacts(),
 * takeContact() and addContact(). Two randomised tests check the contact search. One compares it
 * against plain loops over every pair. The other compares the default listing mode against a
 * second system whose m_listsWithoutLookUp is false, round after round, as the world changes.
 */
#include "engine/services/physics/ColliderSystem.h"

#include "engine/core/EntityManager.h"
#include "engine/core/TimeChannels.h"
#include "engine/core/TransformSystem.h"

#include <gtest/gtest.h>

#include <glm/common.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <utility>
#include <ostream>
#include <string>
#include <vector>

namespace {

ColliderCircle circle(float radius, bool enable = true)
{
    ColliderCircle collider;
    collider.radius = radius;
    collider.enable = enable;
    return collider;
}

// Type defaults to 1. The shape cases below show that a rectangle of type 0 collides as a circle
// whose radius is its width.
ColliderRect rectangle(float width, float height, char type = 1, bool enable = true)
{
    ColliderRect collider;
    collider.type = type;
    collider.m_wh = {width, height};
    collider.enable = enable;
    return collider;
}

// Each value selects one branch of MadeColliders::make. RectWithoutType is a rectangle of type 0,
// and CircleTypedOne is a circle with type set to 1.
enum class Shape { Circle, Rect, RectWithoutType, CircleTypedOne, Ellipse, Plain };

struct ShapeCase {
    std::string label;
    Shape shapeA;
    glm::vec2 sizeA;
    glm::vec2 positionA;
    Shape shapeB;
    glm::vec2 sizeB;
    glm::vec2 positionB;
    // Expected result of collide, which must hold for both argument orders.
    bool touching;
};

void PrintTo(const ShapeCase& c, std::ostream* out)
{
    *out << c.label;
}

// Keeps the colliders alive while the test reads them through base pointers.
struct MadeColliders {
    ColliderCircle circleValue;
    ColliderRect rectValue;
    ColliderEllipse ellipseValue;
    Collider plainValue;

    const Collider* make(Shape shape, glm::vec2 size)
    {
        switch (shape) {
        case Shape::Circle:
            circleValue = circle(size.x);
            return &circleValue;
        case Shape::CircleTypedOne:
            circleValue = circle(size.x);
            circleValue.type = 1;
            return &circleValue;
        case Shape::Rect:
            rectValue = rectangle(size.x, size.y);
            return &rectValue;
        case Shape::RectWithoutType:
            rectValue = rectangle(size.x, size.y, 0);
            return &rectValue;
        case Shape::Ellipse:
            // Only the radius and enable are set, which is all the ellipse case needs.
            ellipseValue.radius = size.x;
            ellipseValue.enable = true;
            return &ellipseValue;
        case Shape::Plain:
            plainValue.enable = true;
            return &plainValue;
        }
        // Reached only for a value outside the enum.
        return nullptr;
    }
};

class CollideTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(CollideTest, OverlapAtTheEdges)
{
    const ShapeCase& c = GetParam();
    MadeColliders first;
    MadeColliders second;
    const Collider* a = first.make(c.shapeA, c.sizeA);
    const Collider* b = second.make(c.shapeB, c.sizeB);
    EXPECT_EQ(ColliderSystem::collide(a, b, c.positionA, c.positionB), c.touching) << c.label;
    // Swapping both the colliders and their positions must give the same answer.
    EXPECT_EQ(ColliderSystem::collide(b, a, c.positionB, c.positionA), c.touching) << c.label << " (swapped)";
}

// Rectangles are centred on their position and span their full size. The rectangle {1,1} at the
// origin covers -0.5 to 0.5. A circle of 0.5 at -1 reaches -0.5 exactly, and equality counts as
// touching. The nearest corner (0.5,0.5) is 0.424 from (0.8,0.8), which is under 0.5, so they
// touch; it is 0.566 from (0.9,0.9), so they miss. Diagonal circles sit sqrt(0.75²+1²)=1.25 apart,
// equal to 0.625+0.625. The untyped rectangle misses at (0,3) because it is a circle of 0.5, while
// a rectangle of height 9 would reach y=4.5.
const ShapeCase shapePairs[] = {
    ShapeCase{"circles exactly touching", Shape::Circle, {0.5f, 0}, {0, 0}, Shape::Circle, {0.5f, 0}, {1, 0}, true},
    ShapeCase{"circles just apart", Shape::Circle, {0.5f, 0}, {0, 0}, Shape::Circle, {0.5f, 0}, {1.001f, 0}, false},
    ShapeCase{"circles diagonal touching", Shape::Circle, {0.625f, 0}, {0, 0}, Shape::Circle, {0.625f, 0}, {0.75f, 1},
              true},
    ShapeCase{"circles on one centre", Shape::Circle, {0.1f, 0}, {3, 3}, Shape::Circle, {0.1f, 0}, {3, 3}, true},
    ShapeCase{"centre inside rectangle, zero radius", Shape::Circle, {0, 0}, {0.2f, 0.1f}, Shape::Rect, {1, 1},
              {0, 0}, true},
    ShapeCase{"circle touching rectangle side", Shape::Circle, {0.5f, 0}, {-1, 0}, Shape::Rect, {1, 1}, {0, 0},
              true},
    ShapeCase{"circle short of rectangle side", Shape::Circle, {0.5f, 0}, {-1.01f, 0}, Shape::Rect, {1, 1}, {0, 0},
              false},
    ShapeCase{"circle near rectangle corner", Shape::Circle, {0.5f, 0}, {0.8f, 0.8f}, Shape::Rect, {1, 1}, {0, 0},
              true},
    ShapeCase{"circle beyond rectangle corner", Shape::Circle, {0.5f, 0}, {0.9f, 0.9f}, Shape::Rect, {1, 1},
              {0, 0}, false},
    ShapeCase{"rectangles sharing an edge", Shape::Rect, {1, 1}, {0, 0}, Shape::Rect, {1, 2}, {1, 0.5f}, true},
    ShapeCase{"rectangles sharing a corner", Shape::Rect, {1, 1}, {0, 0}, Shape::Rect, {1, 1}, {1, 1}, true},
    ShapeCase{"rectangles apart in y only", Shape::Rect, {1, 1}, {0, 0}, Shape::Rect, {1, 1}, {0, 1.01f}, false},
    // Rectangle data without "Type" is a circle whose radius is its width.
    ShapeCase{"untyped rectangle is a circle", Shape::RectWithoutType, {0.5f, 9}, {0, 0}, Shape::Circle,
              {0.5f, 0}, {0.9f, 0.1f}, true},
    ShapeCase{"untyped rectangle misses where a rectangle would hit", Shape::RectWithoutType, {0.5f, 9}, {0, 0},
              Shape::Circle, {0.1f, 0}, {0, 3}, false},
    // A circle has no height: whatever its type, it stays a circle.
    ShapeCase{"circle typed one stays a circle", Shape::CircleTypedOne, {0.5f, 0}, {0, 0}, Shape::Rect, {1, 1},
              {0.9f, 0.9f}, false},
    ShapeCase{"circle typed one against a circle", Shape::CircleTypedOne, {0.5f, 0}, {0, 0}, Shape::Circle,
              {0.5f, 0}, {0.7f, 0.7f}, true},
    ShapeCase{"ellipse is a circle of its radius", Shape::Ellipse, {0.3f, 0}, {0, 0}, Shape::Circle, {0.2f, 0},
              {0.5f, 0}, true},
    ShapeCase{"a bare collider has no shape", Shape::Plain, {0, 0}, {0, 0}, Shape::Circle, {5, 0}, {0, 0},
              false},
};

// Tests are named case0, case1 and so on, by position in shapePairs.
INSTANTIATE_TEST_SUITE_P(
    ShapePairs, CollideTest, testing::ValuesIn(shapePairs),
    [](const testing::TestParamInfo<ShapeCase>& info) { return "case" + std::to_string(info.index); });

// A rectangle given a negative width or height in data covers the same area as with the
// positive size, in every test that reads a rectangle's size.
bool isRectangle(Shape shape)
{
    return shape == Shape::Rect || shape == Shape::RectWithoutType;
}

// Keeps only the pairs with a rectangle, since only a rectangle's size is sign-flipped below.
std::vector<ShapeCase> pairsWithARectangle()
{
    std::vector<ShapeCase> pairs;
    std::copy_if(std::begin(shapePairs), std::end(shapePairs), std::back_inserter(pairs),
                 [](const ShapeCase& c) { return isRectangle(c.shapeA) || isRectangle(c.shapeB); });
    return pairs;
}

class NegativeSizeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(NegativeSizeTest, CollidesAsWithThePositiveSize)
{
    const ShapeCase& c = GetParam();
    // Every sign pattern for width and height, tried for each side: 16 combinations per pair.
    const glm::vec2 signs[] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (const glm::vec2 signA : signs) {
        for (const glm::vec2 signB : signs) {
            MadeColliders first;
            MadeColliders second;
            // Only rectangle sizes take the sign; a circle's size holds its radius and is passed
            // unchanged.
            const Collider* a = first.make(c.shapeA, isRectangle(c.shapeA) ? c.sizeA * signA : c.sizeA);
            const Collider* b = second.make(c.shapeB, isRectangle(c.shapeB) ? c.sizeB * signB : c.sizeB);
            EXPECT_EQ(ColliderSystem::collide(a, b, c.positionA, c.positionB), c.touching)
                << c.label << " with signs " << signA.x << "," << signA.y << " and " << signB.x << "," << signB.y;
            EXPECT_EQ(ColliderSystem::collide(b, a, c.positionB, c.positionA), c.touching) << c.label << " (swapped)";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    ShapePairs, NegativeSizeTest, testing::ValuesIn(pairsWithARectangle()),
    [](const testing::TestParamInfo<ShapeCase>& info) { return "case" + std::to_string(info.index); });

TEST(Collide, MissingOrDisabledCollidersNeverCollide)
{
    ColliderCircle enabled = circle(1);
    ColliderCircle disabled = circle(1, false);
    // A null collider on either side, or a disabled one in either order, must give no collision
    // even with both at one spot.
    EXPECT_FALSE(ColliderSystem::collide(&enabled, nullptr, {0, 0}, {0, 0}));
    EXPECT_FALSE(ColliderSystem::collide(nullptr, &enabled, {0, 0}, {0, 0}));
    EXPECT_FALSE(ColliderSystem::collide(&enabled, &disabled, {0, 0}, {0, 0}));
    EXPECT_FALSE(ColliderSystem::collide(&disabled, &enabled, {0, 0}, {0, 0}));
}

TEST(Collide, ACopyOfOnlyTheColliderPartHasNoShape)
{
    ColliderRect source = rectangle(1, 1);
    source.mobile = true;
    const Collider& base = source;
    // Copies only the Collider part of the rectangle. The copy must report Plain, keep the base
    // field mobile, and never collide.
    const Collider sliced = base;
    EXPECT_EQ(sliced.kind(), ColliderKind::Plain);
    EXPECT_TRUE(sliced.mobile);
    EXPECT_FALSE(ColliderSystem::collide(&sliced, &source, {0, 0}, {0, 0}));

    ColliderRect copy = source;
    EXPECT_EQ(copy.kind(), ColliderKind::Rect);
    EXPECT_EQ(copy.m_wh, glm::vec2(1, 1));
    ColliderCircle assigned;
    // Assigning through the base reference copies mobile from the rectangle, but the circle must
    // still report Circle, so the kind is not taken from the base fields.
    static_cast<Collider&>(assigned) = source;
    EXPECT_EQ(assigned.kind(), ColliderKind::Circle);
    EXPECT_TRUE(assigned.mobile);
}

TEST(SeparateCircles, OnlyAMobileFirstCircleMoves)
{
    ColliderCircle mobile = circle(0.5f);
    mobile.mobile = true;
    ColliderCircle fixed = circle(0.5f);

    glm::vec2 position(0, 0);
    // Radius 0.5 each, centres 0.8 apart.
    auto [separationA, separationB] = ColliderSystem::separateCircles(mobile, fixed, position, {0.8f, 0});
    // Moved by radius times the half distance, away from B.
    EXPECT_FLOAT_EQ(position.x, -0.2f);
    EXPECT_FLOAT_EQ(position.y, 0.0f);
    EXPECT_FLOAT_EQ(separationA.x, 0.0f);
    EXPECT_EQ(separationB, glm::vec2(0, 0));

    glm::vec2 still(0, 0);
    // With the fixed circle first, the passed position is left alone and the first separation is
    // zero. The second separation is 0.8 + 0.75·0.5·0.4 = 0.8 + 0.15 = 0.95 along x.
    auto [fixedA, movingB] = ColliderSystem::separateCircles(fixed, mobile, still, {0.8f, 0});
    EXPECT_EQ(still, glm::vec2(0, 0));
    EXPECT_EQ(fixedA, glm::vec2(0, 0));
    EXPECT_NEAR(movingB.x, 0.8f + 0.75f * 0.5f * 0.4f, 1e-6f);
}

TEST(SeparateCircles, CirclesOnOneCentreGiveFiniteResults)
{
    ColliderCircle a = circle(0.5f);
    a.mobile = true;
    ColliderCircle b = a;
    glm::vec2 position(1, 1);
    // With zero distance between the centres there is no direction to push. The test asks only
    // that the position stays put and neither result is infinite or NaN.
    auto [separationA, separationB] = ColliderSystem::separateCircles(a, b, position, {1, 1});
    EXPECT_EQ(position, glm::vec2(1, 1));
    EXPECT_TRUE(std::isfinite(separationA.x) && std::isfinite(separationA.y));
    EXPECT_TRUE(std::isfinite(separationB.x) && std::isfinite(separationB.y));
}

class ColliderSystemTest : public testing::Test {
protected:
    // Registers every table the two systems read. TransformSystem is made first because
    // ColliderSystem takes it. The global time scale and frame time are reset so that each test
    // starts from the same clock.
    void SetUp() override
    {
        manager->addTable(std::make_shared<Core::ComponentTable<ColliderCircle>>());
        manager->addTable(std::make_shared<Core::ComponentTable<ColliderRect>>());
        manager->addTable(std::make_shared<Core::ComponentTable<ColliderEllipse>>());
        manager->addTable(std::make_shared<Core::ComponentTable<Transform>>());
        manager->addTable(std::make_shared<Core::ComponentTable<ParentComponent>>());
        manager->addTable(std::make_shared<Core::ComponentSparseTable<DeriveComponent>>());
        manager->addTable(std::make_shared<Core::ComponentTable<SubTexture>>());
        transforms = std::make_shared<TransformSystem>(manager);
        colliders = std::make_shared<ColliderSystem>(manager, transforms);
        setTimeScale(0, 1.0);
        frameTime = 1.0 / 60.0;
    }

    // Restores the time scale after tests such as StandsStillWhileTheGameClockDoes set it to zero.
    void TearDown() override { setTimeScale(0, 1.0); }

    Core::EntityId place(glm::vec2 position)
    {
        const Core::EntityId id = manager->createEntity();
        Transform transform;
        transform.m_pos = position;
        transform.m_scale = {1, 1};
        manager->getTable<Transform>()->set(id, transform);
        return id;
    }

    // A trigger is a collider with noResolve set; the contact search pairs circles only with
    // triggers.
    Core::EntityId placeCircle(glm::vec2 position, float radius, bool trigger = false)
    {
        const Core::EntityId id = place(position);
        ColliderCircle collider = circle(radius);
        collider.noResolve = trigger;
        manager->getTable<ColliderCircle>()->set(id, collider);
        return id;
    }

    Core::EntityId placeRect(glm::vec2 position, glm::vec2 size, bool trigger = false)
    {
        const Core::EntityId id = place(position);
        ColliderRect collider = rectangle(size.x, size.y);
        collider.noResolve = trigger;
        manager->getTable<ColliderRect>()->set(id, collider);
        return id;
    }

    std::shared_ptr<Core::EntityManager> manager = std::make_shared<Core::EntityManager>();
    std::shared_ptr<TransformSystem> transforms;
    std::shared_ptr<ColliderSystem> colliders;
};

// Kinds are added in the reverse of their priority, so each added kind must take over: a circle
// beats a rectangle, which beats an ellipse.
TEST_F(ColliderSystemTest, GetColliderPrefersCircleThenRectangleThenEllipse)
{
    const Core::EntityId none = place({0, 0});
    EXPECT_EQ(colliders->getCollider(none), nullptr);
    const Core::EntityId ellipse = place({0, 0});
    manager->getTable<ColliderEllipse>()->set(ellipse, ColliderEllipse());
    EXPECT_EQ(colliders->getCollider(ellipse)->kind(), ColliderKind::Ellipse);
    manager->getTable<ColliderRect>()->set(ellipse, ColliderRect());
    EXPECT_EQ(colliders->getCollider(ellipse)->kind(), ColliderKind::Rect);
    manager->getTable<ColliderCircle>()->set(ellipse, ColliderCircle());
    EXPECT_EQ(colliders->getCollider(ellipse)->kind(), ColliderKind::Circle);
}

TEST_F(ColliderSystemTest, CirclesAreFoundOnlyAgainstTriggers)
{
    const Core::EntityId first = placeCircle({0, 0}, 0.5f);
    const Core::EntityId second = placeCircle({0.5f, 0}, 0.5f);
    // Two plain circles 0.5 apart overlap, yet give no contact, because neither is a trigger.
    colliders->Update(1.0f / 60.0f);
    EXPECT_TRUE(colliders->contacts().empty());

    // The trigger circle (radius 0.25 at (0,0.5)) is 0.5 from first and 0.707 from second; both
    // are under 0.75, so both touch it. The rectangle trigger spans x from -0.8 to -0.4. It meets
    // first, which reaches -0.5, but not second, which reaches 0.
    const Core::EntityId trigger = placeCircle({0, 0.5f}, 0.25f, true);
    const Core::EntityId rectangleTrigger = placeRect({-0.6f, 0}, {0.4f, 0.4f}, true);
    colliders->Update(1.0f / 60.0f);
    using Contact = ColliderSystem::Contact;
    // Circle by circle in ascending id, circle triggers before rectangle triggers;
    // the trigger itself meets no trigger but itself, and is never paired with itself.
    const std::vector<Contact> expected{Contact(first, trigger), Contact(first, rectangleTrigger),
                                        Contact(second, trigger)};
    EXPECT_EQ(colliders->contacts(), expected);
}

TEST_F(ColliderSystemTest, RectanglesFoundFromBothSidesAreListedOnce)
{
    // Left spans -0.5 to 0.5 and right spans 0.5 to 1.5, so they share an edge. The third
    // rectangle at x=5 touches neither.
    const Core::EntityId left = placeRect({0, 0}, {1, 1});
    const Core::EntityId right = placeRect({1, 0}, {1, 1});
    placeRect({5, 0}, {1, 1});
    colliders->Update(1.0f / 60.0f);
    ASSERT_EQ(colliders->contacts().size(), 1u);
    EXPECT_EQ(colliders->contacts()[0], ColliderSystem::Contact(left, right));

    // A pair still listed from the previous search is not listed again.
    colliders->Update(1.0f / 60.0f);
    EXPECT_EQ(colliders->contacts().size(), 1u);
    // takeContact removes one listed pair and gives nothing once the list is empty.
    EXPECT_TRUE(colliders->takeContact().has_value());
    EXPECT_FALSE(colliders->takeContact().has_value());
    // addContact ignores a pair already listed in either order, so the second call adds nothing.
    colliders->addContact(right, left);
    colliders->addContact(left, right);
    EXPECT_EQ(colliders->contacts().size(), 1u);
}

TEST_F(ColliderSystemTest, DisabledAndUnplacedCollidersAreLeftOut)
{
    const Core::EntityId disabled = placeRect({0, 0}, {1, 1});
    // One rectangle is disabled and the other overlapping one has no Transform, so the only
    // enabled, placed rectangle has no partner.
    manager->getTable<ColliderRect>()->getRef(disabled).enable = false;
    placeRect({0.5f, 0}, {1, 1});
    const Core::EntityId unplaced = manager->createEntity();
    manager->getTable<ColliderRect>()->set(unplaced, rectangle(1, 1));
    colliders->Update(1.0f / 60.0f);
    EXPECT_TRUE(colliders->contacts().empty());
}

TEST_F(ColliderSystemTest, StandsStillWhileTheGameClockDoes)
{
    placeRect({0, 0}, {1, 1});
    placeRect({0.5f, 0}, {1, 1});
    // With time scale 0 the Update phase finds nothing. The Render phase finds nothing even at
    // scale 1. Only Update at scale 1 lists the pair.
    setTimeScale(0, 0.0);
    colliders->run(Core::Phases::Update);
    EXPECT_TRUE(colliders->contacts().empty());
    setTimeScale(0, 1.0);
    colliders->run(Core::Phases::Render);
    EXPECT_TRUE(colliders->contacts().empty());
    colliders->run(Core::Phases::Update);
    EXPECT_EQ(colliders->contacts().size(), 1u);
}

// The search against the plain loops it stands for: circles (ascending id) against
// triggers (circle triggers, then rectangle triggers, each ascending), then every
// rectangle against every other, each pair listed once in the order first found. The
// world mixes sizes, types, flags, touching edges and positions that are not finite.
class ColliderSearchTest : public ColliderSystemTest, public testing::WithParamInterface<unsigned> {};

TEST_P(ColliderSearchTest, FindsWhatTestingEveryPairInTurnFinds)
{
    std::mt19937 random(GetParam());
    std::uniform_real_distribution<float> across(-2.0f, 2.0f);
    std::uniform_real_distribution<float> size(0.0f, 0.6f);
    // True with a probability of 1 in outOf, drawn from the seeded generator so each seed repeats.
    const auto chance = [&random](unsigned outOf) { return random() % outOf == 0; };
    const float unusual[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(), 1e30f};
    for (int index = 0; index < 300; ++index) {
        glm::vec2 position{across(random), across(random) / 2.0f};
        if (chance(40)) {
            // About 1 in 40 entities gets an infinite, NaN or very large x. The search must then
            // agree with the plain loops, whatever those give.
            position.x = unusual[random() % 4];
        }
        // On a coarse lattice now and then, so that edges touch exactly.
        if (chance(4)) {
            // Snaps both coordinates to multiples of 0.25, so rectangles of width 0.5 and circles
            // of radius 0.25 meet exactly at their edges.
            position = glm::round(position * 4.0f) / 4.0f;
        }
        const Core::EntityId id = place(position);
        if (!chance(3)) {
            const float radius = chance(4) ? 0.25f : size(random) / 2.0f;
            ColliderCircle made = circle(radius, !chance(8));
            made.noResolve = chance(6);
            manager->getTable<ColliderCircle>()->set(id, made);
        }
        if (chance(2)) {
            const float width = chance(4) ? 0.5f : size(random);
            // One in five rectangles gets a negative width. One in five gets type 0, which makes
            // it act as a circle.
            const float signedWidth = chance(5) ? -width : width;
            const float height = size(random);
            const char type = chance(5) ? 0 : 1;
            ColliderRect made = rectangle(signedWidth, height, type, !chance(8));
            made.noResolve = chance(6);
            manager->getTable<ColliderRect>()->set(id, made);
        }
    }
    std::vector<std::pair<Core::EntityId, ColliderCircle*>> circles;
    std::vector<std::pair<Core::EntityId, ColliderRect*>> rectangles;
    // Ids run from 0 up to nextId, so both lists come out in ascending id, the order the search
    // walks.
    for (Core::EntityId id = 0; id < manager->nextId(); ++id) {
        if (auto made = manager->getTable<ColliderCircle>()->get(id); made && (*made)->enable) {
            circles.emplace_back(id, *made);
        }
        if (auto made = manager->getTable<ColliderRect>()->get(id); made && (*made)->enable) {
            rectangles.emplace_back(id, *made);
        }
    }
    std::vector<std::pair<Core::EntityId, const Collider*>> triggers;
    for (const auto& [id, made] : circles) {
        if (made->noResolve) {
            triggers.emplace_back(id, made);
        }
    }
    for (const auto& [id, made] : rectangles) {
        if (made->noResolve) {
            triggers.emplace_back(id, made);
        }
    }
    std::vector<ColliderSystem::Contact> expected;
    // Appends a pair unless it is already listed in either order, keeping the first-found order
    // the contact list uses.
    const auto list = [&expected](Core::EntityId a, Core::EntityId b) {
        const auto same = [a, b](const ColliderSystem::Contact& listed) {
            return (listed.first == a && listed.second == b) || (listed.first == b && listed.second == a);
        };
        if (std::none_of(expected.begin(), expected.end(), same)) {
            expected.emplace_back(a, b);
        }
    };
    const auto positionOf = [this](Core::EntityId id) { return manager->getTable<Transform>()->getRef(id).m_pos; };
    for (const auto& [id, made] : circles) {
        for (const auto& [triggerId, trigger] : triggers) {
            // An entity never pairs with itself, even when it is both a circle and a rectangle
            // trigger.
            if (triggerId != id &&
                shapesOverlap(shapeOf(*made), shapeOf(*trigger), positionOf(id), positionOf(triggerId))) {
                list(id, triggerId);
            }
        }
    }
    for (const auto& [id, made] : rectangles) {
        for (const auto& [otherId, other] : rectangles) {
            if (otherId != id &&
                shapesOverlap(shapeOf(*made), shapeOf(*other), positionOf(id), positionOf(otherId))) {
                list(id, otherId);
            }
        }
    }

    colliders->Update(1.0f / 60.0f);
    EXPECT_EQ(colliders->contacts(), expected);
    // More than 10 contacts are required, so that agreement is not just two empty lists.
    EXPECT_GT(expected.size(), 10u) << "the world is crowded enough to touch";
}

INSTANTIATE_TEST_SUITE_P(Seeds, ColliderSearchTest, testing::Values(21u, 22u, 23u, 24u));

// Two searches of one crowded world, one listing the pairs it finds as its walk tells them
// apart, the other looking every pair up among the listed ones, over rounds in which
// colliders move, change and come and go, and the contacts are taken, all or some, or
// added by hand. Many entities carry both shapes, many are triggers, and heaps of them
// share one spot, as customers waiting at the door do.
class ColliderListingTest : public ColliderSystemTest, public testing::WithParamInterface<unsigned> {};

TEST_P(ColliderListingTest, ListingWithoutLookUpsListsWhatLookingUpLists)
{
    std::mt19937 random(GetParam());
    std::uniform_real_distribution<float> across(-1.0f, 1.0f);
    std::uniform_real_distribution<float> size(0.0f, 0.4f);
    const auto chance = [&random](unsigned outOf) { return random() % outOf == 0; };
    // A third of all placements land on this one spot, giving heaps of coincident colliders.
    const glm::vec2 door(0.7f, -0.3f);
    const auto somewhere = [&]() -> glm::vec2 {
        if (chance(3)) {
            return door;
        }
        if (chance(30)) {
            return {std::numeric_limits<float>::quiet_NaN(), 0.0f};
        }
        // Other positions sit on a 1/8 lattice within -1 to 1, so edges often touch exactly; 1 in
        // 30 gets a NaN x.
        return glm::round(glm::vec2(across(random), across(random)) * 8.0f) / 8.0f;
    };
    const auto giveCircle = [&](Core::EntityId id) {
        ColliderCircle made = circle(chance(3) ? 0.25f : size(random), !chance(8));
        // Two thirds of circles are triggers here, against one third of rectangles.
        made.noResolve = !chance(3);
        manager->getTable<ColliderCircle>()->set(id, made);
    };
    const auto giveRectangle = [&](Core::EntityId id) {
        ColliderRect made = rectangle(chance(4) ? 0.5f : size(random), size(random), chance(5) ? 0 : 1, !chance(8));
        made.noResolve = chance(3);
        manager->getTable<ColliderRect>()->set(id, made);
    };
    std::vector<Core::EntityId> ids;
    for (int index = 0; index < 120; ++index) {
        ids.push_back(place(somewhere()));
        // 0 gives a circle only, 1 a rectangle only, 2 both.
        const unsigned kind = random() % 3;
        if (kind != 1) {
            giveCircle(ids.back());
        }
        if (kind != 0) {
            giveRectangle(ids.back());
        }
    }
    // Same manager and transforms, differing only in how the listing is done. The fixture's system
    // must be in the default listing-without-look-up mode.
    auto lookingUp = std::make_shared<ColliderSystem>(manager, transforms);
    lookingUp->m_listsWithoutLookUp = false;
    ASSERT_TRUE(colliders->m_listsWithoutLookUp);

    std::size_t listed = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        for (int change = 0; change < 12; ++change) {
            const Core::EntityId id = ids[random() % ids.size()];
            // Each change moves an entity, replaces or adds its circle, replaces or adds its
            // rectangle, or removes its circle.
            switch (random() % 4) {
            case 0:
                manager->getTable<Transform>()->getRef(id).m_pos = somewhere();
                break;
            case 1:
                giveCircle(id);
                break;
            case 2:
                giveRectangle(id);
                break;
            default:
                manager->getTable<ColliderCircle>()->remove(id);
                break;
            }
        }
        colliders->Update(1.0f / 60.0f);
        lookingUp->Update(1.0f / 60.0f);
        ASSERT_EQ(colliders->contacts(), lookingUp->contacts());
        listed += colliders->contacts().size();

        // Mostly all are taken, as the physics does each frame; now and then some are left.
        const std::size_t listedNow = colliders->contacts().size();
        // One round in three takes a random count from 0 to all, so pairs left over from earlier
        // rounds meet the next search.
        const std::size_t take = chance(3) ? random() % (listedNow + 1) : listedNow;
        for (std::size_t taken = 0; taken < take; ++taken) {
            // Taken contacts must match one by one, which checks the order as well as the
            // contents.
            ASSERT_EQ(colliders->takeContact(), lookingUp->takeContact());
        }
        if (chance(4)) {
            const Core::EntityId a = ids[random() % ids.size()];
            const Core::EntityId b = ids[random() % ids.size()];
            // The same pair goes to both systems. It may be an entity with itself or a pair
            // already listed, and both systems must treat it alike.
            colliders->addContact(a, b);
            lookingUp->addContact(a, b);
        }
        ASSERT_EQ(colliders->contacts(), lookingUp->contacts());
    }
    // Summed over 30 rounds, more than 1000 listings show the world stays crowded.
    EXPECT_GT(listed, 1000u) << "the world is crowded enough to touch";
}

INSTANTIATE_TEST_SUITE_P(Seeds, ColliderListingTest, testing::Values(31u, 32u, 33u, 34u, 35u, 36u));

struct PushCase {
    const char* label;
    glm::vec2 circleAt;
    float radius;
    glm::vec2 expectedPosition;
    glm::vec2 expectedResult;
};

class PushCircleOutOfRectTest : public ColliderSystemTest, public testing::WithParamInterface<PushCase> {};

TEST_P(PushCircleOutOfRectTest, MovesAlongTheShorterAxis)
{
    const PushCase& c = GetParam();
    // The box spans -0.5 to 0.5 on each axis.
    const Core::EntityId box = placeRect({0, 0}, {1, 1});
    const Core::EntityId ball = placeCircle(c.circleAt, c.radius);
    // The result equals the gap from the circle's centre to the nearest side before the push. From
    // below, the centre at -0.8 is 0.3 from -0.5, and it is moved to -0.5 - 0.5 = -1.0.
    const glm::vec2 result = colliders->pushCircleOutOfRect(box, ball);
    const glm::vec2 moved = manager->getTable<Transform>()->getRef(ball).m_pos;
    EXPECT_NEAR(moved.x, c.expectedPosition.x, 1e-6f) << c.label;
    EXPECT_NEAR(moved.y, c.expectedPosition.y, 1e-6f) << c.label;
    EXPECT_NEAR(result.x, c.expectedResult.x, 1e-6f) << c.label;
    EXPECT_NEAR(result.y, c.expectedResult.y, 1e-6f) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Sides, PushCircleOutOfRectTest,
    testing::Values(
        // Touching from the left, 0.1 inside its radius of 0.5: moved left by 0.1.
        PushCase{"from the left", {-0.9f, 0}, 0.5f, {-1.0f, 0}, {0.4f, 0}},
        PushCase{"from the right", {0.9f, 0}, 0.5f, {1.0f, 0}, {0.4f, 0}},
        PushCase{"from below", {0, -0.8f}, 0.5f, {0, -1.0f}, {0, 0.3f}},
        PushCase{"from above", {0.1f, 0.7f}, 0.5f, {0.1f, 1.0f}, {0, 0.2f}}),
    [](const testing::TestParamInfo<PushCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(ColliderSystemTest, PushWithoutTheNeededCollidersDoesNothing)
{
    const Core::EntityId box = placeRect({0, 0}, {1, 1});
    const Core::EntityId bare = place({0.2f, 0});
    // The bare entity has no circle, so nothing moves and the result is zero.
    EXPECT_EQ(colliders->pushCircleOutOfRect(box, bare), glm::vec2(0, 0));
    EXPECT_EQ(manager->getTable<Transform>()->getRef(bare).m_pos, glm::vec2(0.2f, 0));
    const Core::EntityId ball = placeCircle({0.2f, 0}, 0.5f);
    // The ball has a circle but no rectangle, so using it as both box and ball also gives zero.
    EXPECT_EQ(colliders->pushCircleOutOfRect(ball, ball), glm::vec2(0, 0));
}

} // namespace
