// The level's score, the delivery streak and the multiplier the streak earns. Every frame it
// ages the waiting customers' moods (happy, neutral, upset: one step each `moodInterval`
// seconds of game time) and shows each mood as a face above the customer, writes the
// multiplier into every multiplier text ("x1.3"), and sends streak flames along the bottom
// of the screen while a multiplier is in force. The customer system reports completed
// orders; the wave manager, the player controller, the thermometer and the debug keys read
// and change `score`, `streak` and `multiplier` directly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/core/System.h"
#include "engine/core/Transform.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/data/ChildComponent.h"
#include "engine/services/gl/GraphicsComponent.h"
#include "engine/services/text/TextComponent.h"
#include "game/ScoreComponent.h"

class ScoreSystem : public Core::System<ScoreComponent, GL::GraphicsComponent, ParentComponent, ChildComponent,
                                        MoodIndicator, TextComponent, ScoreMarker> {
public:
    // Emits a named particle effect at a world position (the particle system's job).
    using EffectAtPosition = std::function<void(const std::string& effect, glm::vec2 position)>;

    static constexpr const char* moodIndicatorArchetype = "MoodIndicatorEntity";
    static constexpr const char* streakFlameEffect = "ScoreStreakFireEffectOrange";
    static constexpr float startMoodInterval = 7.0f;

    ScoreSystem(std::shared_ptr<Core::EntityManager> entities, std::shared_ptr<ArchetypeManager> archetypes,
                EffectAtPosition emitAtPosition);

    // Phase 3 runs the frame's update; every phase goes on.
    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "Score System"; }

    void scoreSystemUpdate();

    // A customer's order is complete: the streak grows by the order's size (1 item 1 point,
    // 2 items 3, 3 items 5, other sizes none) and the order scores (3 - mood) x multiplier.
    // A customer without a ScoreComponent scores nothing.
    void orderCompleted(Core::EntityId customer);

    // Shows the face of a mood (0 happy, 1 neutral, 2 upset) on the customer's mood child,
    // which is made from "MoodIndicatorEntity" when the customer has none. Any other mood
    // keeps the face's material as it is.
    void setMood(Core::EntityId customer, std::int32_t mood);

    // A new level (or the way back to the main menu) starts from nothing.
    void resetLevel();

    float moodInterval = startMoodInterval;
    float score = 0.0f;
    // Never below 0.
    std::int32_t streak = 0;
    // Always the multiplier rule's value for `streak` after any change.
    float multiplier = 1.0f;
    // Seconds since the last streak flame.
    float fireTimer = 0.0f;

private:
    void ageMoods(float deltaTime);
    void writeMultiplierTexts();
    void sendStreakFlames(float deltaTime);
    void readDebugKey();
    Core::EntityId moodIndicatorOf(Core::EntityId customer);

    std::shared_ptr<ArchetypeManager> m_archetypes;
    EffectAtPosition m_emitAtPosition;
};

// The text a multiplier text shows: "x", the whole part, "." and the tenths digit ("x1.3").
std::string multiplierText(float multiplier);

// The face texture of a mood: "Assets/happyFace.png", "Assets/neutralFace.png",
// "Assets/upsetFace.png"; empty for any other mood.
std::string moodFaceTexture(std::int32_t mood);
