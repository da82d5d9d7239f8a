/*
 * Tests the scene countdown timer through TimingFixture, which drives the timing system on a
 * hand-moved clock. arm makes a timer object, setting running stands in for the level start, and
 * frame advances the clock. The tests check the remaining time, the single warning tick under five
 * seconds, and the firing of the action. They also check how timer objects of different ages
 * affect the shared timing state when they are dropped. SceneCountdown repeats part of this
 * through scene files, loading and unloading levels that hold a countdown.
 */
#include "engine/services/time/SceneTimer.h"

#include <filesystem>

#include "tests/services/time/TimingFixture.h"

namespace {

using Countdown = TimingFixture;

TEST_F(Countdown, FiresItsActionOnceWhenItRunsOut)
{
    // Arming alone does not count; running must be set, as the level start would set it.
    auto timer = arm(3.0f);
    timing->running = true;
    frame(0.25);
    EXPECT_FLOAT_EQ(timing->remaining, 2.75f);
    // 3.0 - 0.25 = 2.75, already under five, so the tick plays on this first counting frame.
    EXPECT_EQ(ticks(), 1);  // under five seconds from the first counting frame
    for (int index = 0; index < 11; ++index)
        frame(0.25);
    EXPECT_EQ(fired["End"], 1);
    EXPECT_FALSE(timing->active);
    EXPECT_EQ(timing->remaining, 0.0f);
    // After expiry further frames neither fire the action again nor tick.
    for (int index = 0; index < 8; ++index)
        frame(0.25);
    EXPECT_EQ(fired["End"], 1);
    EXPECT_EQ(ticks(), 1);
}

TEST_F(Countdown, KeepsFractionalSeconds)
{
    auto timer = arm(2.5f);
    EXPECT_FLOAT_EQ(timing->remaining, 2.5f);
    timing->running = true;
    // Nine frames take 2.25 of the 2.5 seconds; the tenth takes it to zero.
    for (int index = 0; index < 9; ++index)
        frame(0.25);
    EXPECT_EQ(fired["End"], 0);
    frame(0.25);
    EXPECT_EQ(fired["End"], 1);

    // The time is kept as given, not rounded to whole seconds.
    auto longer = arm(90.9f);
    EXPECT_FLOAT_EQ(timing->remaining, 90.9f);
}

TEST_F(Countdown, AFrameLongerThanTheRestFiresOnceAndLeavesZero)
{
    auto timer = arm(0.1f);
    timing->running = true;
    // A frame of 0.2 overshoots 0.1; it fires once, and remaining is clamped at 0 rather than
    // going negative.
    frame(0.2);
    EXPECT_EQ(fired["End"], 1);
    EXPECT_EQ(timing->remaining, 0.0f);
}

TEST_F(Countdown, TicksOnceOnTheFirstFrameUnderFiveSeconds)
{
    auto timer = arm(6.0f);
    timing->running = true;
    for (int index = 0; index < 4; ++index)
        frame(0.25);
    // Four frames leave 6.0 - 1.0 = 5.0, which is not under five, so there is no tick yet.
    EXPECT_EQ(ticks(), 0);  // exactly 5 left
    frame(0.25);
    EXPECT_EQ(ticks(), 1);
    frame(0.25);
    EXPECT_EQ(ticks(), 1);
    EXPECT_TRUE(timing->tickPlayed);
}

TEST_F(Countdown, WaitsUntilTheLevelStartsIt)
{
    auto timer = arm(10.0f);
    EXPECT_FALSE(timing->running);
    frame(0.25);
    frame(0.25);
    EXPECT_FLOAT_EQ(timing->remaining, 10.0f);
}

TEST_F(Countdown, RunsOnTheGameClockWhileTotalTimeRunsOn)
{
    auto timer = arm(10.0f);
    timing->running = true;
    // Channel 0's scale of 0 stops the countdown, while totalTime still adds the real 0.25 per
    // frame.
    setTimeScale(0, 0.0);  // paused
    frame(0.25);
    frame(0.25);
    EXPECT_FLOAT_EQ(timing->remaining, 10.0f);
    EXPECT_DOUBLE_EQ(totalTime, 0.5);
    setTimeScale(0, 1.0);
    frame(0.25);
    EXPECT_FLOAT_EQ(timing->remaining, 9.75f);
}

TEST_F(Countdown, TimeOfZeroOrLessArmsNothing)
{
    auto armed = arm(10.0f, "LoadEndScreen");
    for (float seconds : {0.0f, -3.0f}) {
        auto nothing = arm(seconds);
        // Generation 0 marks an object that armed nothing.
        EXPECT_EQ(nothing->m_generation, 0u);
        nothing.reset();
        // Its going does not drop the countdown it did not arm.
        EXPECT_TRUE(timing->active);
        EXPECT_EQ(timing->action, "LoadEndScreen");
    }
}

TEST_F(Countdown, DroppedWithItsSceneObjectItFiresNothing)
{
    // After one frame 3.75 is left, under five, so the tick has already played.
    auto timer = arm(4.0f);
    timing->running = true;
    frame(0.25);
    EXPECT_TRUE(timing->tickPlayed);
    // Dropping the current countdown's object clears active, running and tickPlayed.
    timer.reset();
    EXPECT_FALSE(timing->active);
    EXPECT_FALSE(timing->running);
    EXPECT_FALSE(timing->tickPlayed);
    for (int index = 0; index < 20; ++index)
        frame(0.25);
    EXPECT_EQ(fired["End"], 0);

    // The next countdown warns again.
    auto next = arm(3.0f);
    timing->running = true;
    frame(0.25);
    // The count is 2 because the new countdown plays its own tick after the first.
    EXPECT_EQ(ticks(), 2);
}

TEST_F(Countdown, AnOlderObjectDoesNotCancelANewerCountdown)
{
    // Only the object of the most recent countdown clears it when dropped; the older one leaves
    // EndBonus armed.
    auto older = arm(10.0f, "LoadEndScreen");
    auto newer = arm(20.0f, "EndBonus");
    timing->running = true;
    older.reset();
    EXPECT_TRUE(timing->active);
    EXPECT_TRUE(timing->running);
    EXPECT_FLOAT_EQ(timing->remaining, 20.0f);
    EXPECT_EQ(timing->action, "EndBonus");
    newer.reset();
    EXPECT_FALSE(timing->active);
}

// A level started again (or the next one) must not count down during its start countdown.
TEST_F(Countdown, ArmingWaitsForTheLevelToStartAgain)
{
    auto first = arm(10.0f);
    timing->running = true;
    frame(0.25);
    // Arming again clears running and tickPlayed, so the new countdown waits for the level to
    // start and warns again.
    auto second = arm(10.0f);
    EXPECT_FALSE(timing->running);
    EXPECT_FALSE(timing->tickPlayed);
}

TEST_F(Countdown, ItsActionMayArmTheNextCountdown)
{
    std::shared_ptr<GameTimerObj> next;
    // The action runs while the first countdown expires, and arms a 5-second End countdown inside
    // that call.
    buttons->registerAction("Chain", [&](Core::EntityId) { next = arm(5.0f, "End"); });
    auto timer = arm(0.25f, "Chain");
    timing->running = true;
    frame(0.25);
    EXPECT_TRUE(timing->active);
    EXPECT_EQ(timing->action, "End");
    EXPECT_FLOAT_EQ(timing->remaining, 5.0f);
    // By now the first object is no longer the current countdown, so releasing it leaves the
    // chained one active.
    timer.reset();  // the expired countdown's object goes later
    EXPECT_TRUE(timing->active);
}

TEST_F(Countdown, UnknownActionLeavesItIdleWithAWarning)
{
    // The unknown action name is logged once, and the countdown becomes inactive.
    auto timer = arm(0.25f, "NoSuchAction");
    timing->running = true;
    frame(0.25);
    EXPECT_FALSE(timing->active);
    EXPECT_EQ(log.count("NoSuchAction"), 1u);
}

// The same through scene files, as levels hold their countdown.
class SceneCountdown : public TimingFixture {
protected:
    void SetUp() override
    {
        TimingFixture::SetUp();
        // The scene timer record is registered with the fixture's timing system before the fixture
        // archetypes load.
        registerSceneTimerRecord(*archetypes, timing);
        archetypes->loadArchetypeFile(fixture("timerArchetypes.json"));
    }
    void TearDown() override
    {
        // The registration holds the timing system, which holds the manager.
        archetypes->shutdown();
        TimingFixture::TearDown();
    }

    // Test data lives under TAVORA_TEST_DATA_DIR/time.
    static std::string fixture(const char* name) { return std::string(TAVORA_TEST_DATA_DIR) + "/time/" + name; }
    void load(const char* file, const char* name, bool force = false)
    {
        // force reloads a scene that is already loaded.
        archetypes->loadScene(archetypes, fixture(file), name, force);
    }
};

TEST_F(SceneCountdown, RunsWhileItsSceneIsLoaded)
{
    // The level file arms 120 seconds with LoadEndScreen; unloading the scene drops its timer
    // object and clears the countdown.
    load("levelScene.json", "levelScene.json");
    EXPECT_TRUE(timing->active);
    EXPECT_FLOAT_EQ(timing->remaining, 120.0f);
    EXPECT_EQ(timing->action, "LoadEndScreen");
    archetypes->unloadScene("levelScene.json");
    EXPECT_FALSE(timing->active);
}

TEST_F(SceneCountdown, ReloadingTheLevelArmsItAfresh)
{
    load("levelScene.json", "levelScene.json");
    timing->running = true;
    frame(0.25);
    // Forcing a reload makes a new countdown at the full 120 seconds, and it is not yet running.
    load("levelScene.json", "levelScene.json", true);
    EXPECT_TRUE(timing->active);
    EXPECT_FLOAT_EQ(timing->remaining, 120.0f);
    EXPECT_FALSE(timing->running);
}

TEST_F(SceneCountdown, UnloadingAnOlderSceneKeepsTheNewerCountdown)
{
    load("levelScene.json", "levelScene.json");
    // The bonus scene, loaded later, holds the current countdown, so unloading the level scene
    // leaves it active.
    load("bonusScene.json", "bonusScene.json");
    EXPECT_EQ(timing->action, "EndBonus");
    EXPECT_FLOAT_EQ(timing->remaining, 30.5f);
    archetypes->unloadScene("levelScene.json");
    EXPECT_TRUE(timing->active);
    archetypes->unloadScene("bonusScene.json");
    EXPECT_FALSE(timing->active);
}

TEST_F(SceneCountdown, RecordNeedsTimeAndBehavior)
{
    std::shared_ptr<Core::TimingSystem> context = timing;
    using nlohmann::json;
    // A missing Time or Behavior raises out_of_range. A string Time, or an array in place of an
    // object, raises type_error.
    EXPECT_THROW(readSceneTimer(json::parse(R"({"Time": 3})"), *archetypes, "T", context), json::out_of_range);
    EXPECT_THROW(readSceneTimer(json::parse(R"({"Behavior": "End"})"), *archetypes, "T", context),
                 json::out_of_range);
    EXPECT_THROW(readSceneTimer(json::parse(R"({"Time": "3", "Behavior": "End"})"), *archetypes, "T", context),
                 json::type_error);
    EXPECT_THROW(readSceneTimer(json::parse(R"([3, "End"])"), *archetypes, "T", context), json::type_error);
}

}  // namespace
