// Timed deletion: only switched-on countdowns run, on the game clock; the fade is the share
// of the delay left; the entity goes one frame after its countdown ran out.
#include "game/DeleteObjectSystem.h"

#include "tests/game/EffectsFixture.h"

namespace {

using nlohmann::json;

// Runs the deletion system on the fixture's shared entity manager; m_clock puts back the frame
// time and clock scale it found when the test ends.
class DeleteObjectSystemTest : public EffectsTest::EffectsWorld {
protected:
    DeleteObjectSystemTest() : m_system(m_entities) {}

    // An entity with a colour and a countdown of `timer` seconds, switched on or not.
    Core::EntityId counting(float timer, bool fade, bool active = true, bool colored = true)
    {
        json data = {{"DeleteObjectComponent", {{"Timer", timer}, {"Fade", fade}}}};
        if (colored) {
            data["Color"] = json::array({1, 1, 1, 1});
        }
        const Core::EntityId id = makeEntity(data);
        // Reading the record always leaves the countdown switched off, whatever the data says, so
        // it is switched on here on the live component.
        component<DeleteObjectComponent>(id).active = active;
        return id;
    }

    void frames(int count)
    {
        for (int frame = 0; frame < count; ++frame) {
            // Going through run rather than update, each frame takes its length from the frame
            // time and game clock set by m_clock.
            m_system.run(Core::Phases::Update);
        }
    }

    float alpha(Core::EntityId id) { return component<ColorComponent>(id).a; }

    EffectsTest::GameClock m_clock;
    DeleteObjectSystem m_system;
};

TEST_F(DeleteObjectSystemTest, FadeIsTheShareOfTheDelayLeft)
{
    struct Case {
        float timer;
        int frames;  // of 0.125 s
        float alpha;
    };
    // Alpha is remaining over timer: 0.75 s after one 0.125 s frame leaves 0.625, and 0.625 / 0.75
    // = 0.8333; 2.0 s after 12 frames leaves 0.5, giving 0.25; a countdown that reaches zero gives
    // 0.
    const Case cases[] = {
        {0.75f, 1, 0.8333333f}, {0.75f, 3, 0.5f}, {0.75f, 6, 0.0f},
        {2.0f, 8, 0.5f},        {2.0f, 12, 0.25f}, {0.125f, 1, 0.0f},
    };
    m_clock.running(0.125);
    for (const Case& c : cases) {
        const Core::EntityId id = counting(c.timer, true);
        for (int frame = 0; frame < c.frames; ++frame) {
            m_system.update(0.125);
        }
        EXPECT_NEAR(alpha(id), c.alpha, 1e-6f) << "timer " << c.timer << " after " << c.frames << " frames";
        // Still alive even at alpha 0, since deletion comes a frame after the countdown ends.
        EXPECT_TRUE(m_entities->isAlive(id));
        // Releases the case's handle; makeEntity names archetypes by the number of kept handles,
        // so the next case's name starts again from TestEntity0.
        m_kept.clear();
    }
}

TEST_F(DeleteObjectSystemTest, EntityGoesOneFrameAfterItsTimeRanOut)
{
    const Core::EntityId fading = counting(0.75f, true);
    const Core::EntityId plain = counting(0.75f, false);
    const Core::EntityId uncolored = counting(0.75f, true, true, false);
    auto handle = m_entities->makeHandle(fading);
    m_clock.running(0.125);
    // Six frames of 0.125 s use up the 0.75 s exactly: all three are still alive, the fading one
    // at alpha 0 while the unfaded one keeps alpha 1.
    frames(6);
    EXPECT_TRUE(m_entities->isAlive(fading));
    EXPECT_EQ(alpha(fading), 0.0f);
    EXPECT_EQ(alpha(plain), 1.0f);
    frames(1);
    EXPECT_FALSE(m_entities->isAlive(fading));
    EXPECT_FALSE(m_entities->isAlive(plain));
    EXPECT_FALSE(m_entities->isAlive(uncolored));
    EXPECT_FALSE(handle->m_id.has_value());
}

TEST_F(DeleteObjectSystemTest, OnlyRunningCountdownsCount)
{
    const Core::EntityId idle = counting(2.0f, true, false);
    // A zero delay counts as no countdown: this entity outlives all the frames below.
    const Core::EntityId noDelay = counting(0.0f, true);
    const Core::EntityId paused = counting(0.5f, true);
    m_clock.running(0.25);
    frames(1);
    const float alphaBeforePause = alpha(paused);
    // With the clock scale at 0 no game time passes, so the 0.25 s left after the first frame
    // stays and the alpha holds at 0.25 / 0.5 = 0.5.
    m_clock.paused(0.25);
    frames(20);
    EXPECT_FLOAT_EQ(alpha(paused), alphaBeforePause);
    EXPECT_FLOAT_EQ(component<DeleteObjectComponent>(paused).remaining, 0.25f);
    m_clock.running(0.25);
    // The checks below hold whatever a Render-phase run does, since 50 update frames of 0.25 s
    // outlast the 0.25 s left.
    m_system.run(Core::Phases::Render);
    frames(50);

    EXPECT_TRUE(m_entities->isAlive(idle));
    EXPECT_FLOAT_EQ(component<DeleteObjectComponent>(idle).remaining, 2.0f);
    EXPECT_EQ(alpha(idle), 1.0f);
    EXPECT_TRUE(m_entities->isAlive(noDelay));
    EXPECT_FALSE(m_entities->isAlive(paused));
}

TEST_F(DeleteObjectSystemTest, NegativeDelayGoesInTheFirstActiveFrame)
{
    const Core::EntityId negative = counting(-2.0f, true);
    // Even with the game clock paused, a negative delay deletes the entity on its first frame.
    m_clock.paused(0.25);
    frames(1);
    EXPECT_FALSE(m_entities->isAlive(negative));
}

} // namespace
