// The 25 named actions the game moves between its screens with, registered with the button
// system. Scene data names them ("OnClick" of a button, "Behavior" of a level's countdown);
// buttons, the focus navigation, the countdown and the debug keys fire them. Each one writes
// "Action <name>" to the log when it runs.
//
// Where the game goes (scenes loaded -> after):
//   start screen  -> "LoadGameplaySceneFromStart" level 1, "LoadLevelSelectScene" level select
//   level select  -> "LoadLevelOne/Two/ThreeFromSelect" that level, "ReturnFromSelect" start
//   a level       -> "LoadEndScreen" (its countdown) review board and end screen
//   end screen    -> "NextLevel" the next level (3 -> start screen), "LoadStart" start screen
//   pause menu    -> "PauseUnpause" back to the level, "ToMainMenu" start screen
//   any screen    -> "OptionsMenu", "LoadHowToPlay", "Credits" over it; "ExitGame" ends the run
// A level's background lives exactly as long as the level: every way out of a level unloads
// all three backgrounds, and every start of a level tells the end-of-level system which
// level it is, so "NextLevel" goes on from the level just played.
#pragma once

#include <memory>

#include "app/ContinueSystem.h"
#include "app/PauseSystem.h"
#include "app/SceneFlow.h"

class ButtonSystem;
class ScoreSystem;

namespace Core {
class SystemRunner;
}

struct GameActionContext {
    std::shared_ptr<SceneFlow> scenes;
    std::shared_ptr<PauseSystem> pause;
    std::shared_ptr<ContinueSystem> continueSystem;
    std::shared_ptr<ScoreSystem> score;
    // Lives in the program's frame until after the loop; the actions go before it.
    Core::SystemRunner* runner = nullptr;
};

// The 25 names, in registration order.
extern const char* const gameActionNames[25];

void registerGameActions(ButtonSystem& buttons, const GameActionContext& context);
