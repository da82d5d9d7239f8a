// A timing system on a clock the test moves by hand, with a button system that
// counts the actions it fires and a sound system that records "ticking".
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/core/EntityManager.h"
#include "engine/core/TimeChannels.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/services/input/ButtonSystem.h"
#include "engine/services/time/SceneTimer.h"
#include "engine/services/time/TimingSystem.h"
#include "tests/services/input/TestSupport.h"

// Member initialisers run in declaration order, so the entity manager, archetype manager, button
// system and recording sound exist before the timing system is made from them.
class TimingFixture : public testing::Test {
protected:
    // The frame and total times are reset here, so each test starts at zero. The three actions
    // count into fired, and Initialize runs once with the clock at its start value.
    void SetUp() override
    {
        frameTime = 0.0;
        totalTime = 0.0;
        setTimeScale(0, 1.0);
        for (const char* name : {"LoadEndScreen", "EndBonus", "End"})
            buttons->registerAction(name, [this, name](Core::EntityId) { ++fired[name]; });
        timing->run(Core::Phases::Initialize);
    }
    // Channel 0's scale is restored, so a test that paused it cannot affect the next one.
    void TearDown() override { setTimeScale(0, 1.0); }

    // One frame of the given length: frame start, then update.
    void frame(double seconds)
    {
        // The clock is in nanoseconds; 0.25 s advances it by 250,000,000.
        now += static_cast<std::int64_t>(seconds * 1e9);
        timing->run(Core::Phases::FrameStart);
        timing->run(Core::Phases::Update);
    }

    // Each call makes a new timer object through the same factory the scene record uses; callers
    // hold the returned pointer as the scene object would.
    std::shared_ptr<GameTimerObj> arm(float seconds, const std::string& action = "End")
    {
        std::shared_ptr<Core::TimingSystem> context = timing;
        std::monostate none;
        return makeSceneTimer(GameTimerRead{action, seconds}, *archetypes, context, none);
    }

    int ticks() const { return sound.playing(""); }

    // The clock starts at one second rather than zero; tests move it only through frame or
    // directly.
    std::int64_t now = 1'000'000'000;
    std::map<std::string, int> fired;
    InputTestSupport::LogCapture log;
    InputTestSupport::RecordingSound sound{"ticking"};
    std::shared_ptr<Core::EntityManager> entities = std::make_shared<Core::EntityManager>();
    std::shared_ptr<ArchetypeManager> archetypes = std::make_shared<ArchetypeManager>();
    std::shared_ptr<ButtonSystem> buttons = std::make_shared<ButtonSystem>(entities, nullptr);
    // The clock function reads now through this, so moving now moves the timing system's clock.
    std::shared_ptr<Core::TimingSystem> timing =
        std::make_shared<Core::TimingSystem>(entities, archetypes, buttons, sound.system, [this] { return now; });
};
