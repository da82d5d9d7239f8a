// The two bullet patterns at chosen times, then the system that advances them on the
// game clock.
#include "game/BulletPatternSystem.h"

#include "tests/game/EffectsFixture.h"

#include <cmath>

namespace {

using nlohmann::json;

// Angles in radians, used as the rogue's start direction and the wizard's flight angle.
constexpr float halfPi = 1.57079633f;
constexpr float pi = 3.14159265f;

// Builds a rogue bullet at age t. The system test's empty RogueBullet component lands where
// rogue(1.0f) does, so these defaults match the ones the test relies on there.
RogueBullet rogue(float t, float radius = 0.5f, float speed = 2.0f, float startDir = 0.0f, float timeToMax = 2.0f,
                  glm::vec2 center = {0.0f, 0.0f})
{
    RogueBullet bullet;
    bullet.m_currentTime = t;
    bullet.m_radius = radius;
    bullet.m_speed = speed;
    bullet.m_startDir = startDir;
    bullet.m_timeToMax = timeToMax;
    bullet.center = center;
    return bullet;
}

// Builds a wizard bullet at age t. The system test's empty WizardBullet, moved to origin (-1,
// 0.5), lands where these defaults put it after 1 s, shifted by that origin.
WizardBullet wizard(float t, float angle = 0.0f, glm::vec2 origin = {0.0f, 0.0f}, float amplitude = 0.5f,
                    float frequency = 0.5f, float timeToMax = 0.5f)
{
    WizardBullet bullet;
    bullet.m_currentTime = t;
    bullet.angle = angle;
    bullet.origin = origin;
    bullet.m_amplitude = amplitude;
    bullet.m_frequency = frequency;
    bullet.m_timeToMax = timeToMax;
    return bullet;
}

struct PatternCase {
    const char* label;
    glm::vec2 position;
    glm::vec2 expected;
};

// The label names the failing case inside the loop, and each axis must match to within 1e-5.
void expectNear(const PatternCase& c)
{
    EXPECT_FALSE(std::isnan(c.position.x) || std::isnan(c.position.y)) << c.label;
    EXPECT_NEAR(c.position.x, c.expected.x, 1e-5f) << c.label;
    EXPECT_NEAR(c.position.y, c.expected.y, 1e-5f) << c.label;
}

TEST(BulletPattern, RogueSpiralsOutToItsRadius)
{
    // The radius grows with age up to m_radius at m_timeToMax, and the angle is m_startDir plus
    // m_speed times age. The defaults at 1 s give a radius of 0.5 * 1/2 = 0.25 at 2 rad, so the
    // position is (0.25 cos 2, 0.25 sin 2). At 4 s the radius is capped at 0.5 and the angle is 8
    // rad. A zero or negative time to maximum gives the full radius at once.
    const PatternCase cases[] = {
        {"fired: at the centre", rogueBulletPosition(rogue(0.0f, 0.5f, 2.0f, 0.0f, 2.0f, {1, -1})), {1.0f, -1.0f}},
        {"defaults after 1 s: radius 0.25 at 2 rad", rogueBulletPosition(rogue(1.0f)), {-0.1040367f, 0.2273244f}},
        {"after the time to maximum: full radius", rogueBulletPosition(rogue(4.0f)), {-0.0727500f, 0.4946791f}},
        {"start direction turns the spiral", rogueBulletPosition(rogue(0.5f, 1.0f, 0.0f, halfPi, 1.0f)), {0.0f, 0.5f}},
        {"no time to maximum, just fired: full radius, no NaN", rogueBulletPosition(rogue(0.0f, 0.5f, 2.0f, 0.0f, 0.0f)),
         {0.5f, 0.0f}},
        {"no time to maximum, later", rogueBulletPosition(rogue(0.25f, 0.5f, 2.0f, 0.0f, 0.0f)),
         {0.4387913f, 0.2397128f}},
        {"negative time to maximum: full radius", rogueBulletPosition(rogue(0.0f, 0.5f, 2.0f, 0.0f, -1.0f)),
         {0.5f, 0.0f}},
    };
    for (const PatternCase& c : cases) {
        expectNear(c);
    }
    // The rotation is checked on its own because it is not the 2 rad polar angle at this age.
    EXPECT_FLOAT_EQ(rogueBulletRotation(rogue(1.0f)), 3.0f);
}

TEST(BulletPattern, WizardFliesStraightAndSwings)
{
    // The bullet covers one unit per second along its angle from the origin, and angle pi/2 heads
    // toward negative y. A sideways swing is added on top. Unlike the rogue, a zero time to
    // maximum gives no swing at all rather than the full swing.
    const PatternCase cases[] = {
        {"fired: at the origin", wizardBulletPosition(wizard(0.0f, 0.3f, {2, 1})), {2.0f, 1.0f}},
        {"angle 0 after 0.2 s: right, swinging up", wizardBulletPosition(wizard(0.2f)), {0.2f, 0.0841471f}},
        {"angle 0 after 1 s: swing grown to its limit", wizardBulletPosition(wizard(1.0f)), {1.0f, -0.2397311f}},
        {"angle pi/2: downwards, swinging along x", wizardBulletPosition(wizard(0.5f, halfPi, {1, 1})),
         {1.149618f, 0.5f}},
        {"angle pi: to the left", wizardBulletPosition(wizard(0.25f, pi, {0.5f, 0}, 1.0f, 1.0f, 2.0f)),
         {0.25f, -0.1496180f}},
        {"no time to grow: no swing", wizardBulletPosition(wizard(0.75f, 0.0f, {0, 0}, 0.5f, 0.5f, 0.0f)),
         {0.75f, 0.0f}},
    };
    for (const PatternCase& c : cases) {
        expectNear(c);
    }
}

// Each test gets an entity world, a game clock it can set running or paused with a step length,
// and the system under test bound to the world's entities.
class BulletPatternSystemTest : public EffectsTest::EffectsWorld {
protected:
    BulletPatternSystemTest() : m_system(m_entities) {}

    // Adds a Transform at (9, 9) to the given components. The expected positions come from the
    // bullet's own centre or origin, so this start position is overwritten, not added to.
    Core::EntityId bullet(const char* components)
    {
        json data = json::parse(components);
        data["Transform"] = json::parse(R"({"Position": [9, 9], "Scale": [0.2, 0.2], "Rotation": 0})");
        return makeEntity(data);
    }

    EffectsTest::GameClock m_clock;
    BulletPatternSystem m_system;
};

TEST_F(BulletPatternSystemTest, MovesBothKindsByTheGameClock)
{
    const Core::EntityId rogueId = bullet(R"({"RogueBullet": {}})");
    const Core::EntityId wizardId = bullet(R"({"WizardBullet": {}})");
    component<WizardBullet>(wizardId).origin = {-1.0f, 0.5f};

    // Two running frames of 0.5 s age each bullet to 1 s. That lets the test reuse the rogue's
    // defaults case and the wizard's 1 s case, shifted by the origin (-1, 0.5).
    m_clock.running(0.5);
    for (int frame = 0; frame < 2; ++frame) {
        EXPECT_EQ(m_system.run(Core::Phases::Update), Core::SystemStatus::Continue);
    }
    EXPECT_FLOAT_EQ(component<RogueBullet>(rogueId).m_currentTime, 1.0f);
    EXPECT_NEAR(component<Transform>(rogueId).m_pos.x, -0.1040367f, 1e-5f);
    EXPECT_NEAR(component<Transform>(rogueId).m_pos.y, 0.2273244f, 1e-5f);
    EXPECT_FLOAT_EQ(component<Transform>(rogueId).m_rotation, 3.0f);
    EXPECT_NEAR(component<Transform>(wizardId).m_pos.x, 0.0f, 1e-5f);
    EXPECT_NEAR(component<Transform>(wizardId).m_pos.y, 0.5f - 0.2397311f, 1e-5f);

    // Paused, and in the other phases, nothing moves or ages.
    m_clock.paused(0.5);
    // An Update while paused and then a Render while running must both leave the ages at 1 s.
    m_system.run(Core::Phases::Update);
    m_clock.running(0.5);
    m_system.run(Core::Phases::Render);
    EXPECT_FLOAT_EQ(component<RogueBullet>(rogueId).m_currentTime, 1.0f);
    EXPECT_FLOAT_EQ(component<WizardBullet>(wizardId).m_currentTime, 1.0f);
    EXPECT_NEAR(component<Transform>(wizardId).m_pos.x, 0.0f, 1e-5f);
}

TEST_F(BulletPatternSystemTest, BulletWithoutTransformIsSkippedAndReportedOnce)
{
    // Carries both bullet kinds and no Transform.
    const Core::EntityId loose = makeEntity(json::parse(R"({"RogueBullet": {}, "WizardBullet": {}})"));
    const Core::EntityId placed = bullet(R"({"WizardBullet": {}})");
    EffectsTest::LogCapture log;
    // Two updates of 0.25 s run here. The loose bullet still ages to 0.5 s even though it cannot
    // be placed, and the warning is logged once across both frames. Meanwhile the placed wizard
    // moves 0.5 along x.
    m_clock.running(0.25);
    m_system.run(Core::Phases::Update);
    m_system.run(Core::Phases::Update);
    EXPECT_EQ(log.count("has no Transform"), 1u) << log.text();
    EXPECT_FLOAT_EQ(component<RogueBullet>(loose).m_currentTime, 0.5f);
    EXPECT_NEAR(component<Transform>(placed).m_pos.x, 0.5f, 1e-6f);
}

} // namespace
