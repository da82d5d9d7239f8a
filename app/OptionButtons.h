// The options screen's two toggle buttons. A toggle button is three entities: the button
// (Button, ToggleButton, FullscreenBehavior or MuteBehavior, a child list), a mark child
// (ToggleButtonMark and a child list) and beneath the mark the check graphic
// (ToggleButtonCheck and a graphics component), shown while the toggle's value is true.
// The option systems switch the display mode or the sound when their button is pressed
// (the focus navigation presses it on "Ok") and put the current value into the toggle;
// the toggle system then shows each value on its check graphic.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/EntityManager.h"
#include "engine/core/System.h"

class SoundSystem;

namespace GL {
class GraphicsSystem;
}

// What the fullscreen button switches: the window in the game, a stand-in in tests.
struct DisplayMode {
    std::function<bool()> isFullscreen;
    std::function<void(bool)> setFullscreen;
};

DisplayMode displayModeOf(GL::GraphicsSystem& graphics);

// A pressed fullscreen button switches the mode; every fullscreen toggle then shows the
// mode the display is in, however it was switched (F11 too).
void updateFullscreenButtons(Core::EntityManager& entities, const DisplayMode& display);
// Every mute toggle shows the mute flag; a pressed mute button suspends or resumes the
// sound and inverts the flag, which its toggle shows from the next frame on.
void updateMuteButtons(Core::EntityManager& entities, bool& mute, SoundSystem& sound);
// Puts a changed toggle value on its check graphic, and a new toggle's first value whatever
// the scene data gave the graphic.
void updateToggleButtons(Core::EntityManager& entities);

// The three as phase-3 systems; each returns Continue.
Core::SystemStatus fullscreenButtonSystem(std::shared_ptr<Core::EntityManager> entities,
                                          std::shared_ptr<GL::GraphicsSystem> graphics);
Core::SystemStatus muteButtonSystem(std::shared_ptr<Core::EntityManager> entities, bool* mute,
                                    std::shared_ptr<SoundSystem> sound);
Core::SystemStatus toggleButtonSystem(std::shared_ptr<Core::EntityManager> entities);
