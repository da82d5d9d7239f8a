/*
 * Tests for stepping animations and for the system that drives them each game frame. Frame lists
 * are built in code, and frame i gets cell (i, 10 + i), so a written cell shows which frame was
 * reached. The first group steps one component by a given delta and checks frame, time within the
 * frame, state and the written cell. Guard tests feed empty lists, laps with no time, huge steps
 * and negative speeds; in each case the step must end within range. The last group runs
 * animationSystemFunc over an entity manager, using the global frameTime and time scale channel 0,
 * which its fixture saves and restores.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/ComponentContainer.h"
#include "engine/core/EntityManager.h"
#include "engine/core/TimeChannels.h"
#include "engine/services/gl/AnimationSystem.h"

namespace {

// Durations are kept as given, including zero and negative ones, so the guard tests can build
// lists the reader would refuse.
std::shared_ptr<AnimationFrameList> framesOf(std::vector<float> durations) {
    auto frames = std::make_shared<AnimationFrameList>();
    for (std::size_t i = 0; i < durations.size(); ++i) {
        frames->emplace_back(glm::u16vec2(static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(10 + i)),
                             durations[i]);
    }
    return frames;
}

// Frame and time keep their defaults (the tests expect 0). Passing nullptr stores an optional that
// holds a null pointer, which is not the same as an empty optional.
AnimationComponent playing(AnimationState state, std::shared_ptr<AnimationFrameList> frames, float speed = 1.0f) {
    AnimationComponent animation;
    animation.m_state = state;
    animation.m_animationSpeed = speed;
    animation.m_anim = std::move(frames);
    return animation;
}


}  // namespace

TEST(AnimationStep, LoopPassesSeveralFramesInOneLongStep) {
    AnimationComponent animation = playing(AnimationState::Loop, framesOf({0.1f, 0.1f, 0.1f, 0.1f}));
    glm::u16vec2 cell{999, 999};
    advanceAnimation(animation, 0.0, &cell);  // first update writes the starting cell
    EXPECT_EQ(cell, glm::u16vec2(0, 10));

    // 0.25 s over 0.1 s frames: frame 0 ends at 0.1 and frame 1 at 0.2, which leaves frame 2 with
    // 0.05 s already spent.
    advanceAnimation(animation, 0.25, &cell);
    EXPECT_EQ(animation.m_currentFrame, 2u);
    EXPECT_NEAR(animation.m_currentTime, 0.05f, 1e-5f);
    EXPECT_EQ(cell, glm::u16vec2(2, 12));
    EXPECT_EQ(animation.m_state, AnimationState::Loop);
}

TEST(AnimationStep, LoopWrapsToTheFirstFrame) {
    AnimationComponent animation = playing(AnimationState::Loop, framesOf({0.1f, 0.1f, 0.1f}));
    glm::u16vec2 cell{};
    // 0.35 s is 3 × 0.1 for a full lap plus 0.05, so the animation lands back on frame 0.
    advanceAnimation(animation, 0.35, &cell);
    EXPECT_EQ(animation.m_currentFrame, 0u);
    EXPECT_EQ(cell, glm::u16vec2(0, 10));
}

TEST(AnimationStep, UnequalFramesAreEachHeldForTheirOwnDuration) {
    AnimationComponent animation = playing(AnimationState::Loop, framesOf({0.1f, 0.5f, 0.2f}));
    glm::u16vec2 cell{};
    const struct {
        double delta;
        std::uint64_t frame;
    } steps[] = {{0.05, 0}, {0.1, 1}, {0.4, 1}, {0.04, 1}, {0.02, 2}, {0.17, 2}, {0.03, 0}};
    for (const auto& step : steps) {
        advanceAnimation(animation, step.delta, &cell);
        EXPECT_EQ(animation.m_currentFrame, step.frame) << "after a step of " << step.delta;
    }
}

TEST(AnimationStep, SpeedScalesTheClock) {
    AnimationComponent fast = playing(AnimationState::Loop, framesOf({0.1f, 0.1f, 0.1f, 0.1f}), 2.0f);
    AnimationComponent slow = playing(AnimationState::Loop, framesOf({0.1f, 0.1f, 0.1f, 0.1f}), 0.5f);
    // The fast clock gets 0.12 × 2 = 0.24 s, which is frame 2. The slow one gets 0.12 × 0.5 = 0.06
    // s, still frame 0. A null cell pointer means nothing is written.
    advanceAnimation(fast, 0.12, nullptr);
    advanceAnimation(slow, 0.12, nullptr);
    EXPECT_EQ(fast.m_currentFrame, 2u);
    EXPECT_EQ(slow.m_currentFrame, 0u);
    EXPECT_NEAR(slow.m_currentTime, 0.06f, 1e-6f);
}

TEST(AnimationStep, PlayStopsOnTheLastFrameAndKeepsIt) {
    AnimationComponent animation = playing(AnimationState::Play, framesOf({0.1f, 0.1f, 0.1f}));
    glm::u16vec2 cell{};
    advanceAnimation(animation, 0.25, &cell);
    EXPECT_EQ(animation.m_state, AnimationState::Play);
    // The clock reaches 0.15 on the last frame, so Play turns to Stop there. The animation keeps
    // frame 2 and does not wrap, and the extra 0.05 stays in the time.
    advanceAnimation(animation, 0.1, &cell);
    EXPECT_EQ(animation.m_state, AnimationState::Stop);
    EXPECT_EQ(animation.m_currentFrame, 2u);
    EXPECT_EQ(cell, glm::u16vec2(2, 12));
    EXPECT_NEAR(animation.m_currentTime, 0.15f, 1e-5f);  // the time is not taken back

    advanceAnimation(animation, 1.0, &cell);  // stopped: nothing moves any more
    EXPECT_EQ(animation.m_currentFrame, 2u);
    EXPECT_NEAR(animation.m_currentTime, 0.15f, 1e-5f);
}

TEST(AnimationStep, StopOrNoListLeavesEverythingAlone) {
    AnimationComponent stopped = playing(AnimationState::Stop, framesOf({0.1f, 0.1f}));
    // The optional is reset so that it holds nothing at all, not a null pointer.
    AnimationComponent withoutList = playing(AnimationState::Loop, nullptr);
    withoutList.m_anim.reset();
    glm::u16vec2 cell{7, 7};
    advanceAnimation(stopped, 1.0, &cell);
    advanceAnimation(withoutList, 1.0, &cell);
    EXPECT_EQ(cell, glm::u16vec2(7, 7));
    EXPECT_EQ(stopped.m_currentTime, 0.0f);
    EXPECT_EQ(withoutList.m_currentTime, 0.0f);
    // A stopped animation is never written, so its dirty flag stays set.
    EXPECT_TRUE(stopped.m_dirty);
}

TEST(AnimationStep, AStateOutsideTheNamedOnesLoops) {
    // 7 is outside the three names; it steps like Loop (0.25 s over two 0.1 s frames wraps to
    // frame 0) and is never rewritten.
    AnimationComponent animation = playing(static_cast<AnimationState>(7), framesOf({0.1f, 0.1f}));
    advanceAnimation(animation, 0.25, nullptr);
    EXPECT_EQ(animation.m_currentFrame, 0u);
    EXPECT_EQ(static_cast<int>(animation.m_state), 7);
}

TEST(AnimationStep, SetAnimationRestartsTheNewListAndWritesItsFirstCell) {
    AnimationComponent animation = playing(AnimationState::Loop, framesOf({0.1f, 0.1f, 0.1f}));
    glm::u16vec2 cell{};
    advanceAnimation(animation, 0.25, &cell);
    ASSERT_EQ(animation.m_currentFrame, 2u);

    auto other = std::make_shared<AnimationFrameList>(AnimationFrameList{{{5, 5}, 1.0f}, {{6, 6}, 1.0f}});
    // The new list starts from frame 0 at time 0 with the state unchanged. The zero step that
    // follows still writes the cell, so the change must mark the component to be written.
    animation.setAnimation(other);
    EXPECT_EQ(animation.m_currentFrame, 0u);
    EXPECT_EQ(animation.m_currentTime, 0.0f);
    EXPECT_EQ(animation.m_state, AnimationState::Loop);
    advanceAnimation(animation, 0.0, &cell);  // no frame change, yet the new cell shows
    EXPECT_EQ(cell, glm::u16vec2(5, 5));

    animation.setAnimation(std::nullopt);  // dropping the list keeps frame and time
    EXPECT_FALSE(animation.m_anim.has_value());
    EXPECT_EQ(animation.m_state, AnimationState::Loop);
}

// Data that would read out of bounds, divide by zero or never finish.
TEST(AnimationGuards, EmptyOrNullListDoesNothing) {
    AnimationComponent empty = playing(AnimationState::Loop, framesOf({}));
    AnimationComponent null = playing(AnimationState::Loop, nullptr);
    glm::u16vec2 cell{7, 7};
    // A list with no frames and a null list both return false and leave the cell alone, so the
    // return value reports whether a cell was written.
    EXPECT_FALSE(advanceAnimation(empty, 1.0, &cell));
    EXPECT_FALSE(advanceAnimation(null, 1.0, &cell));
    EXPECT_EQ(cell, glm::u16vec2(7, 7));
}

TEST(AnimationGuards, CurrentFramePastTheEndWrapsIntoTheList) {
    AnimationComponent animation = playing(AnimationState::Loop, framesOf({0.1f, 0.1f, 0.1f}));
    animation.m_currentFrame = 7;
    glm::u16vec2 cell{};
    // A frame index of 7 in a three-frame list is taken as 7 mod 3 = 1 and written once. A second
    // zero step finds nothing new, so it returns false.
    EXPECT_TRUE(advanceAnimation(animation, 0.0, &cell));
    EXPECT_EQ(animation.m_currentFrame, 1u);
    EXPECT_EQ(cell, glm::u16vec2(1, 11));
    EXPECT_FALSE(advanceAnimation(animation, 0.0, &cell));
}

TEST(AnimationGuards, DurationsThatUseNoTimeEndTheUpdate) {
    // Each list sums to no time, or almost none (1e-12). The step must still return, leave the
    // frame index inside the list and never produce a NaN time.
    const std::vector<std::vector<float>> lists = {{0.0f}, {0.0f, 0.0f, 0.0f}, {-0.1f, 0.0f}, {1e-12f, 1e-12f}};
    for (const auto& durations : lists) {
        AnimationComponent animation = playing(AnimationState::Loop, framesOf(durations));
        glm::u16vec2 cell{};
        advanceAnimation(animation, 0.5, &cell);  // must return
        EXPECT_LT(animation.m_currentFrame, durations.size());
        EXPECT_FALSE(std::isnan(animation.m_currentTime));
    }
    // A zero-length frame among real ones is simply passed over.
    AnimationComponent mixed = playing(AnimationState::Loop, framesOf({0.1f, 0.0f, 0.1f}));
    // 0.15 s: frame 0 ends at 0.1, the zero-length frame 1 is skipped, and frame 2 holds the
    // remaining 0.05.
    advanceAnimation(mixed, 0.15, nullptr);
    EXPECT_EQ(mixed.m_currentFrame, 2u);
}

// Lists made in code never pass the reader's check. A lap of these gives back every bit
// of time it takes, so a frame-by-frame walk would go round for ever.
TEST(AnimationGuards, LapsThatAddUpToNoTimeEndTheUpdate) {
    const std::vector<std::vector<float>> lists = {{0.1f, -0.1f}, {0.1f, -0.2f, 0.05f}, {0.25f, 0.0f, -0.25f}};
    for (const auto& durations : lists) {
        AnimationComponent animation = playing(AnimationState::Loop, framesOf(durations));
        glm::u16vec2 cell{};
        advanceAnimation(animation, 0.5, &cell);  // must return
        EXPECT_LT(animation.m_currentFrame, durations.size());
        // The written cell must be the cell of whatever frame the step ended on.
        EXPECT_EQ(cell, (*animation.m_anim)->at(animation.m_currentFrame).first);
    }
}

// A long step over short frames ends where walking it frame by frame would.
TEST(AnimationGuards, LongStepsEndOnTheFrameTheWalkWouldReach) {
    const struct {
        std::vector<float> durations;
        double delta;
        std::uint64_t frame;
        float time;
    } cases[] = {
        {{0.1f, 0.2f, 0.3f}, 600.25, 1, 0.15f},
        {{0.3f, -0.1f, 0.2f}, 40.05, 0, 0.05f},  // a lap goes 0.4 deep before it ends 0.4 on
        {{0.5f}, 1000.2, 0, 0.2f},
    };
    for (const auto& row : cases) {
        AnimationComponent animation = playing(AnimationState::Loop, framesOf(row.durations));
        glm::u16vec2 cell{};
        advanceAnimation(animation, row.delta, &cell);
        EXPECT_EQ(animation.m_currentFrame, row.frame) << row.delta;
        EXPECT_NEAR(animation.m_currentTime, row.time, 1e-3f) << row.delta;
        EXPECT_EQ(cell, (*animation.m_anim)->at(row.frame).first) << row.delta;
    }
}

TEST(AnimationGuards, HugeTimeStepDoesNotSpin) {
    AnimationComponent animation = playing(AnimationState::Loop, framesOf({0.1f, 0.1f}));
    // A step of 1e30 s must end. The follow-up step then shows the time was left within a frame
    // and not kept as a huge number.
    advanceAnimation(animation, 1e30, nullptr);
    EXPECT_LT(animation.m_currentFrame, 2u);
    advanceAnimation(animation, 0.15, nullptr);  // and it carries on normally afterwards
    EXPECT_LT(animation.m_currentTime, 0.1f);
}

TEST(AnimationGuards, NegativeSpeedNeverAdvances) {
    AnimationComponent animation = playing(AnimationState::Loop, framesOf({0.1f, 0.1f}), -1.0f);
    // Speed -1 turns a 5 s step into -5 s of clock, and a negative clock never moves past frame 0.
    advanceAnimation(animation, 5.0, nullptr);
    EXPECT_EQ(animation.m_currentFrame, 0u);
}

// The system over the entity manager: the game clock drives it, SubTextures show it.
class AnimationSystemTest : public ::testing::Test {
protected:
    // frameTime and the time scale are globals shared by every test, so they are saved here and
    // restored in TearDown.
    void SetUp() override {
        m_entities = std::make_shared<Core::EntityManager>();
        m_entities->addTable(std::make_shared<Core::ComponentTable<AnimationComponent>>());
        m_entities->addTable(std::make_shared<Core::ComponentTable<SubTexture>>());
        m_savedFrameTime = frameTime;
        setTimeScale(0, 1.0);
    }
    void TearDown() override {
        frameTime = m_savedFrameTime;
        setTimeScale(0, 1.0);
    }

    // Adds an entity with the animation and, unless asked not to, a default SubTexture to receive
    // the cells.
    Core::EntityId animated(AnimationComponent animation, bool withSubTexture = true) {
        const Core::EntityId id = m_entities->createEntity();
        m_entities->getTable<AnimationComponent>()->set(id, std::move(animation));
        if (withSubTexture) m_entities->getTable<SubTexture>()->set(id, SubTexture{});
        return id;
    }
    AnimationComponent& animationOf(Core::EntityId id) { return m_entities->getTable<AnimationComponent>()->getRef(id); }
    glm::u16vec2 cellOf(Core::EntityId id) { return m_entities->getTable<SubTexture>()->getRef(id).index; }

    std::shared_ptr<Core::EntityManager> m_entities;
    double m_savedFrameTime = 0.0;
};

TEST_F(AnimationSystemTest, AdvancesEveryPlayingAnimationByTheGameClock) {
    const Core::EntityId looping = animated(playing(AnimationState::Loop, framesOf({0.1f, 0.1f, 0.1f})));
    const Core::EntityId stopped = animated(playing(AnimationState::Stop, framesOf({0.1f, 0.1f, 0.1f})));
    frameTime = 0.15;
    // The looping entity ends on frame 1 at 0.05 s. The stopped one keeps its time, and its cell
    // is still the default (0, 0) even though it starts dirty.
    EXPECT_EQ(animationSystemFunc(m_entities), Core::SystemStatus::Continue);
    EXPECT_EQ(animationOf(looping).m_currentFrame, 1u);
    EXPECT_EQ(cellOf(looping), glm::u16vec2(1, 11));
    EXPECT_EQ(animationOf(stopped).m_currentTime, 0.0f);
    EXPECT_EQ(cellOf(stopped), glm::u16vec2(0, 0));
}

TEST_F(AnimationSystemTest, NothingMovesWhileTheGameIsPaused) {
    const Core::EntityId id = animated(playing(AnimationState::Loop, framesOf({0.1f, 0.1f})));
    animationOf(id).m_currentFrame = 1;
    // Scale 0 makes the game clock give no time. The dirty component is still written, so the
    // frame it was set to shows at once.
    setTimeScale(0, 0.0);
    frameTime = 0.5;
    animationSystemFunc(m_entities);
    EXPECT_EQ(animationOf(id).m_currentFrame, 1u);
    EXPECT_EQ(animationOf(id).m_currentTime, 0.0f);
    EXPECT_EQ(cellOf(id), glm::u16vec2(1, 11));  // a new animation still shows its cell at once
}

TEST_F(AnimationSystemTest, EntityWithoutSubTextureStillAnimatesSafely) {
    const Core::EntityId id = animated(playing(AnimationState::Loop, framesOf({0.1f, 0.1f})), false);
    frameTime = 0.15;
    animationSystemFunc(m_entities);
    EXPECT_EQ(animationOf(id).m_currentFrame, 1u);
    // With no SubTexture there is nowhere to write, yet the dirty flag is cleared all the same.
    EXPECT_FALSE(animationOf(id).m_dirty);
    // Another 0.15 s wraps the two-frame list back to frame 0.
    animationSystemFunc(m_entities);
    EXPECT_EQ(animationOf(id).m_currentFrame, 0u);

    m_entities->getTable<SubTexture>()->set(id, SubTexture{});  // once it has one, frames show
    frameTime = 0.05;
    // 0.05 s more moves it to frame 1. That frame change writes the cell into the SubTexture that
    // was just added.
    animationSystemFunc(m_entities);
    EXPECT_EQ(cellOf(id), glm::u16vec2(1, 11));
}

TEST_F(AnimationSystemTest, FramePastTheEndOfTheListIsWrappedOnce) {
    AnimationComponent animation = playing(AnimationState::Loop, framesOf({1.0f, 1.0f}));
    animation.m_currentFrame = 5;
    const Core::EntityId id = animated(std::move(animation));
    frameTime = 0.0;
    animationSystemFunc(m_entities);
    // Frame 5 in a two-frame list is taken as 5 mod 2 = 1, and a zero step writes that cell.
    EXPECT_EQ(animationOf(id).m_currentFrame, 1u);
    EXPECT_EQ(cellOf(id), glm::u16vec2(1, 11));
}
