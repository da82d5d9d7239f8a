/*
 * Draws the grade thermometer in the update phase. Once a level supplies a max score, it builds
 * the glass, the mercury and the glow from archetypes. From then on, each frame it pulses the glow
 * with the shared ScoreSystem's multiplier, finds the grade band the score is in, and raises the
 * mercury within that band. It also keeps one flame per ten streak points and, after
 * startEndAnimation, grows the end screen's column. The thresholds are recomputed only when the
 * max score changes.
 */
#include "game/ThermometerDisplayUiSystem.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/core/Logger.h"
#include "engine/core/TimeChannels.h"

namespace {

constexpr const char* glassArchetype = "ThermometerEntity";
constexpr const char* mercuryArchetype = "MercuryEntity";
constexpr const char* glowArchetype = "ThermoBackgroundEntity";
constexpr const char* flameArchetype = "FireShadowFill";
constexpr const char* endColumnArchetype = "MercuryEndEntity";

// Each band is a third of the mercury's height unit; the empty column stands at -0.26.
constexpr float bandHeight = 0.33f;
// Five bands of bandHeight; over this scale height the mercury's y position moves by columnTravel.
constexpr float fullColumn = 1.65f;
constexpr float columnTravel = 0.20499998f;
constexpr float columnBottom = -0.26f;
// The end screen's column.
constexpr float endBandHeight = 0.62f;
constexpr float endBottom = -0.68f;
// The end column reaches its target height after this many seconds of rising.
constexpr float endRiseSeconds = 5.0f;
// Used both as the horizontal gap between flames and as the lift of every second flame.
constexpr float flameSpacing = 0.1f;

}  // namespace

// An empty MaxScoreSource counts as a max score of 0 in update.
ThermometerDisplayUiSystem::ThermometerDisplayUiSystem(std::shared_ptr<Core::EntityManager> entities,
                                                       std::shared_ptr<ArchetypeManager> archetypes,
                                                       std::shared_ptr<ScoreSystem> scores, MaxScoreSource maxScore)
    : Core::System<TextComponent, Transform, ColorComponent>(std::move(entities)),
      m_archetypes(std::move(archetypes)),
      m_scores(std::move(scores)),
      m_maxScore(std::move(maxScore)) {}

// Only the Update phase does any work, and every phase lets the frame go on.
Core::SystemStatus ThermometerDisplayUiSystem::run(Core::Phase phase) {
    if (phase == Core::Phases::Update) update();
    return Core::SystemStatus::Continue;
}

// A null handle, or a handle without an id, gives nullopt.
std::optional<Core::EntityId> ThermometerDisplayUiSystem::idOf(const HandlePointer& handle) {
    return handle ? handle->m_id : std::nullopt;
}

// Flames whose handle is null or has no id are skipped.
std::vector<Core::EntityId> ThermometerDisplayUiSystem::flames() const {
    std::vector<Core::EntityId> ids;
    for (const HandlePointer& flame : m_flames) {
        if (const std::optional<Core::EntityId> id = idOf(flame)) ids.push_back(*id);
    }
    return ids;
}

ThermometerDisplayUiSystem::HandlePointer ThermometerDisplayUiSystem::makeEntity(const char* archetype) {
    return m_archetypes->getArchetypeAs<HandlePointer>(archetype);
}

// Null when the handle is null, has no id, or its entity has no Transform.
Transform* ThermometerDisplayUiSystem::transformOf(const HandlePointer& handle) {
    const std::optional<Core::EntityId> id = idOf(handle);
    if (!id) return nullptr;
    const std::optional<Transform*> transform = table<Transform>().get(*id);
    return transform ? *transform : nullptr;
}

// On false, update leaves m_setUp unset and calls this again on the next frame. The glow's base
// scale is saved here so that each pulse adds to it rather than compounding.
bool ThermometerDisplayUiSystem::createThermometer() {
    m_glass = makeEntity(glassArchetype);
    m_mercury = makeEntity(mercuryArchetype);
    m_glow = makeEntity(glowArchetype);
    Transform* mercury = transformOf(m_mercury);
    Transform* glow = transformOf(m_glow);
    if (mercury == nullptr || glow == nullptr) return false;
    mercury->m_scale.y = 0.0f;
    mercury->m_pos.y = columnBottom;
    m_glowBaseScale = glow->m_scale;
    return true;
}

void ThermometerDisplayUiSystem::update() {
    const std::int32_t maxScore = m_maxScore ? m_maxScore() : 0;
    // Before the first level there is no scale to show a score against.
    if (maxScore == 0 && !m_setUp) return;
    if (!m_setUp) {
        if (!createThermometer()) return;
        m_setUp = true;
    }
    // A max score of 0 keeps the previous thresholds.
    if (maxScore != 0 && maxScore != m_thresholdsFor) {
        m_thresholds = gradeThresholds(static_cast<float>(maxScore));
        m_thresholdsFor = maxScore;
    }

    const auto deltaTime = static_cast<float>(getDeltaTime(0));
    updateGlow(deltaTime);
    // The band first, so the mercury never shows a fraction outside its band.
    updateBand();
    updateMercury();
    updateFlames();
    updateEndColumn(deltaTime);
}

void ThermometerDisplayUiSystem::updateGlow(float deltaTime) {
    const std::optional<Core::EntityId> glow = idOf(m_glow);
    Transform* transform = transformOf(m_glow);
    if (!glow || transform == nullptr) return;
    const std::optional<ColorComponent*> color = table<ColorComponent>().get(*glow);
    if (!color) return;
    m_pulseTime += deltaTime;
    const float multiplier = m_scores->multiplier;
    // Exactly 1 gives no glow; otherwise the pulse swings between 0 and 1, and it swings faster as
    // the multiplier grows. For example, at 1.5 the sine is sin(6t), with a period of about 1.05
    // s.
    const float pulse = multiplier == 1.0f ? 0.0f : (std::sin(4.0f * multiplier * m_pulseTime) + 1.0f) * 0.5f;
    (*color)->a = 0.9f * pulse;
    transform->m_scale = m_glowBaseScale + glm::vec2(1.1f * pulse, 0.3f * pulse);
}

void ThermometerDisplayUiSystem::updateBand() {
    // With no band for the score, the previous grade stays, and the grade letter is logged only
    // when the band changes.
    const std::optional<int> band = gradeIndexFor(m_scores->score, m_thresholds);
    if (!band || *band == m_currentGrade) return;
    m_currentGrade = *band;
    logMessage.log("Reached ", gradeLetters[static_cast<std::size_t>(*band)]);
}

void ThermometerDisplayUiSystem::updateMercury() {
    Transform* mercury = transformOf(m_mercury);
    if (mercury == nullptr) return;
    const std::int32_t band = m_currentGrade;
    float fraction = 0.0f;
    // In the top band the fraction stays 0, so the mercury sits at that band's base. Example: band
    // 1, thresholds 100 and 200, score 150 give fraction 0.5 and scale 0.495. The y position is
    // then 0.495 / 1.65 x 0.205 - 0.26 ≈ -0.1985.
    if (band < gradeCount - 1) {
        const float low = m_thresholds[static_cast<std::size_t>(band)];
        const float high = m_thresholds[static_cast<std::size_t>(band) + 1];
        // A score below the lowest band (a negative one) shows an empty column.
        fraction = std::clamp((m_scores->score - low) / (high - low), 0.0f, 1.0f);
    }
    m_gradeBase = static_cast<float>(band) * bandHeight;
    m_gradeFraction = fraction * bandHeight;
    mercury->m_scale.y = m_gradeBase + m_gradeFraction;
    mercury->m_pos.y = (m_gradeFraction + m_gradeBase) / fullColumn * columnTravel + columnBottom;
    // The end column's target follows the same band and fraction on its own scale; band 1 at
    // fraction 0.5 gives 0.93.
    m_endTargetScale = fraction * endBandHeight + static_cast<float>(band) * endBandHeight;
    m_endTargetOffset = m_endTargetScale / 3.15f * 0.4f;
}

void ThermometerDisplayUiSystem::updateFlames() {
    // Integer division: a streak of 25 wants 2 flames.
    const auto wanted = static_cast<std::size_t>(std::max(0, m_scores->streak / 10));
    if (wanted == m_flames.size()) return;
    // While no origin is known, an extra flame is made only to read the archetype's position. The
    // row is then rebuilt from scratch with new handles whenever the flame count changes.
    if (m_flameOrigin == glm::vec2(0.0f, 0.0f)) {
        // The first flame the archetype makes shows where the row begins.
        m_flames.push_back(makeEntity(flameArchetype));
        if (const Transform* first = transformOf(m_flames.back())) m_flameOrigin = first->m_pos;
    }
    m_flames.clear();
    for (std::size_t index = 0; index < wanted; ++index) {
        m_flames.push_back(makeEntity(flameArchetype));
        Transform* flame = transformOf(m_flames.back());
        if (flame == nullptr) continue;
        // If the origin is still (0, 0), this flame's position becomes the origin and the flame
        // stays where the archetype put it.
        if (m_flameOrigin == glm::vec2(0.0f, 0.0f)) {
            m_flameOrigin = flame->m_pos;
            continue;
        }
        // Every second flame a little higher, so the row flickers unevenly.
        const float lift = index % 2 == 1 ? flameSpacing : 0.0f;
        // Example: index 3 sits 0.3 right of the origin and 0.1 above it.
        flame->m_pos = glm::vec2(m_flameOrigin.x + flameSpacing * static_cast<float>(index), m_flameOrigin.y + lift);
    }
}

void ThermometerDisplayUiSystem::updateEndColumn(float deltaTime) {
    Transform* column = transformOf(m_endColumn);
    // Nothing happens until startEndAnimation has set the flag.
    if (!m_endAnimating || column == nullptr) return;
    m_endTime += deltaTime;
    const float rise = m_endTime / endRiseSeconds;
    // After five seconds the column keeps the size from its last frame.
    if (rise > 1.0f) return;
    column->m_scale.y = rise * m_endTargetScale;
    column->m_pos.y = rise * m_endTargetOffset + endBottom;
}

// Without a Transform on the new column the flag is left unchanged, so an end column that was
// already rising goes on from 0 s.
void ThermometerDisplayUiSystem::startEndAnimation() {
    m_endColumn = makeEntity(endColumnArchetype);
    // Each end screen's column rises from the bottom, also after an earlier one has risen.
    m_endTime = 0.0f;
    Transform* column = transformOf(m_endColumn);
    if (column == nullptr) return;
    column->m_scale.y = 0.0f;
    column->m_pos.y = endBottom;
    m_endAnimating = true;
}

// Always returns 0.
int ThermometerDisplayUiSystem::resetEndAnimation() {
    m_endColumn.reset();
    m_endTargetScale = 0.0f;
    m_endTargetOffset = 0.0f;
    m_endTime = 0.0f;
    m_endAnimating = false;
    return 0;
}
