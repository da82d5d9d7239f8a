/*
 * Drives the review board and the end screen between levels. run hands the interface clock's frame
 * time to slideReviewBoard, which eases the board's root transform toward the up or down marker
 * while sliding is set. LerpEndToggle flips boardRaised, sets sliding and loads the end screen; it
 * fires confetti only when about to raise the board with the end screen already loaded.
 * hideReviewBoard, leaveEndScreen, returnToStart and nextLevel nest: each calls the one before it
 * and adds its own unloads or loads.
 */
#include "app/ContinueSystem.h"

#include <cmath>
#include <optional>
#include <utility>

#include "app/MenuComponents.h"
#include "engine/core/ComponentContainer.h"
#include "engine/core/TimeChannels.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/services/physics/HoverComponent.h"
#include "engine/services/sound/SoundSystem.h"

namespace {

// The reference frame length that slideFactor is defined against: a frame exactly this long moves
// the board by exactly slideFactor of the remaining gap.
constexpr float slideStep = 1.0f / 60.0f;

// Looked up one by one each time the board is raised; every entry must resolve to an entity or
// requireEntity throws.
const char* const confettiEmitters[] = {
    "EndScreenScene.json=ConfettiEmitterLeft1",  "EndScreenScene.json=ConfettiEmitterLeft2",
    "EndScreenScene.json=ConfettiEmitterLeft3",  "EndScreenScene.json=ConfettiEmitterRight1",
    "EndScreenScene.json=ConfettiEmitterRight2", "EndScreenScene.json=ConfettiEmitterRight3",
};

// Resolves a scene-object reference to its entity id. It throws when the object is missing, holds
// an empty handle, or holds a handle with no id, so a broken scene reference fails at once instead
// of yielding a bogus id.
Core::EntityId requireEntity(ArchetypeManager& archetypes, const std::string& reference) {
    const auto* handle = archetypes.getSceneObject<std::shared_ptr<Core::EntityHandle>>(reference);
    if (handle == nullptr || !*handle || !(*handle)->m_id) {
        throw std::runtime_error("The scene object " + reference + " has no entity");
    }
    return *(*handle)->m_id;
}

}  // namespace

ContinueSystem::ContinueSystem(std::shared_ptr<Core::EntityManager> entities, EmitFromEmitter emitConfetti,
                               std::shared_ptr<SceneFlow> scenes, std::shared_ptr<SoundSystem> sound,
                               EndAnimation thermometer)
    : Core::System<Transform>(std::move(entities)),
      m_scenes(std::move(scenes)),
      m_emitConfetti(std::move(emitConfetti)),
      m_sound(std::move(sound)),
      m_thermometer(std::move(thermometer)) {}

Core::SystemStatus ContinueSystem::run(Core::Phase phase) {
    // Only the Update phase moves the board; the double frame time is narrowed to float for the
    // easing maths.
    if (phase == Core::Phases::Update) slideReviewBoard(static_cast<float>(getDeltaTime(interfaceChannel)));
    return Core::SystemStatus::Continue;
}

void ContinueSystem::slideReviewBoard(float seconds) {
    // Nothing to do when idle, or once the review scene is unloaded and its marker objects can no
    // longer be found.
    if (!sliding || !m_scenes->isLoaded(Scenes::reviewBoard)) return;
    ArchetypeManager& archetypes = m_scenes->archetypes();
    Core::ComponentContainer<Transform>& transforms = table<Transform>();
    // Taken by reference so the move below writes straight back into the transform container.
    Transform& board = transforms.getRef(requireEntity(archetypes, "reviewScene.json=ParentEverything"));
    const glm::vec2 target =
        transforms.getRef(requireEntity(archetypes, boardRaised ? "reviewScene.json=upPosition"
                                                                : "reviewScene.json=downPosition"))
            .m_pos;
    // Once the easing lands exactly on the target there is nothing to move; sliding stays set, so
    // a later toggle only has to change the target.
    if (board.m_pos == target) return;
    // The share a frame of a sixtieth of a second moves, compounded over the frame's time.
    const float share = 1.0f - std::pow(1.0f - slideFactor, std::fmax(seconds, 0.0f) / slideStep);
    // The clamp keeps the step between no move and landing exactly on the target, so a very long
    // frame cannot overshoot.
    board.m_pos += (target - board.m_pos) * std::fmin(std::fmax(share, 0.0f), 1.0f);
}

void ContinueSystem::LerpEndToggle() {
    // boardRaised is read before it is flipped below, so confetti fires only on the way up. The
    // emitters are only looked up when the end screen is already loaded.
    if (!boardRaised && m_scenes->isLoaded(Scenes::endScreen)) {
        for (const char* emitter : confettiEmitters) {
            const Core::EntityId entity = requireEntity(m_scenes->archetypes(), emitter);
            // The lookup still runs without a callback, so a missing emitter object throws either
            // way.
            if (m_emitConfetti) m_emitConfetti(entity);
        }
    }
    if (m_sound) m_sound->playSound("Fanfare", "");
    boardRaised = !boardRaised;
    sliding = true;
    m_scenes->load(Scenes::endScreen, false);
    Core::ComponentContainer<HoverComponent>& hovers = *entityManager()->getTable<HoverComponent>();
    entityManager()->getTable<ReviewBoardCloseButton>()->forEach([&](Core::EntityId entity, ReviewBoardCloseButton&) {
        // Flipped rather than set, so two toggles restore each close button's hover; buttons
        // without a HoverComponent are skipped.
        if (const std::optional<HoverComponent*> hover = hovers.get(entity)) (*hover)->Enabled = !(*hover)->Enabled;
        // Returning false lets forEach visit every close button.
        return false;
    });
    // Runs on every toggle, whether the board goes up or down.
    if (m_thermometer.start) m_thermometer.start();
}

void ContinueSystem::hideReviewBoard() {
    // Clearing both flags means the next LerpEndToggle raises the board again and fires the
    // confetti again.
    sliding = false;
    boardRaised = false;
    m_scenes->unload(Scenes::reviewBoard);
}

void ContinueSystem::leaveEndScreen() {
    hideReviewBoard();
    if (m_thermometer.reset) m_thermometer.reset();
    m_scenes->unload(Scenes::endScreen);
}

void ContinueSystem::returnToStart() {
    // Reset before leaving, so a later nextLevel starts again from level 1; leaveEndScreen itself
    // leaves level untouched.
    level = 1;
    leaveEndScreen();
    m_scenes->load(Scenes::startScreen, true);
}

void ContinueSystem::nextLevel() {
    // The case is the level last started. Levels 1 and 2 load the next level's background scene
    // before its level scene; level 3 wraps to the start screen and sets level back to 1. Any
    // other value loads nothing but still leaves the end screen below.
    switch (level) {
        case 1:
            level = 2;
            m_scenes->load(Scenes::levelTwoBackground, true);
            m_scenes->load(Scenes::levelTwo, true);
            break;
        case 2:
            level = 3;
            m_scenes->load(Scenes::levelThreeBackground, true);
            m_scenes->load(Scenes::levelThree, true);
            break;
        case 3:
            level = 1;
            m_scenes->load(Scenes::startScreen, true);
            break;
        default:
            break;
    }
    // Runs after the loads in every case, the unknown-level case included.
    leaveEndScreen();
}
