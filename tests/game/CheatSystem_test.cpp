#include "game/CheatSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/services/gl/ScreenShakeSystem.h"
#include "engine/services/input/ButtonSystem.h"
#include "engine/services/time/TimingSystem.h"
#include "game/PlayerControllerSystem.h"
#include "game/ScoreSystem.h"
#include "tests/game/GameTestFixture.h"

namespace {

// A control key other than the left one, used to show that only left control opens the shortcuts.
constexpr int keyRightControl = 345;

class DebugKeys : public GameTest::GameFixture {
protected:
    DebugKeys() {
        // Records each firing so tests can count them. The armed 60 s countdown and the running
        // flag give E a countdown in progress to end.
        buttons->registerAction("LoadEndScreen", [this](Core::EntityId) { fired.push_back("LoadEndScreen"); });
        timing->armCountdown("LoadEndScreen", 60.0f);
        timing->running = true;
    }

    // One frame with exactly these keys down; the keys of the frame before count as held.
    void frame(const std::vector<int>& down) {
        // Copying before clearing makes last frame's keys read as held, so a key that stays down
        // across frames is not a new press.
        keysDownLastFrame = keysDown;
        keysDown.fill(0);
        for (const int key : down) keysDown[static_cast<std::size_t>(key)] = 1;
        cheats->run(Core::Phases::Update);
    }
    void tap(std::vector<int> keys) {
        // Adds left control, then releases every key with an empty frame, so the next tap is a
        // fresh press even with the same letters.
        keys.push_back(CheatSystem::keyLeftControl);
        frame(keys);
        frame({});
    }

    // Members initialise in declaration order, so each system is built after the ones it takes,
    // with cheats last.
    std::shared_ptr<ButtonSystem> buttons = std::make_shared<ButtonSystem>(entities, sound);
    std::shared_ptr<Core::TimingSystem> timing = std::make_shared<Core::TimingSystem>(entities, archetypes, buttons, sound);
    std::shared_ptr<ScoreSystem> score = std::make_shared<ScoreSystem>(entities, archetypes, nullptr);
    std::shared_ptr<PlayerControllerSystem> player = std::make_shared<PlayerControllerSystem>(
        entities, messages, archetypes, sound, score, std::make_shared<ScreenShakeSystem>(entities, graphics), &controls);
    std::shared_ptr<CheatSystem> cheats =
        std::make_shared<CheatSystem>(entities, archetypes, timing, player, buttons, score, nullptr);
    std::vector<std::string> fired;
};

TEST_F(DebugKeys, EachControlLetterDoesItsOneThing) {
    tap({CheatSystem::keyT});
    EXPECT_FALSE(timing->running);
    tap({CheatSystem::keyT});
    EXPECT_TRUE(timing->running);

    tap({CheatSystem::keyI});
    EXPECT_TRUE(player->invincible);
    tap({CheatSystem::keyI});
    EXPECT_FALSE(player->invincible);

    // With these values, N takes the score from 12.5 to 62.5, which is 50 more.
    score->score = 12.5f;
    score->multiplier = 2.5f;
    tap({CheatSystem::keyN});
    EXPECT_EQ(score->score, 62.5f);

    // The level ends as if its countdown had run out; the countdown itself is left as it was.
    tap({CheatSystem::keyE});
    EXPECT_EQ(fired, std::vector<std::string>{"LoadEndScreen"});
    EXPECT_TRUE(timing->active);
    EXPECT_EQ(timing->remaining, 60.0f);
}

TEST_F(DebugKeys, AHeldShortcutActsOnceAndOnlyTheFirstOfSeveralActs) {
    // Five frames with the same keys toggle running only once, from true to false.
    for (int held = 0; held < 5; ++held) frame({CheatSystem::keyLeftControl, CheatSystem::keyT});
    EXPECT_FALSE(timing->running);
    frame({});

    // Control held first, then the letter: still a shortcut.
    frame({CheatSystem::keyLeftControl});
    frame({CheatSystem::keyLeftControl, CheatSystem::keyN});
    EXPECT_EQ(score->score, 50.0f);

    tap({CheatSystem::keyT, CheatSystem::keyI, CheatSystem::keyE, CheatSystem::keyN});
    EXPECT_TRUE(timing->running);
    EXPECT_FALSE(player->invincible);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(score->score, 50.0f);

    tap({CheatSystem::keyI, CheatSystem::keyN});
    EXPECT_TRUE(player->invincible);
    EXPECT_EQ(score->score, 50.0f);
}

TEST_F(DebugKeys, NothingHappensWithoutTheLeftControlKeyOrWithInputSwitchedOff) {
    const std::vector<int> letters = {CheatSystem::keyT, CheatSystem::keyI, CheatSystem::keyE, CheatSystem::keyN};
    for (const int letter : letters) {
        frame({letter});
        frame({});
        // The letter with the right control key does nothing either.
        frame({keyRightControl, letter});
        frame({});
    }
    // With inputs switched off, even left control plus each letter is ignored, so the score stays
    // at its starting 0.
    inputsEnabled = false;
    for (const int letter : letters) tap({letter});

    EXPECT_TRUE(timing->running);
    EXPECT_FALSE(player->invincible);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(score->score, 0.0f);
}

TEST_F(DebugKeys, EndingTheLevelNeedsACountdownInProgress) {
    // Run out: the action has fired once and must not fire again from the menus.
    timing->remaining = 0.25f;
    // After 0.25 s of game frames, the timing system's own update fires the action once and ends
    // the countdown. An E press afterwards finds no countdown in progress.
    gameFrames(0.25);
    timing->run(Core::Phases::Update);
    ASSERT_EQ(fired.size(), 1u);
    tap({CheatSystem::keyE});
    EXPECT_EQ(fired.size(), 1u);

    // Never armed: nothing to fire, and nothing breaks.
    auto unarmed = std::make_shared<Core::TimingSystem>(entities, archetypes, buttons, sound);
    // A second CheatSystem over a timing system that was never armed. The keys are set directly so
    // that this single run sees a fresh left control plus E press.
    CheatSystem idle(entities, archetypes, unarmed, player, buttons, score, nullptr);
    keysDown[CheatSystem::keyLeftControl] = keysDown[CheatSystem::keyE] = 1;
    keysDownLastFrame.fill(0);
    idle.run(Core::Phases::Update);
    EXPECT_EQ(fired.size(), 1u);
    // Clears the keys so the next tap starts with nothing held.
    frame({});

    // A new level's countdown can be ended again.
    timing->armCountdown("LoadEndScreen", 90.0f);
    // Re-arming gives a countdown in progress again, so E fires a second time.
    tap({CheatSystem::keyE});
    EXPECT_EQ(fired.size(), 2u);
}

}  // namespace
