// The end of a level and what follows. The end-screen action unloads the level and shows
// the review board ("reviewScene.json") and the end screen ("EndScreenScene.json").
// "CloseReviews" (LerpEndToggle) fires the confetti and the fanfare the first time, slides
// the board out of the way (a second press sends it back), switches the board's close
// buttons and starts the thermometer's end animation. "NextLevel" goes on from the level
// last started: 1 to 2, 2 to 3, 3 to the start screen; "LoadStart" goes to the start
// screen. The board slides on the interface clock, the same distance whatever the frame rate.
#pragma once

#include <functional>
#include <memory>

#include "app/SceneFlow.h"
#include "engine/core/System.h"
#include "engine/core/Transform.h"

class SoundSystem;

class ContinueSystem : public Core::System<Transform> {
public:
    // The confetti: the particle system's emitFromEmitter.
    using EmitFromEmitter = std::function<void(Core::EntityId)>;
    // The thermometer's end column.
    struct EndAnimation {
        std::function<void()> start;
        std::function<void()> reset;
    };

    // Share of the remaining distance the board moves in each sixtieth of a second.
    static constexpr float slideFactor = 0.025f;

    ContinueSystem(std::shared_ptr<Core::EntityManager> entities, EmitFromEmitter emitConfetti,
                   std::shared_ptr<SceneFlow> scenes, std::shared_ptr<SoundSystem> sound, EndAnimation thermometer);

    // Phase 3 slides the board; always Continue.
    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "Continue System"; }

    // A level started, by whichever action: "NextLevel" goes on from it.
    void levelStarted(int number) { level = number; }

    void LerpEndToggle();
    void nextLevel();
    void returnToStart();
    // Stops the board, sets its target back down and unloads it.
    void hideReviewBoard();
    // The review board and the end screen go, the thermometer's end column too.
    void leaveEndScreen();
    void slideReviewBoard(float seconds);

    // The level last started: 1, 2 or 3.
    int level = 1;
    bool boardRaised = false;
    bool sliding = false;

private:
    std::shared_ptr<SceneFlow> m_scenes;
    EmitFromEmitter m_emitConfetti;
    std::shared_ptr<SoundSystem> m_sound;
    EndAnimation m_thermometer;
};
