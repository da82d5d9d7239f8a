// The game's screens as scenes: which scenes each named action leaves loaded, from each
// screen, including the next level after each level and after a level chosen on the level
// select; the pause over a level; the end of a level with its review board.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <GLFW/glfw3.h>

#include "app/ContinueSystem.h"
#include "app/GameActions.h"
#include "app/PauseSystem.h"
#include "engine/core/JsonHelpers.h"
#include "engine/core/SystemRunner.h"
#include "engine/core/TimeChannels.h"
#include "engine/data/ChildComponent.h"
#include "engine/data/ColorComponent.h"
#include "engine/services/gl/ScreenShakeSystem.h"
#include "engine/services/input/InputManager.h"
#include "engine/services/physics/ColliderSystem.h"
#include "engine/services/physics/HoverComponent.h"
#include "engine/services/physics/PhysicsSystem.h"
#include "game/PlayerControllerSystem.h"
#include "game/ScoreSystem.h"
#include "tests/app/MenuTestFixture.h"
#include "tests/support/SourcePath.h"

namespace {

using SceneSet = std::set<std::string>;

// Every scene file the fixture writes and the only scenes loaded() looks at. Scenes loaded some
// other way, such as the player's Animations.json, never count.
const char* const screenScenes[] = {
    Scenes::logo,      Scenes::startScreen,        Scenes::options,           Scenes::levelSelect,
    Scenes::howToPlay, Scenes::credits,            Scenes::levelOne,          Scenes::levelOneBackground,
    Scenes::levelTwo,  Scenes::levelTwoBackground, Scenes::levelThree,        Scenes::levelThreeBackground,
    Scenes::pauseMenu, Scenes::reviewBoard,        Scenes::endScreen,         Scenes::mascot,
};

// Writes each screen's scene file, giving a few of them the entities their actions act on. It then
// builds the score, pause and continue systems and registers the game's actions over them. The
// continue system's callbacks only count, so the tests read from plain fields what closing the
// reviews set off.
class GameFlowTest : public MenuTest::MenuFixture {
protected:
    GameFlowTest() {
        // Confetti stands in for an emitter and Board carries the close button as its child.
        // CloseBoard hovers on layer 1 and has the ReviewBoardCloseButton whose Enabled flag the
        // review test reads. Logo starts at alpha 0 for the fading test.
        addArchetypes(R"([
            {"Type": "Entity", "Name": "Spot", "Data": {"Transform": {"Position": [0, 0], "Scale": [1, 1], "Rotation": 0}}},
            {"Type": "Entity", "Name": "Confetti", "Data": {"Transform": {"Position": [0, 0], "Scale": [1, 1], "Rotation": 0}}},
            {"Type": "Entity", "Name": "CloseBoard", "Data": {"Transform": {"Position": [0, 0], "Scale": [1, 1], "Rotation": 0}, "HoverComponent": {"Layer": 1},
                                                          "ReviewBoardCloseButton": {}}},
            {"Type": "Entity", "Name": "Board", "Data": {"Transform": {"Position": [0, 0], "Scale": [1, 1], "Rotation": 0},
                "Child": [{"Name": "Close", "Archetype": "CloseBoard"}]}},
            {"Type": "Entity", "Name": "Credits", "Data": {"Transform": {"Position": [0, 0], "Scale": [1, 1], "Rotation": 0}}},
            {"Type": "Entity", "Name": "Logo", "Data": {"Transform": {"Position": [0, 0], "Scale": [1, 1], "Rotation": 0}, "Color": [1, 1, 1, 0]}}
        ])");
        // An empty file for every screen first, so that loading any screen finds its file. The end
        // screen, review board, credits and logo are then written again with the entities their
        // actions need.
        for (const char* name : screenScenes) writeScene(name, "[]");
        // Builds six entries, ConfettiEmitterLeft1 to 3 and ConfettiEmitterRight1 to 3. A comma
        // goes before every entry but the first, because end.size() is greater than 1 only once
        // something follows the "[". The six match the six confetti calls that closing the reviews
        // is expected to make.
        std::string end = "[";
        for (const char* side : {"Left", "Right"}) {
            for (int i = 1; i <= 3; ++i) {
                end += std::string(end.size() > 1 ? "," : "") + R"({"Name": "ConfettiEmitter)" + side +
                       std::to_string(i) + R"(", "Archetype": "Confetti"})";
            }
        }
        writeScene(Scenes::endScreen, end + "]");
        // ParentEverything is the board that slides. downPosition stays at the origin and
        // upPosition sits at (0, 3), so the slide test's 3.0 is the distance between the two.
        writeScene(Scenes::reviewBoard, R"([{"Name": "ParentEverything", "Archetype": "Board"},
            {"Name": "downPosition", "Archetype": "Spot"},
            {"Name": "upPosition", "Archetype": "Spot",
             "Transform": [{"Type": "AddToEntity", "Data": {"Transform": {"Position": [0, 3], "Scale": [1, 1], "Rotation": 0}}}]}])");
        // The credits text whose position the credits test reads after the pause system's update.
        writeScene(Scenes::credits, R"([{"Name": "CreditsTextEntity", "Archetype": "Credits"}])");
        // The two logos whose alpha the logo test reads through "LogoScene.json=Logo1" and
        // "=Logo2".
        writeScene(Scenes::logo, R"([{"Name": "Logo1", "Archetype": "Logo"}, {"Name": "Logo2", "Archetype": "Logo"}])");

        score = std::make_shared<ScoreSystem>(entities, archetypes, ScoreSystem::EffectAtPosition());
        // The pause system reads the level's countdown through this lambda on every update, so a
        // case sets it by assigning countdownState. It reads the same controls the pressKeys
        // helper feeds.
        pause = std::make_shared<PauseSystem>(entities, nullptr, scenes, sound, [this] { return countdownState; },
                                              &controls);
        // The emitter callback records each emitter's id instead of emitting particles. The end
        // animation's two callbacks count the thermometer's starts and resets, as NextLevel and
        // CloseReviews cause them.
        continueSystem = std::make_shared<ContinueSystem>(
            entities, [this](Core::EntityId emitter) { confetti.push_back(emitter); }, scenes, sound,
            ContinueSystem::EndAnimation{[this] { ++thermometerStarts; }, [this] { ++thermometerResets; }});
        // The runner is handed to the actions so that ExitGame can stop it; the exit test reads
        // its m_running.
        registerGameActions(*buttons, GameActionContext{scenes, pause, continueSystem, score, &runner});
        setTimeScale(0, 1.0);
    }

    // The destructor puts channel 0's time scale and the frame time back, so a test that changed
    // them leaves the next one its defaults.
    ~GameFlowTest() override {
        setTimeScale(0, 1.0);
        frameTime = 0.0;
    }

    // Asks about each screen scene by name, so the result is a set of names that compares directly
    // with the screen sets below.
    SceneSet loaded() const {
        SceneSet scenesLoaded;
        for (const char* name : screenScenes) {
            if (scenes->isLoaded(name)) scenesLoaded.insert(name);
        }
        return scenesLoaded;
    }

    // Loads in the set's order, which is the order of the names and not of the screen.
    void show(const SceneSet& screen) {
        for (const std::string& name : screen) scenes->load(name);
    }

    // A failed ASSERT here returns only from this helper; the test goes on, with the action's name
    // in the report.
    void invoke(const std::string& action) { ASSERT_TRUE(buttons->invokeAction(action)) << action; }

    // 1 means the level's countdown is under way. The pause test's case with 0 shows that no pause
    // happens before the countdown begins.
    int countdownState = 1;
    std::shared_ptr<ScoreSystem> score;
    std::shared_ptr<PauseSystem> pause;
    std::shared_ptr<ContinueSystem> continueSystem;
    // Built with empty lists: only m_running is read, once ExitGame has run.
    Core::SystemRunner runner{{}, {}};
    std::vector<Core::EntityId> confetti;
    int thermometerStarts = 0;
    int thermometerResets = 0;
};

// A level is its scene together with its background. The end screen's set holds the review board
// as well, because a level's end loads both.
const SceneSet atStart{Scenes::startScreen};
const SceneSet select{Scenes::levelSelect};
const SceneSet levelOne{Scenes::levelOne, Scenes::levelOneBackground};
const SceneSet levelTwo{Scenes::levelTwo, Scenes::levelTwoBackground};
const SceneSet levelThree{Scenes::levelThree, Scenes::levelThreeBackground};
const SceneSet endScreen{Scenes::reviewBoard, Scenes::endScreen};

// Takes the set by value, so the shared constants above stay unchanged.
SceneSet with(SceneSet screen, const char* scene) {
    screen.insert(scene);
    return screen;
}

TEST_F(GameFlowTest, EachActionLeavesTheScenesOfTheScreenItLeadsTo) {
    struct Case {
        SceneSet from;
        std::vector<std::string> actions;
        SceneSet to;
    };
    // Each case starts from a screen, runs its actions in order, and names every screen scene that
    // must be loaded afterwards. Chains such as "LoadEndScreen", "NextLevel" check what the
    // continue system remembers about the level last played.
    const std::vector<Case> cases = {
        {atStart, {"LoadGameplaySceneFromStart"}, levelOne},
        {with(atStart, Scenes::options), {"LoadGameplaySceneFromStart"}, levelOne},
        {with(atStart, Scenes::options), {"LoadLevelSelectScene"}, select},
        {select, {"LoadLevelOneFromSelect"}, levelOne},
        {select, {"LoadLevelTwoFromSelect"}, levelTwo},
        {select, {"LoadLevelThreeFromSelect"}, levelThree},
        {select, {"ReturnFromSelect"}, atStart},
        {atStart, {"OptionsMenu"}, with(atStart, Scenes::options)},
        {with(atStart, Scenes::options), {"OptionsMenuDeselect"}, atStart},
        {atStart, {"LoadHowToPlay"}, with(atStart, Scenes::howToPlay)},
        {with(atStart, Scenes::howToPlay), {"CloseHowToPlay"}, atStart},
        {atStart, {"Credits"}, with(atStart, Scenes::credits)},
        {with(atStart, Scenes::credits), {"CloseCredits"}, atStart},
        {atStart, {"MascotSpawn"}, with(atStart, Scenes::mascot)},
        {with(atStart, Scenes::mascot), {"MascotDestroy"}, atStart},
        {{}, {"LoadGameplayScene"}, levelOne},
        // Every level ends on the review board and the end screen, its background gone.
        {levelOne, {"LoadEndScreen"}, endScreen},
        {levelTwo, {"LoadEndScreen"}, endScreen},
        {levelThree, {"LoadEndScreen"}, endScreen},
        // The next level follows the level just played, wherever it was started from.
        {atStart, {"LoadGameplaySceneFromStart", "LoadEndScreen", "NextLevel"}, levelTwo},
        {select, {"LoadLevelOneFromSelect", "LoadEndScreen", "NextLevel"}, levelTwo},
        {select, {"LoadLevelTwoFromSelect", "LoadEndScreen", "NextLevel"}, levelThree},
        {select, {"LoadLevelThreeFromSelect", "LoadEndScreen", "NextLevel"}, atStart},
        {atStart, {"LoadGameplaySceneFromStart", "LoadEndScreen", "NextLevel", "LoadEndScreen", "NextLevel"}, levelThree},
        {select, {"LoadLevelTwoFromSelect", "LoadEndScreen", "LoadStart"}, atStart},
        // Straight to level 2 from an end screen: the board goes with the end screen.
        {select, {"LoadLevelOneFromSelect", "LoadEndScreen", "LoadGameplaySceneFromEnd"}, levelTwo},
        {select, {"LoadLevelOneFromSelect", "LoadEndScreen", "LoadGameplaySceneFromEnd", "LoadEndScreen", "NextLevel"},
         levelThree},
        // From the pause menu to the start screen: no level and no background stays.
        {levelTwo, {"PauseUnpause", "ToMainMenu"}, atStart},
        {levelOne, {"PauseUnpause"}, with(levelOne, Scenes::pauseMenu)},
        {levelOne, {"LoadGame", "OptionsMenu", "PauseUnpause"}, levelOne},
    };
    for (const Case& each : cases) {
        std::string trace;
        for (const std::string& action : each.actions) trace += action + " ";
        SCOPED_TRACE(trace);
        // Every case starts with no screen loaded and the game unpaused, so a pause or a level
        // from the case before cannot carry over.
        for (const char* name : screenScenes) scenes->unload(name);
        pause->resume();
        show(each.from);
        for (const std::string& action : each.actions) invoke(action);
        EXPECT_EQ(loaded(), each.to);
    }
}

// Traces start, then level one, end, level two, end, level three, end, and back to the start
// screen. The level counter therefore ends at 1, and there is one thermometer reset per NextLevel,
// three in all. levelThree.json is loaded once and EndScreenScene.json unloaded three times, once
// per NextLevel.
TEST_F(GameFlowTest, NextLevelTakesLevelsOneTwoThreeThenTheStartScreenAndEveryStepIsLogged) {
    show(atStart);
    invoke("LoadGameplaySceneFromStart");
    const SceneSet expected[] = {levelTwo, levelThree, atStart};
    for (const SceneSet& next : expected) {
        invoke("LoadEndScreen");
        invoke("NextLevel");
        EXPECT_EQ(loaded(), next);
    }
    EXPECT_EQ(continueSystem->level, 1);
    EXPECT_EQ(thermometerResets, 3);
    EXPECT_EQ(log.count("Action NextLevel"), 3u);
    EXPECT_EQ(log.count("Loaded scene levelThree.json"), 1u);
    EXPECT_EQ(log.count("Unloaded scene EndScreenScene.json"), 3u);
    EXPECT_TRUE(log.contains("Message", "Action LoadGameplaySceneFromStart"));
}

TEST_F(GameFlowTest, TheExitActionEndsTheLoopAndEveryNameIsRegisteredOnce) {
    // Every name in gameActionNames must be found. The count then pins the table at 25 entries, so
    // any registration beyond those names makes it fail.
    for (const char* name : gameActionNames) EXPECT_NE(buttons->findAction(name), nullptr) << name;
    EXPECT_EQ(buttons->actions.size(), 25u);
    invoke("ExitGame");
    EXPECT_FALSE(runner.m_running);
}

// The file goes from the fixture's data folder, so the Credits action's load fails. The error text
// must contain the missing file's name.
TEST_F(GameFlowTest, AMissingSceneFileIsAnErrorNamingIt) {
    std::filesystem::remove(data.path() / "Data" / Scenes::credits);
    try {
        invoke("Credits");
        FAIL() << "no error";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("CreditsScene.json"), std::string::npos) << error.what();
    }
}

// A pause needs a level's scene loaded and a countdown that has begun; a level played earlier does
// not make the menus pause. Each case checks the pause flag, the pause menu's scene and both
// clocks.
TEST_F(GameFlowTest, APauseNeedsALevelInPlayAndStopsOnlyTheGameClock) {
    struct Case {
        SceneSet screen;
        int countdown;
        bool pauses;
    };
    const Case cases[] = {
        {levelOne, 1, true},
        {levelThree, 3, true},
        {levelOne, 0, false},  // the level's countdown has not begun
        {atStart, 3, false},     // a level was played before; the menus do not pause
        {endScreen, 3, false},
    };
    for (const Case& each : cases) {
        for (const char* name : screenScenes) scenes->unload(name);
        pause->resume();
        show(each.screen);
        countdownState = each.countdown;
        // An empty frame before Escape makes Escape a new press in the next frame rather than a
        // key still held.
        pressKeys({});
        pressKeys({MenuTest::Keys::escape});
        // logoActive is cleared so that the update is not spent on the logo screen, which the logo
        // test shows it advancing while the flag is set.
        pause->logoActive = false;
        pause->baseSystemUpdate();
        EXPECT_EQ(pause->paused, each.pauses);
        EXPECT_EQ(scenes->isLoaded(Scenes::pauseMenu), each.pauses);
        // Over a 0.1 s frame, channel 0 (the game) gives 0 while paused. Channel 1 (the interface)
        // gives 0.1 in every case.
        frameTime = 0.1;
        EXPECT_DOUBLE_EQ(getDeltaTime(0), each.pauses ? 0.0 : 0.1);
        EXPECT_DOUBLE_EQ(getDeltaTime(1), 0.1) << "the interface clock never stops";
        // Reset so that the next case's key frames see no time pass.
        frameTime = 0.0;
    }
}

TEST_F(GameFlowTest, BackResumesAndTheMainMenuLeavesTheGameUnpaused) {
    show(levelOne);
    pause->logoActive = false;
    pressKeys({MenuTest::Keys::escape});
    pause->baseSystemUpdate();
    ASSERT_TRUE(pause->paused);
    // A frame with Escape released between the two presses, so that the second one counts as a new
    // press and resumes the game.
    pressKeys({});
    pause->baseSystemUpdate();
    pressKeys({MenuTest::Keys::escape});
    pause->baseSystemUpdate();
    EXPECT_FALSE(pause->paused);

    // Pausing through the action and leaving for the main menu from the options must leave the
    // game unpaused and the score at zero.
    invoke("PauseUnpause");
    invoke("OptionsMenu");
    invoke("ToMainMenu");
    EXPECT_FALSE(pause->paused);
    EXPECT_EQ(loaded(), atStart);
    EXPECT_EQ(score->score, 0.0f);
    // The next level pauses at the first Back.
    invoke("LoadGameplaySceneFromStart");
    // As above, an empty frame first, so that Escape counts as a press in the frame after it.
    pressKeys({});
    pause->baseSystemUpdate();
    pressKeys({MenuTest::Keys::escape});
    pause->baseSystemUpdate();
    EXPECT_TRUE(pause->paused);
}

// Space on the pause menu's Resume resumes the level, and that press is the button's alone:
// the chef standing at a station takes nothing with it, though the station's contact comes
// back in that very frame. The shipped pause menu, the real controls fed by key events, the
// pause and focus systems, physics and the player controller, in the run list's order.
TEST_F(GameFlowTest, TheOkPressThatResumesTheLevelTakesNothingFromAStation) {
    // The pause menu draws with textures of the start screen's file, read before it as the program does.
    for (const char* file : {"Data/startScreenArchetypes.json", "Data/PauseMenuArchetypes.json"}) {
        // Read from the source tree, in this order, because the pause menu's file uses textures
        // from the start screen's file.
        archetypes->loadArchetypeFile(TestSupport::sourcePath(file));
    }
    // Copies the shipped pause menu scene into the fixture's data folder, where the scene loader
    // looks for it.
    writeScene(Scenes::pauseMenu, loadJsonFileOrThrow(TestSupport::sourcePath("Data/PauseMenuScene.json")).dump());
    archetypes->loadArchetypeFile(GameTest::fixturePath("playerArchetypes.json"));
    archetypes->loadScene(archetypes, GameTest::fixturePath("Animations.json"), "Animations.json", true);
    const auto colliders = std::make_shared<ColliderSystem>(entities, transforms);
    PhysicsSystem physics(entities, transforms, colliders, messages);
    const auto shake = std::make_shared<ScreenShakeSystem>(entities, graphics);
    PlayerControllerSystem player(entities, messages, archetypes, sound, score, shake, &controls);
    // Run before the level is shown, as at the program's first load.
    player.run(Core::Phases::AfterFirstLoad);
    show(levelOne);
    pause->logoActive = false;
    const GameTest::HandlePointer station = make("FishStation");
    const GameTest::HandlePointer chef = make("Chef");
    // The chef stands exactly on the station, so contact with it comes back once physics and
    // colliders run.
    component<Transform>(*chef->m_id)->m_pos = component<Transform>(*station->m_id)->m_pos;
    const auto carried = [&] { return component<InventoryComponent>(*chef->m_id)->inventory; };

    // Phases 2 and 3 of one frame; the keys arrive in the window's poll.
    const auto frame = [&](std::initializer_list<std::pair<int, int>> poll = {}) {
        // Each frame runs 0.1 s. The message queue and the hover flags run before the poll's key
        // events are recorded; then come controls, pause, focus, physics, colliders and the
        // player.
        frameTime = 0.1;
        inputFrameStart({});
        messages->run(Core::Phases::FrameStart);
        hover->run(Core::Phases::Update);
        for (const auto& [key, action] : poll) recordKeyEvent(key, action);
        updateControls(&controls);
        pause->run(Core::Phases::Update);
        focusSystem(focus.get(), &controls, hover.get());
        physics.run(Core::Phases::Update);
        colliders->run(Core::Phases::Update);
        player.run(Core::Phases::Update);
    };
    // A tap takes two frames: the press in one and the release in the next.
    const auto tap = [&](int key) {
        frame({{key, GLFW_PRESS}});
        frame({{key, GLFW_RELEASE}});
    };

    // Three idle frames let the contact settle. The chef must still carry nothing, so a later dish
    // can only come from a press.
    for (int count = 0; count < 3; ++count) frame();
    ASSERT_TRUE(carried().empty());
    tap(MenuTest::Keys::escape);
    ASSERT_TRUE(pause->paused);
    ASSERT_TRUE(scenes->isLoaded(Scenes::pauseMenu));
    // The first direction press puts the focus on the pause menu's root, which must be Resume.
    tap(MenuTest::Keys::down);
    ASSERT_EQ(focus->focused, focus->names.at("PauseResume"));

    // In this single frame the Space press resumes the game and unloads the pause menu. The player
    // controller runs later in the same frame, yet must not take the fish.
    frame({{MenuTest::Keys::space, GLFW_PRESS}});
    EXPECT_FALSE(pause->paused);
    EXPECT_FALSE(scenes->isLoaded(Scenes::pauseMenu));
    EXPECT_TRUE(carried().empty()) << "the press that resumed also took a dish";
    EXPECT_EQ(log.count("ONE FISH!"), 0u);

    // A press of its own takes one.
    frame({{MenuTest::Keys::space, GLFW_RELEASE}});
    // Released and pressed again, Space is a new press that belongs to the player. It picks up
    // exactly one fish.
    frame({{MenuTest::Keys::space, GLFW_PRESS}});
    EXPECT_EQ(carried(), std::vector<FoodType>{FoodType::Fish});
}

// A focus loss adds one sound suspension and pauses the game. The matching gain takes that
// suspension back, but the game stays paused until the player resumes.
TEST_F(GameFlowTest, LosingTheWindowFocusPausesAndMutesAndRegainingItKeepsAMutedGameMuted) {
    show(levelOne);
    pause->logoActive = false;
    pause->windowFocusChanged(false);
    pause->baseSystemUpdate();
    EXPECT_TRUE(pause->paused);
    EXPECT_EQ(sound->suspendCount(), 1);
    pause->windowFocusChanged(true);
    EXPECT_EQ(sound->suspendCount(), 0);
    EXPECT_TRUE(pause->paused) << "the player resumes";

    // Muted in the options, then a focus gain the window reports without a loss before it.
    sound->suspend();
    pause->windowFocusChanged(true);
    EXPECT_EQ(sound->suspendCount(), 1) << "still muted";
    pause->windowFocusChanged(false);
    pause->windowFocusChanged(false);
    pause->windowFocusChanged(true);
    EXPECT_EQ(sound->suspendCount(), 1);
}

TEST_F(GameFlowTest, CreditsOpenedFromThePauseHideItAndClosingThemResumesPlay) {
    show(levelOne);
    pause->logoActive = false;
    invoke("PauseUnpause");
    invoke("Credits");
    // One 4 s update of the pause system. The existing comment's numbers work out as -7.5 + 0.1 ×
    // (9 - (-7.5)) = -5.85.
    frameTime = 4.0;
    pause->baseSystemUpdate();
    EXPECT_FALSE(scenes->isLoaded(Scenes::pauseMenu));
    const auto* text = archetypes->getSceneObject<GameTest::HandlePointer>("CreditsScene.json=CreditsTextEntity");
    // 4 s of 40: a tenth of the way from -7.5 to 9.
    EXPECT_NEAR(component<Transform>(*(*text)->m_id)->m_pos.y, -5.85f, 1e-4f);
    // Closing the credits opened from the pause resumes play rather than bringing the pause menu
    // back.
    invoke("CloseCredits");
    pause->baseSystemUpdate();
    EXPECT_FALSE(pause->paused);
}

TEST_F(GameFlowTest, TheLogoScreenFadesItsTwoLogosAndGivesWayToTheStartScreen) {
    show({Scenes::logo});
    const auto alpha = [&](const char* logo) {
        const auto* handle = archetypes->getSceneObject<GameTest::HandlePointer>(std::string("LogoScene.json=") + logo);
        return component<ColorComponent>(*(*handle)->m_id)->a;
    };
    // Initialize starts the logo screen at 10 s, which the updates then count down by 0.5 each.
    pause->run(Core::Phases::Initialize);
    frameTime = 0.5;
    // "Back" from a binding other than Escape (a gamepad's B): it does not skip the logos.
    pressKeys({});
    // The Back state is set directly after an empty key frame. The control is pressed this frame,
    // but Escape itself is not down.
    controls.m_actionStates[static_cast<std::size_t>(ControlAction::Back)] = ActionState::PressedThisFrame;
    pause->baseSystemUpdate();  // 9.5 s left: the first logo half way in
    EXPECT_NEAR(alpha("Logo1"), 0.5f, 1e-5f);
    EXPECT_TRUE(pause->logoActive) << "Back does not skip the logos";
    pressKeys({});
    // Ten more updates take off 5 s, leaving 4.5 s. By then Logo1 is back at 0 and Logo2 is half
    // way in.
    for (int i = 0; i < 10; ++i) pause->baseSystemUpdate();  // 4.5 s left
    EXPECT_NEAR(alpha("Logo2"), 0.5f, 1e-5f);
    EXPECT_NEAR(alpha("Logo1"), 0.0f, 1e-5f);
    // At most ten more updates, which covers the 4.5 s left. The loop stops as soon as the logo
    // screen ends and the start screen is loaded.
    for (int i = 0; i < 10 && pause->logoActive; ++i) pause->baseSystemUpdate();
    EXPECT_FALSE(pause->logoActive);
    EXPECT_EQ(loaded(), atStart);

    // Skipped by Space.
    scenes->unload(Scenes::startScreen);
    show({Scenes::logo});
    // The logo state is set back by hand, and one Space press then skips straight to the start
    // screen.
    pause->logoActive = true;
    pause->logoRemaining = 10.0f;
    pressKeys({MenuTest::Keys::space});
    pause->baseSystemUpdate();
    EXPECT_EQ(loaded(), atStart);
}

// Updates of 0.5 s each. The first overlay is checked three updates after it was made and reads
// 0.5; the second, made one update before, reads 1.5. A new overlay starts from its own time, not
// the older one's.
TEST_F(GameFlowTest, EachTransitionOverlayFadesOnItsOwnTimer) {
    addArchetypes(R"([{"Type": "Entity", "Name": "Overlay", "Data": {"Color": [1, 1, 1, 1], "transitionOverlay": {}}}])");
    pause->logoActive = false;
    frameTime = 0.5;
    const GameTest::HandlePointer first = make("Overlay");
    pause->baseSystemUpdate();
    pause->baseSystemUpdate();
    const GameTest::HandlePointer second = make("Overlay");
    pause->baseSystemUpdate();
    EXPECT_NEAR(component<ColorComponent>(*first->m_id)->a, 0.5f, 1e-5f);
    EXPECT_NEAR(component<ColorComponent>(*second->m_id)->a, 1.5f, 1e-5f) << "a new overlay starts covering";
    pause->baseSystemUpdate();
    // One update more: the first overlay reads exactly 0 while the second, 1 s old, reads 1.0.
    EXPECT_EQ(component<ColorComponent>(*first->m_id)->a, 0.0f);
    EXPECT_NEAR(component<ColorComponent>(*second->m_id)->a, 1.0f, 1e-5f);
}

TEST_F(GameFlowTest, ClosingTheReviewsCelebratesOnceAndSlidesTheBoardTheSameWayAtAnyFrameRate) {
    TestSupport::SoundRecorder sounds(*sound);
    show(levelOne);
    invoke("LoadEndScreen");
    const auto* close = archetypes->getSceneObject<GameTest::HandlePointer>("reviewScene.json=ParentEverything");
    // The close button is the board's first child. Its hover flag tells whether it can be pressed
    // while the board moves.
    const Core::EntityId closeButton = *component<ChildComponent>(*(*close)->m_id)->m_entities[0]->m_id;

    // The first press fires all six emitters, disables the close button and starts the thermometer
    // once.
    invoke("CloseReviews");
    EXPECT_EQ(confetti.size(), 6u);
    EXPECT_FALSE(component<HoverComponent>(closeButton)->Enabled);
    EXPECT_EQ(thermometerStarts, 1);
    const Transform& board = *component<Transform>(*(*close)->m_id);
    // One step of 1/60 s moves the board 2.5% of the way to 3: 0.075. Two steps of 1/120 s then
    // leave 3 - 3 × 0.975² ≈ 0.148, the same as one more step of 1/60 s. The remaining distance
    // shrinks by 0.975 per sixtieth of a second, whatever the step.
    continueSystem->slideReviewBoard(1.0f / 60.0f);
    EXPECT_NEAR(board.m_pos.y, 3.0f * 0.025f, 1e-5f);
    continueSystem->slideReviewBoard(1.0f / 120.0f);
    continueSystem->slideReviewBoard(1.0f / 120.0f);
    EXPECT_NEAR(board.m_pos.y, 3.0f - 3.0f * 0.975f * 0.975f, 1e-4f);

    // The second press sends the board back and enables the button again. It adds no confetti, and
    // the fanfare plays for both presses.
    invoke("CloseReviews");
    EXPECT_EQ(confetti.size(), 6u) << "the second press sends the board back, without confetti";
    EXPECT_TRUE(component<HoverComponent>(closeButton)->Enabled);
    EXPECT_EQ(sounds.plays(), (std::vector<TestSupport::SoundRecorder::Play>{{"Fanfare", ""}, {"Fanfare", ""}}));

    // Left for the next level with the board down: the next end screen starts with it down
    // too, and its first press celebrates.
    invoke("NextLevel");
    invoke("LoadEndScreen");
    invoke("CloseReviews");
    EXPECT_EQ(confetti.size(), 12u);
    // Left raised: the same.
    invoke("NextLevel");
    invoke("LoadEndScreen");
    invoke("CloseReviews");
    EXPECT_EQ(confetti.size(), 18u);
}

}  // namespace
