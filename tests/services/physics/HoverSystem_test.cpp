/*
 * Tests the hover pass: the static HoverSystem::cursorToWorld mapping from window pixels to world
 * coordinates, and which HoverComponents the system marks as hovered. The fixture builds an
 * EntityManager with hover, transform, parent, derive and sub-texture tables. It hands HoverSystem
 * a TransformSystem and two lambdas that return the fixture's current cursor and view, so a test
 * moves the cursor by assigning to those fields before calling update() or run(Update). Results
 * are read back from each component's hovered flag and from the system's m_topLayer.
 */
#include "engine/services/physics/HoverSystem.h"

#include "engine/core/EntityManager.h"
#include "engine/core/Logger.h"
#include "engine/core/TransformSystem.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// The default view puts the origin at pixel (480, 270), and the test expects the same mapping on
// every run without a camera offset.
TEST(CursorToWorld, MapsTheDefaultWindow)
{
    const HoverView view;
    const std::optional<glm::vec2> centre = HoverSystem::cursorToWorld({480, 270}, view);
    ASSERT_TRUE(centre);
    EXPECT_FLOAT_EQ(centre->x, 0.0f);
    EXPECT_FLOAT_EQ(centre->y, 0.0f);
    // Pixel (0, 0) is the top-left corner, so x comes out negative and y positive: pixel rows grow
    // downward while world y grows upward.
    const std::optional<glm::vec2> corner = HoverSystem::cursorToWorld({0, 0}, view);
    ASSERT_TRUE(corner);
    EXPECT_FLOAT_EQ(corner->x, -2.6666667f);
    EXPECT_FLOAT_EQ(corner->y, 1.5f);
}

// Pixel (960, 540) lies opposite (0, 0) about the centre pixel, so before the offset it maps to
// (2.6666667, -1.5). The offset (1, -0.5) is then added, giving (3.6666667, -2).
TEST(CursorToWorld, FollowsTheCameraOffset)
{
    HoverView view;
    view.cameraOffset = {1, -0.5f};
    const std::optional<glm::vec2> world = HoverSystem::cursorToWorld({960, 540}, view);
    ASSERT_TRUE(world);
    EXPECT_FLOAT_EQ(world->x, 2.6666667f + 1.0f);
    EXPECT_FLOAT_EQ(world->y, -1.5f - 0.5f);
}

// With no window area there is no pixel to map, so cursorToWorld returns an empty optional instead
// of dividing by a zero size.
TEST(CursorToWorld, AWindowWithoutAreaHasNoCursor)
{
    HoverView view;
    view.windowSize = {0, 0};
    EXPECT_FALSE(HoverSystem::cursorToWorld({10, 10}, view));
}

class HoverSystemTest : public testing::Test {
protected:
    void SetUp() override
    {
        manager->addTable(std::make_shared<Core::ComponentSparseTable<HoverComponent>>());
        manager->addTable(std::make_shared<Core::ComponentTable<Transform>>());
        manager->addTable(std::make_shared<Core::ComponentTable<ParentComponent>>());
        manager->addTable(std::make_shared<Core::ComponentSparseTable<DeriveComponent>>());
        manager->addTable(std::make_shared<Core::ComponentTable<SubTexture>>());
        // The lambdas capture this, so the system reads cursor and view as they are at each update
        // rather than as they were at construction.
        hover = std::make_shared<HoverSystem>(
            manager, std::make_shared<TransformSystem>(manager), [this] { return cursor; }, [this] { return view; });
    }

    // A hoverable at a world point, pointed at by pixel (480, 270) when placed at (0, 0).
    Core::EntityId addHoverable(glm::vec2 position, glm::vec2 scale, std::optional<std::int32_t> layer,
                                bool enabled = true)
    {
        const Core::EntityId id = manager->createEntity();
        Transform transform;
        transform.m_pos = position;
        transform.m_scale = scale;
        manager->getTable<Transform>()->set(id, transform);
        HoverComponent component;
        component.Layer = layer;
        component.Enabled = enabled;
        manager->getTable<HoverComponent>()->set(id, component);
        return id;
    }

    // getRef expects the entity to have a HoverComponent; every entity this is called on got one
    // from addHoverable.
    bool hovered(Core::EntityId id) { return manager->getTable<HoverComponent>()->getRef(id).hovered; }

    // Points the cursor at a world position of the default view.
    void pointAt(glm::vec2 world)
    {
        // Inverts the view mapping and flips y because pixel rows grow downward. For example,
        // world (0, 0) gives (0.5 * windowSize.x, 0.5 * windowSize.y), which is the centre pixel
        // (480, 270) that the test expectations place at the origin.
        cursor = {(world.x * view.worldScale.x / 2.0 + 0.5) * view.windowSize.x,
                  (0.5 - world.y * view.worldScale.y / 2.0) * view.windowSize.y};
    }

    std::shared_ptr<Core::EntityManager> manager = std::make_shared<Core::EntityManager>();
    std::shared_ptr<HoverSystem> hover;
    // Starts at the centre pixel, so a hoverable placed at (0, 0) is under the cursor until a test
    // moves it.
    glm::dvec2 cursor{480, 270};
    HoverView view;
};

// Layer 1 is the highest enabled layer, so only its two buttons can be hovered. The layer-0 button
// and the unlayered one lie under the cursor too, yet stay unhovered.
TEST_F(HoverSystemTest, OnlyTheTopLayerCanBeHovered)
{
    const Core::EntityId button = addHoverable({0, 0}, {1, 1}, 0);
    const Core::EntityId unlayered = addHoverable({0, 0}, {1, 1}, std::nullopt);
    const Core::EntityId panelButton = addHoverable({0.2f, 0}, {1, 1}, 1);
    const Core::EntityId otherPanelButton = addHoverable({-0.2f, 0}, {1, 1}, 1);
    hover->run(Core::Phases::Update);
    EXPECT_EQ(hover->m_topLayer, std::optional<std::int32_t>(1));
    EXPECT_FALSE(hovered(button));
    EXPECT_FALSE(hovered(unlayered));
    // Several entities on the top layer may be hovered at once.
    EXPECT_TRUE(hovered(panelButton));
    EXPECT_TRUE(hovered(otherPanelButton));

    // The panel closes: its components are disabled and layer 0 is on top again.
    manager->getTable<HoverComponent>()->getRef(panelButton).Enabled = false;
    manager->getTable<HoverComponent>()->getRef(otherPanelButton).Enabled = false;
    // The next run recomputes the top layer from the components that are still enabled, so layer 0
    // takes over with no other call.
    hover->run(Core::Phases::Update);
    EXPECT_EQ(hover->m_topLayer, std::optional<std::int32_t>(0));
    EXPECT_TRUE(hovered(button));
    EXPECT_FALSE(hovered(panelButton));
    EXPECT_FALSE(hovered(unlayered));
}

// A disabled component's layer does not count. With only layer 5 disabled, no layer is on top and
// the unlayered component is hovered.
TEST_F(HoverSystemTest, ComponentsWithoutLayerAreHoveredWhileNoneHasOne)
{
    const Core::EntityId unlayered = addHoverable({0, 0}, {1, 1}, std::nullopt);
    const Core::EntityId disabledLayered = addHoverable({0, 0}, {1, 1}, 5, false);
    hover->update();
    EXPECT_FALSE(hover->m_topLayer);
    EXPECT_TRUE(hovered(unlayered));
    EXPECT_FALSE(hovered(disabledLayered));

    // This entity sits at (3, 3), far from the cursor, yet its layer -4 still becomes the top
    // layer. So the top layer is chosen from enabled components whether or not they are under the
    // cursor, and a negative layer still outranks unlayered ones.
    const Core::EntityId negative = addHoverable({3, 3}, {1, 1}, -4);
    hover->update();
    EXPECT_EQ(hover->m_topLayer, std::optional<std::int32_t>(-4));
    EXPECT_FALSE(hovered(unlayered));
    EXPECT_FALSE(hovered(negative));
}

// The box is centred at its position with the scale's absolute value as its size. Scale (-1, -0.5)
// at (0.5, 0.25) therefore covers x from 0 to 1 and y from 0 to 0.5.
TEST_F(HoverSystemTest, TheRectangleEdgeCountsAndNegativeScaleHoversTheSameArea)
{
    const Core::EntityId flipped = addHoverable({0.5f, 0.25f}, {-1, -0.5f}, std::nullopt);
    cursor = {480, 270};  // world (0, 0): the flipped box's lower-left corner
    hover->update();
    EXPECT_TRUE(hovered(flipped));

    // x 1.1 lies past the right edge at 1; (0.9, 0.45) is inside; y 0.55 lies past the top edge at
    // 0.5.
    pointAt({1.1f, 0.25f});
    hover->update();
    EXPECT_FALSE(hovered(flipped));
    pointAt({0.9f, 0.45f});
    hover->update();
    EXPECT_TRUE(hovered(flipped));
    pointAt({0.9f, 0.55f});
    hover->update();
    EXPECT_FALSE(hovered(flipped));
}

// The panel at (2, 1) shifts the button's local (0, 0) to world (2, 1). With scale 0.4 the button
// covers 1.8 to 2.2 by 0.8 to 1.2, so world (2.1, 1.1) is inside.
TEST_F(HoverSystemTest, AChildIsHoveredWhereItIsDrawn)
{
    const Core::EntityId panel = manager->createEntity();
    Transform panelTransform;
    panelTransform.m_pos = {2, 1};
    panelTransform.m_scale = {1, 1};
    manager->getTable<Transform>()->set(panel, panelTransform);
    const Core::EntityId button = addHoverable({0, 0}, {0.4f, 0.4f}, std::nullopt);
    manager->getTable<ParentComponent>()->set(button, ParentComponent(panel));

    hover->update();
    EXPECT_FALSE(hovered(button)) << "the local position (0, 0) is not where the button is";
    pointAt({2.1f, 1.1f});
    hover->update();
    EXPECT_TRUE(hovered(button));
}

TEST_F(HoverSystemTest, ComponentWithoutTransformIsReportedOnceAndRemoved)
{
    // The log goes to a folder of this test's own.
    TestSupport::TempDirectory folder;
    TestSupport::ScopedWorkingDirectory inFolder(folder.path());
    // The log is closed before the orphan is reported, so that report is written to a log file
    // that currentLogFilePath() names below.
    closeLogFile();
    const Core::EntityId orphan = manager->createEntity();
    manager->getTable<HoverComponent>()->set(orphan, HoverComponent());
    const Core::EntityId button = addHoverable({0, 0}, {1, 1}, std::nullopt);

    // Two updates: the first reports and removes the orphan's component, and the second must
    // neither report it again nor stop the valid button from being hovered.
    hover->update();
    hover->update();
    EXPECT_FALSE(manager->getTable<HoverComponent>()->has(orphan));
    EXPECT_TRUE(hovered(button));

    std::ifstream log(currentLogFilePath());
    std::stringstream text;
    text << log.rdbuf();
    const std::string expected = "Hover component does not have a Transform attachted! Removing component. (" +
                                 std::to_string(orphan) + ")";
    const std::string content = text.str();
    const std::size_t first = content.find(expected);
    ASSERT_NE(first, std::string::npos);
    // Searching again from one character past the first match must find nothing, which proves the
    // warning appears exactly once.
    EXPECT_EQ(content.find(expected, first + 1), std::string::npos);
    EXPECT_NE(content.find("<Warn>"), std::string::npos);
    closeLogFile();
}

TEST_F(HoverSystemTest, DisabledComponentsAreNeverHovered)
{
    const Core::EntityId off = addHoverable({0, 0}, {1, 1}, std::nullopt, false);
    // The flag is preset to true so the test proves the update actively clears it for a disabled
    // component, rather than merely never setting it.
    manager->getTable<HoverComponent>()->getRef(off).hovered = true;
    hover->update();
    EXPECT_FALSE(hovered(off));
    EXPECT_STREQ(hover->name(), "Hover System");
    EXPECT_EQ(hover->run(Core::Phases::Render), Core::SystemStatus::Continue);
}

} // namespace
