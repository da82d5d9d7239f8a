/*
 * Turns each action name into a callable and registers it with the button system under that name.
 * One Actions object holds a copy of the context: the scene flow, pause, end-of-level and score
 * systems, and the runner. Actions::named matches a name against a chain of string tests once, at
 * registration, and returns a lambda that loads and unloads scenes or calls those systems. Each
 * registered callback writes the name to the log and then runs that lambda, ignoring the entity it
 * is given.
 */
#include "app/GameActions.h"

#include <functional>
#include <string>
#include <utility>

#include "engine/core/Logger.h"
#include "engine/core/SystemRunner.h"
#include "engine/services/input/ButtonSystem.h"
#include "game/ScoreSystem.h"

// Every entry is matched by a branch of Actions::named. The strings are literals that live for the
// whole run, so each callback can keep its name as a plain pointer.
const char* const gameActionNames[25] = {
    "LoadGameplayScene", "LoadGameplaySceneFromStart", "LoadLevelSelectScene", "MascotSpawn",
    "MascotDestroy",     "LoadGameplaySceneFromLevelSelect", "OptionsMenu", "OptionsMenuDeselect",
    "CloseReviews",      "LoadGameplaySceneFromEnd", "LoadLevelOneFromSelect", "LoadLevelTwoFromSelect",
    "LoadLevelThreeFromSelect", "ReturnFromSelect", "LoadEndScreen", "LoadGame",
    "NextLevel",         "PauseUnpause", "LoadHowToPlay", "LoadStart",
    "CloseHowToPlay",    "Credits", "CloseCredits", "ToMainMenu",
    "ExitGame",
};

namespace {

// A playable level: the number given to the end-of-level system, and the two scenes that make it
// up, the level itself and its background.
struct Level {
    int number;
    const char* scene;
    const char* background;
};

// Static storage, so fromSelect can capture a reference to an entry and its lambda stays valid for
// the whole run; index 0 is level 1 and index 2 is level 3.
constexpr Level levels[] = {{1, Scenes::levelOne, Scenes::levelOneBackground},
                            {2, Scenes::levelTwo, Scenes::levelTwoBackground},
                            {3, Scenes::levelThree, Scenes::levelThreeBackground}};

class Actions {
public:
    explicit Actions(GameActionContext context) : m(std::move(context)) {}

    // Loads the level scene, then its background, then records the level number with the
    // end-of-level system.
    void startLevel(const Level& level) const {
        m.scenes->load(level.scene);
        m.scenes->load(level.background);
        m.continueSystem->levelStarted(level.number);
    }

    // Unloads all three levels and all three backgrounds whichever level is running, so callers
    // need not track which one that is.
    void unloadLevels() const {
        for (const Level& level : levels) m.scenes->unload(level.scene);
        for (const Level& level : levels) m.scenes->unload(level.background);
    }

    // Puts the score system back to the values of a fresh run: mood interval to its start value,
    // score, streak and fire timer to zero, and multiplier to 1.
    void resetScore() const {
        m.score->moodInterval = ScoreSystem::startMoodInterval;
        m.score->score = 0.0f;
        m.score->streak = 0;
        m.score->multiplier = 1.0f;
        m.score->fireTimer = 0.0f;
    }

    // Builds the behaviour for one name, and a name that matches no branch gives an empty
    // function. Each lambda captures this, which stays valid because registerGameActions keeps the
    // Actions object alive inside every callback.
    std::function<void()> named(const char* name) const {
        const std::string action = name;
        if (action == "LoadGameplayScene") return [this] { startLevel(levels[0]); };
        if (action == "LoadGameplaySceneFromStart") {
            return [this] {
                startLevel(levels[0]);
                m.scenes->unload(Scenes::options);
                m.scenes->unload(Scenes::startScreen);
            };
        }
        if (action == "LoadLevelSelectScene") {
            return [this] {
                m.scenes->load(Scenes::levelSelect);
                m.scenes->unload(Scenes::options);
                m.scenes->unload(Scenes::startScreen);
            };
        }
        if (action == "MascotSpawn") return [this] { m.scenes->load(Scenes::mascot); };
        if (action == "MascotDestroy") return [this] { m.scenes->unload(Scenes::mascot); };
        // Starts levels[1], which is level 2.
        if (action == "LoadGameplaySceneFromLevelSelect") return [this] { startLevel(levels[1]); };
        if (action == "OptionsMenu") return [this] { m.scenes->load(Scenes::options); };
        if (action == "OptionsMenuDeselect") return [this] { m.scenes->unload(Scenes::options); };
        if (action == "CloseReviews") return [this] { m.continueSystem->LerpEndToggle(); };
        if (action == "LoadGameplaySceneFromEnd") {
            return [this] {
                startLevel(levels[1]);
                m.continueSystem->leaveEndScreen();
            };
        }
        // The three select actions differ only in which entry of levels they pass.
        if (action == "LoadLevelOneFromSelect") return fromSelect(levels[0]);
        if (action == "LoadLevelTwoFromSelect") return fromSelect(levels[1]);
        if (action == "LoadLevelThreeFromSelect") return fromSelect(levels[2]);
        if (action == "ReturnFromSelect") {
            return [this] {
                m.scenes->load(Scenes::startScreen, false);
                m.scenes->unload(Scenes::levelSelect);
            };
        }
        if (action == "LoadEndScreen") {
            return [this] {
                // The debug key can end a level while it is paused.
                if (m.pause->paused) m.pause->resume();
                unloadLevels();
                m.scenes->load(Scenes::reviewBoard);
                m.scenes->load(Scenes::endScreen);
            };
        }
        // Both names toggle, so "LoadGame" unpauses a paused level and pauses a running one,
        // exactly as "PauseUnpause" does.
        if (action == "LoadGame" || action == "PauseUnpause") return [this] { m.pause->togglePause(); };
        if (action == "NextLevel") return [this] { m.continueSystem->nextLevel(); };
        if (action == "LoadHowToPlay") return [this] { m.scenes->load(Scenes::howToPlay); };
        if (action == "LoadStart") return [this] { m.continueSystem->returnToStart(); };
        if (action == "CloseHowToPlay") return [this] { m.scenes->unload(Scenes::howToPlay); };
        if (action == "Credits") return [this] { m.scenes->load(Scenes::credits); };
        if (action == "CloseCredits") return [this] { m.scenes->unload(Scenes::credits); };
        if (action == "ToMainMenu") {
            return [this] {
                // Loads the start screen, then drops every level, clears the score and resumes
                // unconditionally, so the next run starts unpaused with a zero score.
                m.scenes->load(Scenes::startScreen, false);
                unloadLevels();
                resetScore();
                m.pause->resume();
            };
        }
        // Only clears the runner's running flag; no scene is unloaded here.
        if (action == "ExitGame") return [this] { m.runner->m_running = false; };
        return {};
    }

private:
    // Captures level by reference; every caller passes an entry of the static levels array.
    std::function<void()> fromSelect(const Level& level) const {
        return [this, &level] {
            startLevel(level);
            m.scenes->unload(Scenes::startScreen);
            m.scenes->unload(Scenes::levelSelect);
        };
    }

    GameActionContext m;
};

}  // namespace

// named is resolved once per name here, so the string comparisons run at registration and not on
// each click.
void registerGameActions(ButtonSystem& buttons, const GameActionContext& context) {
    // Shared by every action; it lives as long as the last of them.
    const auto actions = std::make_shared<Actions>(context);
    for (const char* name : gameActionNames) {
        std::function<void()> run = actions->named(name);
        // The captured shared pointer keeps the single Actions object alive for as long as the
        // button system holds any of these callbacks.
        buttons.registerAction(name, [actions, name, run = std::move(run)](Core::EntityId) {
            logMessage.log("Action ", name);
            run();
        });
    }
}
