// The level's grade as a thermometer: a glass, a mercury column that climbs through the six
// grade bands (F, D, C, B, A, S) as the score grows, a glow behind the glass that pulses
// while a multiplier is in force, a row of flames (one per ten streak points) and, on the
// end screen, a second column that rises to the final level over five seconds. The bands
// are the grade rule's thresholds for the running level's best possible score, built anew
// whenever that score changes. Nothing is shown before a level has given one.
//
// Archetypes: "ThermometerEntity" (the glass), "MercuryEntity", "ThermoBackgroundEntity"
// (the glow, with Transform and Color), "FireShadowFill" (one flame), "MercuryEndEntity".
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/System.h"
#include "engine/core/Transform.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/data/ColorComponent.h"
#include "engine/services/text/TextComponent.h"
#include "game/GameRules.h"
#include "game/ScoreSystem.h"

class ThermometerDisplayUiSystem : public Core::System<TextComponent, Transform, ColorComponent> {
public:
    // The running level's best possible score (the wave manager's `maxScore`), 0 before a level.
    using MaxScoreSource = std::function<std::int32_t()>;

    ThermometerDisplayUiSystem(std::shared_ptr<Core::EntityManager> entities,
                               std::shared_ptr<ArchetypeManager> archetypes, std::shared_ptr<ScoreSystem> scores,
                               MaxScoreSource maxScore);

    // Phase 3 runs the update; every phase goes on.
    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "ThermometerDisplayUiSystem"; }

    void update();
    // The end screen's column: made anew, empty, rising over the next five seconds.
    void startEndAnimation();
    // Removes the end screen's column. Returns 0.
    int resetEndAnimation();

    bool setUp() const { return m_setUp; }
    const std::array<float, gradeCount>& thresholds() const { return m_thresholds; }
    std::int32_t currentGrade() const { return m_currentGrade; }
    std::optional<Core::EntityId> mercury() const { return idOf(m_mercury); }
    std::optional<Core::EntityId> glow() const { return idOf(m_glow); }
    std::optional<Core::EntityId> endColumn() const { return idOf(m_endColumn); }
    std::vector<Core::EntityId> flames() const;

private:
    using HandlePointer = std::shared_ptr<Core::EntityHandle>;

    static std::optional<Core::EntityId> idOf(const HandlePointer& handle);
    bool createThermometer();
    void updateGlow(float deltaTime);
    void updateBand();
    void updateMercury();
    void updateFlames();
    void updateEndColumn(float deltaTime);
    Transform* transformOf(const HandlePointer& handle);
    HandlePointer makeEntity(const char* archetype);

    std::shared_ptr<ArchetypeManager> m_archetypes;
    std::shared_ptr<ScoreSystem> m_scores;
    MaxScoreSource m_maxScore;

    HandlePointer m_glass;
    HandlePointer m_mercury;
    HandlePointer m_glow;
    std::array<float, gradeCount> m_thresholds{};
    // The best possible score the thresholds were built for.
    std::int32_t m_thresholdsFor = 0;
    bool m_setUp = false;
    std::int32_t m_currentGrade = 0;
    float m_pulseTime = 0.0f;
    glm::vec2 m_glowBaseScale{0.0f, 0.0f};
    std::vector<HandlePointer> m_flames;
    glm::vec2 m_flameOrigin{0.0f, 0.0f};
    float m_gradeBase = 0.0f;
    float m_gradeFraction = 0.0f;
    float m_endTargetScale = 0.0f;
    float m_endTargetOffset = 0.0f;
    HandlePointer m_endColumn;
    float m_endTime = 0.0f;
    bool m_endAnimating = false;
};
