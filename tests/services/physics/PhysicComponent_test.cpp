/*
 * Tests the two collision responses of PhysicComponent. bounce takes a contact normal and reflects
 * or stops the velocity on the axes it strikes. exchangeVelocities takes both bodies' positions,
 * works along the line of centres between them, and writes new velocities and accelerations into
 * both bodies. makeBody gives every case an arena body with the chosen velocity, elasticity, mass
 * and acceleration, and each test checks the components directly after one call.
 */
#include "engine/services/physics/PhysicComponent.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Every body is an ArenaBody with default mass 1 and no acceleration unless the case sets them.
PhysicComponent makeBody(glm::vec2 velocity, float elasticity, float mass = 1.0f, glm::vec2 acceleration = {})
{
    PhysicComponent body;
    body.type = ArenaBody;
    body.m_vel = velocity;
    body.m_accel = acceleration;
    body.m_elasticity = elasticity;
    body.m_mass = mass;
    return body;
}

// One bounce case: the body's starting motion, its elasticity, the contact normal, and the
// velocity and acceleration expected after bounce.
struct BounceCase {
    const char* label;
    glm::vec2 velocity;
    glm::vec2 acceleration;
    float elasticity;
    glm::vec2 normal;
    glm::vec2 expectedVelocity;
    glm::vec2 expectedAcceleration;
};

class BounceTest : public testing::TestWithParam<BounceCase> {};

// The table shows which axes count as struck: those where the velocity's sign matches the
// normal's, with zero matching zero. Elastic bodies take -elasticity * velocity on x if x is
// struck, and on y only when x is not; their acceleration is untouched. Inelastic bodies stop
// every struck axis, zeroing velocity and acceleration there.
TEST_P(BounceTest, StrikesTheAxesWhoseMotionMatchesTheNormal)
{
    const BounceCase& c = GetParam();
    PhysicComponent body = makeBody(c.velocity, c.elasticity, 1.0f, c.acceleration);
    body.bounce(c.normal);
    EXPECT_FLOAT_EQ(body.m_vel.x, c.expectedVelocity.x) << c.label;
    EXPECT_FLOAT_EQ(body.m_vel.y, c.expectedVelocity.y) << c.label;
    EXPECT_FLOAT_EQ(body.m_accel.x, c.expectedAcceleration.x) << c.label;
    EXPECT_FLOAT_EQ(body.m_accel.y, c.expectedAcceleration.y) << c.label;
}

// Elasticity 0 and -1 both take the inelastic path. In the last case x is struck because velocity
// 0 matches normal 0, and y is not because velocity 3 does not match normal 0.
INSTANTIATE_TEST_SUITE_P(
    Normals, BounceTest,
    testing::Values(
        // Elastic: x wins when struck, y is tried only when x is not.
        BounceCase{"elastic x", {2, 3}, {1, 1}, 0.5f, {1, 1}, {-1, 3}, {1, 1}},
        BounceCase{"elastic y only", {2, 3}, {1, 1}, 0.5f, {0, 1}, {2, -1.5f}, {1, 1}},
        BounceCase{"elastic at rest along x", {0, 3}, {1, 1}, 1.0f, {0, 0.2f}, {0, 3}, {1, 1}},
        BounceCase{"elastic nothing struck", {2, 0}, {0, 0}, 1.0f, {0, 1}, {2, 0}, {0, 0}},
        // Inelastic: every struck axis stops, acceleration included.
        BounceCase{"inelastic both", {2, 3}, {1, 1}, 0.0f, {1, 1}, {0, 0}, {0, 0}},
        BounceCase{"inelastic x", {2, 3}, {1, 1}, 0.0f, {1, 0}, {0, 3}, {0, 1}},
        BounceCase{"inelastic still axis still counts", {0, 3}, {1, 1}, -1.0f, {0, 0}, {0, 3}, {0, 1}}),
    [](const testing::TestParamInfo<BounceCase>& info) { return "case" + std::to_string(info.index); });

TEST(ExchangeVelocities, EqualMassesHeadOnSwapVelocities)
{
    PhysicComponent a = makeBody({1, 0}, 1.0f);
    PhysicComponent b = makeBody({-1, 0}, 1.0f);
    a.exchangeVelocities({-0.1f, 0}, b, {0.1f, 0});
    EXPECT_NEAR(a.m_vel.x, -1.0f, 1e-5f);
    EXPECT_NEAR(a.m_vel.y, 0.0f, 1e-5f);
    EXPECT_NEAR(b.m_vel.x, 1.0f, 1e-5f);
    EXPECT_NEAR(b.m_vel.y, 0.0f, 1e-5f);
}

// Masses 3 and 1 with speeds 2 and 0 give vA' = (3 - 1) / 4 * 2 = 1 and vB' = 2 * 3 / 4 * 2 = 3.
// Momentum stays 3 * 1 + 1 * 3 = 6.
TEST(ExchangeVelocities, ConservesMomentumAlongTheLineOfCentres)
{
    PhysicComponent a = makeBody({2, 0}, 1.0f, 3.0f);
    PhysicComponent b = makeBody({0, 0}, 1.0f, 1.0f);
    a.exchangeVelocities({0, 0}, b, {0.5f, 0});
    EXPECT_NEAR(3.0f * a.m_vel.x + 1.0f * b.m_vel.x, 6.0f, 1e-4f);
    // One-dimensional elastic result: vA' = (3 - 1) / 4 * 2, vB' = 2 * 3 / 4 * 2.
    EXPECT_NEAR(a.m_vel.x, 1.0f, 1e-5f);
    EXPECT_NEAR(b.m_vel.x, 3.0f, 1e-5f);
}

// The line of centres runs along x, so only a's x motion is traded: a keeps its y speed 1, and b
// takes a's x speed 1.
TEST(ExchangeVelocities, KeepsTheMotionAcrossTheLineOfCentres)
{
    PhysicComponent a = makeBody({1, 1}, 1.0f);
    PhysicComponent b = makeBody({0, 0}, 1.0f);
    a.exchangeVelocities({0, 0}, b, {1, 0});
    EXPECT_NEAR(a.m_vel.x, 0.0f, 1e-5f);
    EXPECT_NEAR(a.m_vel.y, 1.0f, 1e-5f);
    EXPECT_NEAR(b.m_vel.x, 1.0f, 1e-5f);
    EXPECT_NEAR(b.m_vel.y, 0.0f, 1e-5f);
}

TEST(ExchangeVelocities, ElasticityIsTheMeanCappedAtOne)
{
    // Elasticities 3 and 1 average to 2, which is capped at 1, so the equal masses swap velocities
    // fully.
    PhysicComponent a = makeBody({1, 0}, 3.0f);
    PhysicComponent b = makeBody({-1, 0}, 1.0f);
    a.exchangeVelocities({-1, 0}, b, {1, 0});
    EXPECT_NEAR(a.m_vel.x, -1.0f, 1e-5f);
    // Mean elasticity 0.5 with equal masses and closing speed 2: each velocity changes by (1 +
    // 0.5) / 2 * 2 = 1.5, so 1 becomes -0.5 and -1 becomes 0.5.
    PhysicComponent c = makeBody({1, 0}, 0.5f);
    PhysicComponent d = makeBody({-1, 0}, 0.5f);
    c.exchangeVelocities({-1, 0}, d, {1, 0});
    EXPECT_NEAR(c.m_vel.x, -0.5f, 1e-5f);
    EXPECT_NEAR(d.m_vel.x, 0.5f, 1e-5f);
}

// With elasticity 0 both bodies take the momentum-weighted mean on both axes, including the motion
// across the line of centres: ((3 * 4 + 0) / 4, (3 * 2 - 2) / 4) = (3, 1).
TEST(ExchangeVelocities, InelasticPairMovesTogether)
{
    PhysicComponent a = makeBody({4, 2}, 0.0f, 3.0f);
    PhysicComponent b = makeBody({0, -2}, 0.0f, 1.0f);
    a.exchangeVelocities({0, 0}, b, {1, 0});
    EXPECT_FLOAT_EQ(a.m_vel.x, 3.0f);
    EXPECT_FLOAT_EQ(a.m_vel.y, 1.0f);
    EXPECT_EQ(a.m_vel, b.m_vel);
}

// After the swap a moves at -1 against acceleration 2, and b moves at 1 against acceleration -3,
// so each loses its x acceleration.
TEST(ExchangeVelocities, DropsAccelerationAgainstTheNewVelocity)
{
    PhysicComponent a = makeBody({1, 0}, 1.0f, 1.0f, {2, 5});
    PhysicComponent b = makeBody({-1, 0}, 1.0f, 1.0f, {-3, 0});
    a.exchangeVelocities({-0.1f, 0}, b, {0.1f, 0});
    // a now moves left against its push to the right; b moves right against its push left.
    EXPECT_EQ(a.m_accel.x, 0.0f);
    EXPECT_EQ(b.m_accel.x, 0.0f);
}

// A total mass of zero must not divide by zero. Two zero masses collide as equals: the elastic
// case swaps velocities, and the inelastic case ends at the plain mean of (1, 0.5) and (-1, 0),
// which is (0, 0.25).
TEST(ExchangeVelocities, MassesSummingToZeroGiveNoNaN)
{
    for (float elasticity : {0.0f, 1.0f}) {
        PhysicComponent a = makeBody({1, 0.5f}, elasticity, 0.0f);
        PhysicComponent b = makeBody({-1, 0}, elasticity, 0.0f);
        a.exchangeVelocities({-0.1f, 0}, b, {0.1f, 0});
        for (float value : {a.m_vel.x, a.m_vel.y, b.m_vel.x, b.m_vel.y, a.m_accel.x, b.m_accel.x}) {
            EXPECT_TRUE(std::isfinite(value)) << "elasticity " << elasticity;
        }
        // Colliding as equals.
        if (elasticity > 0.0f) {
            EXPECT_NEAR(a.m_vel.x, -1.0f, 1e-5f);
            EXPECT_NEAR(b.m_vel.x, 1.0f, 1e-5f);
        } else {
            EXPECT_FLOAT_EQ(a.m_vel.x, 0.0f);
            EXPECT_FLOAT_EQ(a.m_vel.y, 0.25f);
        }
    }
    // Masses 2 and -2 also sum to zero; here the test only requires finite velocities.
    PhysicComponent positive = makeBody({1, 0}, 1.0f, 2.0f);
    PhysicComponent negative = makeBody({-1, 0}, 1.0f, -2.0f);
    positive.exchangeVelocities({-0.1f, 0}, negative, {0.1f, 0});
    EXPECT_TRUE(std::isfinite(positive.m_vel.x) && std::isfinite(negative.m_vel.x));
}

} // namespace
