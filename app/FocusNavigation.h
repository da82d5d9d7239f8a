// Menus worked with keys, gamepad and mouse. An entity that can hold the focus carries a
// Focusable: its scene data gives it a focus name, says whether it is a root (where the
// focus lands when it is first asked for) and names its neighbours. The shared FocusData
// turns focus names into numbers that last the whole run, so the focus survives scenes
// being unloaded and loaded again. Once a frame focusSystem moves the focus with the
// direction actions, gives it to the button under the cursor when the mouse moves, drops
// it when its entity goes or is covered by a higher hover layer, and clicks the focused
// button on "Ok"; the left mouse button is bound to "Ok", so that is also how the mouse
// clicks. focusedButtonModifierSystem then eases each focused button toward its focused
// look (position, scale, colours, a wobble) and back when the focus leaves.
//
// Each move of the focus writes "Focus on <name>" to the log.
//
// A button whose HoverComponent is disabled takes no focus and no click: the direction
// actions pass over it to the next one beyond it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/EntityManager.h"
#include "engine/core/System.h"
#include "engine/core/Types.h"

class ArchetypeManager;
class ControlsState;
class HoverSystem;

using FocusId = std::uint64_t;

struct FocusData {
    explicit FocusData(std::shared_ptr<Core::EntityManager> entityManager) : entities(std::move(entityManager)) {}

    std::shared_ptr<Core::EntityManager> entities;
    // Only grows: a name keeps its id for the whole run.
    std::unordered_map<std::string, FocusId> names;
    // Non-owning handles of the entity that last received each id; one whose entity was
    // destroyed has no entity id.
    std::unordered_map<FocusId, std::shared_ptr<Core::EntityHandle>> handles;
    std::optional<FocusId> focused;
    FocusId nextId = 0;
    // The cursor as the previous frame saw it.
    glm::vec2 lastCursor{0.0f, 0.0f};
    // The cursor moved in the previous frame. The hover flags are worked out before the
    // window's events are read, so the hover of a move is known one frame after it.
    bool cursorMovedLastFrame = false;
    // The button under the cursor in the previous frame.
    std::optional<FocusId> lastHovered;
};

struct Focusable {
    FocusId id = 0;
    bool root = false;
    std::optional<FocusId> up;
    std::optional<FocusId> right;
    std::optional<FocusId> left;
    std::optional<FocusId> down;
    // Rewritten by the focus system every frame.
    bool focused = false;
};

struct FocusableRead {
    FocusId id = 0;
    bool root = false;
    std::optional<std::string> up;
    std::optional<std::string> right;
    std::optional<std::string> left;
    std::optional<std::string> down;
};

struct FocusedButtonModifier {
    glm::vec4 unfocusedColor{1.0f, 1.0f, 1.0f, 0.5f};
    glm::vec4 focusedColor{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec4 unfocusedTextColor{0.0f, 0.0f, 0.0f, 1.0f};
    glm::vec4 focusedTextColor{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec2 scaleModifier{0.1f, 0.1f};
    glm::vec2 positionModifier{0.0f, -0.02f};
    // Seconds from no focus to full focus.
    float animTime = 0.1f;
    // Radians at full focus.
    float rotationStrength = 0.07f;
    // Radians per second.
    float rotationSpeed = 7.0f;

    // The animation's state, never read from data.
    float wobbleTime = 0.0f;
    // Seconds, 0 to animTime.
    float progress = 0.0f;
    glm::vec2 basePosition{0.0f, 0.0f};
    glm::vec2 baseScale{0.0f, 0.0f};
    float baseRotation = 0.0f;
    glm::vec2 baseTextSize{0.0f, 0.0f};
    std::int32_t wobbleSign = 1;
};

// "Name" (required), "Root", "Up", "Right", "Left", "Down". The name gets its focus id here,
// a new one the first time it is read.
FocusableRead readFocusable(const nlohmann::json& data, FocusData& focus);
// Stores a non-owning handle of the entity under the id and turns the neighbour names
// into ids. A neighbour name never read is an error naming it.
Focusable makeFocusable(const FocusableRead& read, FocusData& focus, Core::EntityId entity);

// The nine optional keys over the defaults; the state starts at its start values.
FocusedButtonModifier readFocusedButtonModifier(const nlohmann::json& data);

// "C: Focusable" with the focus data as its context, and its slot container.
void registerFocusableComponent(ArchetypeManager& archetypes, std::shared_ptr<FocusData> focus,
                                Core::EntityManager& entities);
// "C: FocusedButtonModifier" and its dense container.
void registerFocusedButtonModifierComponent(ArchetypeManager& archetypes, Core::EntityManager& entities);

// Phase-3 systems; both return Continue.
Core::SystemStatus focusSystem(FocusData* focus, ControlsState* controls, HoverSystem* hover);
Core::SystemStatus focusedButtonModifierSystem(std::shared_ptr<Core::EntityManager>& entities);
