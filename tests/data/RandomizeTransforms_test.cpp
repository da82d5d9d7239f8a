/*
 * Tests randUnit and the RandomizeTransform and RandomizeAnimation archetype transforms. The
 * fixture reads a transform's data from JSON through its registered m_read. It applies that data
 * through m_apply to an entity handle wrapped in std::any. Tests seed std::rand so the draws
 * repeat. They check that every randomized value stays within the range its variance gives and
 * count the draws one application takes. They also check which reads throw on missing or mistyped
 * ranges.
 */
#include "tests/data/DataModelFixture.h"

#include "engine/data/AnimationComponent.h"
#include "engine/data/RandomUnit.h"
#include "engine/data/RandomizeTransforms.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using DataTest::DataModelTest;
using DataTest::HandlePointer;

class RandomizeTest : public DataModelTest {
protected:
    std::any read(const std::string& transform, const char* data)
    {
        ArchetypeTransformData& type = m_archetypes->m_transforms.at(transform);
        return type.m_read(nlohmann::json::parse(data), *m_archetypes, "test", type.m_context);
    }

    void apply(const std::string& transform, const std::any& data, HandlePointer entity)
    {
        ArchetypeTransformData& type = m_archetypes->m_transforms.at(transform);
        // The handle parameter is a copy, so the caller's handle still refers to the entity after
        // this move.
        std::any instance = std::move(entity);
        type.m_apply(data, instance, *m_archetypes, type.m_context);
    }

    HandlePointer newEntity() { return m_entities->makeHandle(m_entities->createEntity()); }
};

TEST(RandomUnit, CoversZeroToOneOnAPlatformWithAWideRandMax)
{
    std::srand(7);
    float lowest = 1.0f;
    float highest = 0.0f;
    // Every draw must stay within [0, 1], and the draws together must reach within 0.001 of each
    // end.
    for (int draw = 0; draw < 200000; ++draw) {
        const float value = randUnit();
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 1.0f);
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    EXPECT_LT(lowest, 0.001f);
    EXPECT_GT(highest, 0.999f);
}

TEST_F(RandomizeTest, OffsetsAndFactorsStayInTheirRanges)
{
    // PositionVariance is (min x, min y, max x, max y) and is added to the position: 100 + [-1, 1]
    // gives x in [99, 101]. Rotation adds [0, 3] to 1. ScaleVariance, here given as an RGBA
    // object, multiplies: x gives 1 × [2, 4] = [2, 4], and y gives 2 × [0.5, 1] = [1, 2].
    const std::any data = read("RandomizeTransform", R"({"PositionVariance": [-1, 10, 1, 20],
        "RotationVariance": [0, 3], "ScaleVariance": {"R": 2, "G": 0.5, "B": 4, "A": 1}})");
    auto transforms = m_entities->getTable<Transform>();
    std::srand(11);
    double sumX = 0.0;
    const int samples = 2000;
    for (int sample = 0; sample < samples; ++sample) {
        HandlePointer entity = newEntity();
        transforms->set(*entity->m_id, Transform{glm::vec2(100.0f, 0.0f), glm::vec2(1.0f, 2.0f), 1.0f});
        apply("RandomizeTransform", data, entity);
        const Transform& result = transforms->getRef(*entity->m_id);
        ASSERT_GE(result.m_pos.x, 99.0f);
        ASSERT_LE(result.m_pos.x, 101.0f);
        ASSERT_GE(result.m_pos.y, 10.0f);
        ASSERT_LE(result.m_pos.y, 20.0f);
        ASSERT_GE(result.m_rotation, 1.0f);
        ASSERT_LE(result.m_rotation, 4.0f);
        ASSERT_GE(result.m_scale.x, 2.0f);
        ASSERT_LE(result.m_scale.x, 4.0f);
        ASSERT_GE(result.m_scale.y, 1.0f);
        ASSERT_LE(result.m_scale.y, 2.0f);
        sumX += result.m_pos.x - 100.0;
    }
    // Uniform over [-1, 1]: the mean is near 0 (standard error about 0.013).
    EXPECT_NEAR(sumX / samples, 0.0, 0.08);
}

TEST_F(RandomizeTest, EachApplicationTakesFiveDrawsAndMissingComponentsStartAtZero)
{
    const std::any data = read("RandomizeTransform", R"({"PositionVariance": {"R": 1, "G": 2, "B": 1, "A": 2},
        "RotationVariance": {"x": 0.5, "y": 0.5}, "ScaleVariance": [2, 3, 2, 3]})");
    // Every range is a single point, so the result is fixed whatever the draws. Reseeding and
    // discarding five draws shows that one application takes exactly five.
    std::srand(3);
    HandlePointer bare = newEntity();
    apply("RandomizeTransform", data, bare);
    const int afterApply = std::rand();
    std::srand(3);
    for (int draw = 0; draw < 5; ++draw) {
        std::rand();
    }
    EXPECT_EQ(std::rand(), afterApply);

    // The entity had no Transform, so one starting at zero is made. The offsets land as given, and
    // the scale factors 2 and 3 leave the scale at zero.
    const Transform& transform = **componentOf<Transform>(*bare->m_id);
    EXPECT_EQ(transform.m_pos, glm::vec2(1.0f, 2.0f));
    EXPECT_FLOAT_EQ(transform.m_rotation, 0.5f);
    EXPECT_EQ(transform.m_scale, glm::vec2(0.0f, 0.0f));

    // A missing AnimationComponent likewise starts at speed and time zero, so the single-point
    // ranges give speed 1.5 and time 0.25; it stays stopped with no animation and is marked dirty.
    const std::any animationData = read("RandomizeAnimation", R"({"SpeedVariance": [1.5, 1.5], "TimeVariance": {"x": 0.25, "y": 0.25}})");
    apply("RandomizeAnimation", animationData, bare);
    const AnimationComponent& animation = **componentOf<AnimationComponent>(*bare->m_id);
    EXPECT_FLOAT_EQ(animation.m_animationSpeed, 1.5f);
    EXPECT_FLOAT_EQ(animation.m_currentTime, 0.25f);
    EXPECT_EQ(animation.m_state, AnimationState::Stop);
    EXPECT_FALSE(animation.m_anim.has_value());
    EXPECT_TRUE(animation.m_dirty);
}

TEST_F(RandomizeTest, AnimationOffsetsStayInTheirRanges)
{
    // Speed [0.5, 1.5] is added to the starting 1, giving [1.5, 2.5]; time [0, 2] gives a current
    // time in [0, 2].
    const std::any data = read("RandomizeAnimation", R"({"SpeedVariance": [0.5, 1.5], "TimeVariance": [0, 2]})");
    auto animations = m_entities->getTable<AnimationComponent>();
    std::srand(5);
    for (int sample = 0; sample < 1000; ++sample) {
        HandlePointer entity = newEntity();
        AnimationComponent start;
        start.m_animationSpeed = 1.0f;
        animations->set(*entity->m_id, start);
        apply("RandomizeAnimation", data, entity);
        const AnimationComponent& result = animations->getRef(*entity->m_id);
        ASSERT_GE(result.m_animationSpeed, 1.5f);
        ASSERT_LE(result.m_animationSpeed, 2.5f);
        ASSERT_GE(result.m_currentTime, 0.0f);
        ASSERT_LE(result.m_currentTime, 2.0f);
    }
}

TEST_F(RandomizeTest, MissingRangesFailWhenRead)
{
    // A missing ScaleVariance raises out_of_range, as does a three-element vec4; a bare number
    // given for a vec2 raises type_error.
    EXPECT_THROW(read("RandomizeTransform", R"({"PositionVariance": [0, 0, 0, 0], "RotationVariance": [0, 0]})"),
                 nlohmann::json::out_of_range);
    EXPECT_THROW(read("RandomizeTransform",
                      R"({"PositionVariance": [0, 0, 0], "RotationVariance": [0, 0], "ScaleVariance": [1, 1, 1, 1]})"),
                 nlohmann::json::out_of_range);
    EXPECT_THROW(read("RandomizeAnimation", R"({"SpeedVariance": 1, "TimeVariance": [0, 1]})"),
                 nlohmann::json::type_error);
}

} // namespace
