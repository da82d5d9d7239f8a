/*
 * Runs the scoring on each Update phase. In order, it ages every customer's mood, writes the
 * multiplier text, emits streak flames while the multiplier is not 1, and reads a debug key.
 * orderCompleted turns a finished order into streak points and score. setMood swaps the texture on
 * the customer's MoodIndicator child, making that child from its archetype if it is missing.
 * score, streak, multiplier, fireTimer and moodInterval are shared across these calls, and
 * resetLevel sets them back for a new level.
 */
#include "game/ScoreSystem.h"

#include <stdexcept>
#include <utility>

#include "engine/core/TimeChannels.h"
#include "engine/services/gl/Material.h"
#include "engine/services/gl/Texture.h"
#include "engine/services/input/InputState.h"
#include "game/GameRandom.h"
#include "game/GameRules.h"
#include "game/RequiredComponent.h"

namespace {

constexpr int keyL = 76;  // GLFW_KEY_L: ten streak points, for trying the multipliers out

// The streak flames start anywhere along the bottom edge of the screen.
constexpr double flameRowLeft = -2.67;
// The width is twice the left offset, so the row runs from -2.67 to 2.67.
constexpr double flameRowWidth = 5.34;
constexpr float flameRowY = -1.5f;

// Sizes outside 1 to 3 give no points: for example, a four-item order adds nothing to the streak.
std::int32_t streakPointsFor(std::int32_t orderSize) {
    switch (orderSize) {
    case 1:
        return 1;
    case 2:
        return 3;
    case 3:
        return 5;
    default:
        return 0;
    }
}

}  // namespace

// The multiplier is truncated to one decimal, not rounded: 1.25 gives 12.5 tenths, then 12, then
// "x1.2".
std::string multiplierText(float multiplier) {
    // Taken in single precision: 1.3f x 10 rounds to exactly 13.
    const float tenths = multiplier * 10.0f;
    const auto whole = static_cast<std::int32_t>(tenths);
    return "x" + std::to_string(whole / 10) + "." + std::to_string(whole % 10);
}

// An unknown mood gives an empty name, which setMood reads as "keep the current texture".
std::string moodFaceTexture(std::int32_t mood) {
    switch (mood) {
    case 0:
        return "Assets/happyFace.png";
    case 1:
        return "Assets/neutralFace.png";
    case 2:
        return "Assets/upsetFace.png";
    default:
        return std::string();
    }
}

ScoreSystem::ScoreSystem(std::shared_ptr<Core::EntityManager> entities, std::shared_ptr<ArchetypeManager> archetypes,
                         EffectAtPosition emitAtPosition)
    : Core::System<ScoreComponent, GL::GraphicsComponent, ParentComponent, ChildComponent, MoodIndicator,
                   TextComponent, ScoreMarker>(std::move(entities)),
      m_archetypes(std::move(archetypes)),
      m_emitAtPosition(std::move(emitAtPosition)) {}

Core::SystemStatus ScoreSystem::run(Core::Phase phase) {
    if (phase == Core::Phases::Update) scoreSystemUpdate();
    return Core::SystemStatus::Continue;
}

void ScoreSystem::scoreSystemUpdate() {
    const auto deltaTime = static_cast<float>(getDeltaTime(0));
    ageMoods(deltaTime);
    writeMultiplierTexts();
    sendStreakFlames(deltaTime);
    readDebugKey();
}

void ScoreSystem::ageMoods(float deltaTime) {
    auto& scores = table<ScoreComponent>();
    // Every alive entity is visited; only those with a ScoreComponent count as customers.
    for (const Core::EntityId customer : Core::EntityManager::AliveIterator(m_entityManager)) {
        if (!scores.has(customer)) continue;
        scores.getRef(customer).scoreTimer += deltaTime;
        // The happy face is set again on every update: a face made elsewhere starts happy.
        if (scores.getRef(customer).scoreDecrement == 0) setMood(customer, 0);
        // Looked up again: making a face may have moved the container's storage.
        ScoreComponent& mood = scores.getRef(customer);
        // Each full interval moves the mood one step, from happy to neutral to upset. The timer
        // still resets when the mood is already upset, so the mood stays there.
        if (mood.scoreTimer < moodInterval) continue;
        mood.scoreTimer = 0.0f;
        if (mood.scoreDecrement < 2) {
            ++mood.scoreDecrement;
            setMood(customer, mood.scoreDecrement);
        }
    }
}

void ScoreSystem::writeMultiplierTexts() {
    const std::string text = multiplierText(multiplier);
    auto& texts = table<TextComponent>();
    table<ScoreMarker>().forEach([&](Core::EntityId marker, ScoreMarker&) {
        // A ScoreMarker without a Text component is a runtime_error that names it.
        TextComponent& shown = requireComponent(texts, marker, "Text", "A multiplier text (ScoreMarker)");
        shown.m_text = text;
        shown.m_dirty = true;
        return false;
    });
}

void ScoreSystem::sendStreakFlames(float deltaTime) {
    // This is an exact comparison; resetLevel sets multiplier to exactly 1.0f.
    if (multiplier == 1.0f) {
        fireTimer = 0.0f;
        return;
    }
    fireTimer += deltaTime;
    // A flame is due once the timer passes the period 1 / rate: at a rate of 4, that is just over
    // 0.25 s. Any time beyond the period is lost when the timer resets.
    if (fireTimer <= 1.0f / flameRateFor(streak)) return;
    const double along = GameRandom::unit();
    fireTimer = 0.0f;
    // Without an emitter, no flame is shown, but the timer has still been reset.
    if (m_emitAtPosition) {
        m_emitAtPosition(streakFlameEffect, glm::vec2(static_cast<float>(along * flameRowWidth + flameRowLeft), flameRowY));
    }
}

void ScoreSystem::readDebugKey() {
    // The key counts only on the frame it goes down, and only while inputs are enabled.
    if (!inputsEnabled || keysDown[keyL] == 0 || keysDownLastFrame[keyL] != 0) return;
    streak += 10;
    multiplier = multiplierFor(streak);
}

// A customer without a ScoreComponent is ignored. The multiplier is updated before scoring, so the
// order's own streak points count toward it. For example, a neutral customer's order of two at
// x1.5 adds 3 streak points and (3 - 1) x 1.5 = 3 points.
void ScoreSystem::orderCompleted(Core::EntityId customer) {
    const std::optional<ScoreComponent*> found = table<ScoreComponent>().get(customer);
    if (!found) return;
    streak += streakPointsFor((*found)->orderSize);
    multiplier = multiplierFor(streak);
    score += static_cast<float>(3 - (*found)->scoreDecrement) * multiplier;
}

Core::EntityId ScoreSystem::moodIndicatorOf(Core::EntityId customer) {
    auto& children = table<ChildComponent>();
    // A customer without a ChildComponent gets an empty one, so the face can be attached to it.
    if (!children.has(customer)) children.insert(customer, ChildComponent{});
    for (const std::shared_ptr<Core::EntityHandle>& child : children.getRef(customer).m_entities) {
        if (child && child->m_id && table<MoodIndicator>().has(*child->m_id)) return *child->m_id;
    }
    // A face is made only when no child carries a MoodIndicator.
    const std::shared_ptr<Core::EntityHandle> face = m_archetypes->getArchetypeAs<std::shared_ptr<Core::EntityHandle>>(
        moodIndicatorArchetype);
    if (!face || !face->m_id) {
        throw std::runtime_error(std::string("\"") + moodIndicatorArchetype + "\" made no entity");
    }
    addChildEntity(*m_entityManager, customer, *face->m_id);
    // The customer's child list owns the face now.
    face->m_owning = false;
    return *face->m_id;
}

void ScoreSystem::setMood(Core::EntityId customer, std::int32_t mood) {
    const Core::EntityId indicator = moodIndicatorOf(customer);
    GL::GraphicsComponent& face = requireComponent(table<GL::GraphicsComponent>(), indicator, "Graphics",
                                                   std::string("The mood face \"") + moodIndicatorArchetype + "\"");
    // The new key is derived from the current material, so a face without one cannot be changed.
    if (face.m_material.empty()) {
        throw std::runtime_error(std::string("The mood face \"") + moodIndicatorArchetype + "\" has no material");
    }
    GL::MaterialKey key = face.m_material.getKey();
    const std::string texture = moodFaceTexture(mood);
    // With an empty texture name the key is unchanged, and the material is acquired again with its
    // old key.
    if (!texture.empty()) {
        GL::TextureRead faceTexture;
        faceTexture.m_filename = texture;
        faceTexture.m_wrapS = GL::glRepeat;
        faceTexture.m_wrapT = GL::glRepeat;
        faceTexture.m_minFilter = GL::glLinearMipmapLinear;
        faceTexture.m_magFilter = GL::glLinearMipmapLinear;
        key.m_texture = GL::TextureKey(faceTexture);
    }
    GL::acquireMaterial(face.m_material, key);
}

// Only the system's own state is reset; customers' mood timers are left untouched.
void ScoreSystem::resetLevel() {
    moodInterval = startMoodInterval;
    score = 0.0f;
    streak = 0;
    multiplier = 1.0f;
    fireTimer = 0.0f;
}
