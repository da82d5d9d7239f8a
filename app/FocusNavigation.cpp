/*
 * Keyboard and cursor focus for menu buttons. A Focusable record is read in two steps:
 * readFocusable gives each name a numeric id, and makeFocusable resolves neighbour names to ids
 * and stores a non-owning handle, so every neighbour must have been read before an entity is made.
 * Each frame, focusSystem settles the focused id from lost focus, direction presses, cursor moves
 * and hover, writes each Focusable's flag, and turns Ok into a click on the button focused as the
 * frame began. focusedButtonModifierSystem then eases each focused button's look in and each
 * unfocused one's back out.
 */
#include "app/FocusNavigation.h"

#include <cmath>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/ComponentContainer.h"
#include "engine/core/JsonHelpers.h"
#include "engine/core/Logger.h"
#include "engine/core/TimeChannels.h"
#include "engine/core/Transform.h"
#include "engine/data/ArchetypeInfo.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/data/ColorComponent.h"
#include "engine/services/input/Button.h"
#include "engine/services/input/ControlsState.h"
#include "engine/services/input/InputState.h"
#include "engine/services/physics/HoverComponent.h"
#include "engine/services/physics/HoverSystem.h"
#include "engine/services/text/TextComponent.h"
#include "game/GameRandom.h"

namespace {

// A missing key means no neighbour; a key that is present must hold a string, or get throws.
std::optional<std::string> optionalName(const nlohmann::json& data, const char* key) {
    if (!data.contains(key)) return std::nullopt;
    return data.at(key).get<std::string>();
}

// Names are resolved when the entity is made, so a neighbour only needs to have been read earlier.
// An unknown name throws rather than leaving a dead link.
std::optional<FocusId> neighbourId(const std::optional<std::string>& name, const FocusData& focus) {
    if (!name) return std::nullopt;
    const auto found = focus.names.find(*name);
    if (found == focus.names.end()) throw std::runtime_error("Focusable neighbour \"" + *name + "\" was never named");
    return found->second;
}

enum class Direction { Up, Right, Left, Down };

const std::optional<FocusId>& neighbourOf(const Focusable& focusable, Direction direction) {
    switch (direction) {
        case Direction::Up: return focusable.up;
        case Direction::Right: return focusable.right;
        case Direction::Left: return focusable.left;
        case Direction::Down: return focusable.down;
    }
    // Not reached for the four enumerators; it keeps every path returning a reference.
    return focusable.up;
}

// What one frame's focus update reads, found once.
class FocusFrame {
public:
    // The two tables are dereferenced without a check, so the Focusable and HoverComponent tables
    // must exist before a frame is built.
    FocusFrame(FocusData& focus, HoverSystem& hover)
        : m_focus(focus),
          m_focusables(*focus.entities->getTable<Focusable>()),
          m_hovers(*focus.entities->getTable<HoverComponent>()),
          m_topLayer(hover.m_topLayer) {}

    // The entity that carries the id now, if any.
    std::optional<Core::EntityId> entityOf(FocusId id) const {
        const auto found = m_focus.handles.find(id);
        // No handle, or an empty one, gives nothing; otherwise the handle's own optional id is
        // returned as it stands.
        if (found == m_focus.handles.end() || !found->second) return std::nullopt;
        return found->second->m_id;
    }

    // On the top hover layer and not disabled. An entity without a HoverComponent counts
    // as having no layer.
    bool canHoldFocus(Core::EntityId entity) const {
        const std::optional<HoverComponent*> hover = m_hovers.get(entity);
        // Example: with top layer 2, a button on layer 1 fails. With no top layer at all, only
        // entities without a HoverComponent or with an unset Layer pass.
        const std::optional<std::int32_t> layer = hover ? (*hover)->Layer : std::nullopt;
        if (layer != m_topLayer) return false;
        // An entity without a HoverComponent passes once its layer matches; one that has a
        // HoverComponent must also be enabled.
        return !hover || (*hover)->Enabled;
    }

    std::optional<FocusId> firstRoot() const {
        std::optional<FocusId> root;
        m_focusables.forEach([&](Core::EntityId entity, Focusable& focusable) {
            // Returning true ends the walk at the first root, in container order, that can hold
            // the focus.
            if (focusable.root && canHoldFocus(entity)) root = focusable.id;
            return root.has_value();
        });
        return root;
    }

    // The neighbour in that direction; one that cannot hold the focus is passed over to
    // the next one beyond it. None when the row ends first.
    std::optional<FocusId> neighbour(const Focusable& from, Direction direction) const {
        std::optional<FocusId> next = neighbourOf(from, direction);
        // Each step visits another id; more steps than ids means a loop of passed-over ones.
        for (std::size_t steps = 0; next && steps <= m_focus.handles.size(); ++steps) {
            const std::optional<Core::EntityId> entity = entityOf(*next);
            // A neighbour id without a live entity ends the row.
            if (!entity) return std::nullopt;
            if (canHoldFocus(*entity)) return next;
            const std::optional<Focusable*> beyond = m_focusables.get(*entity);
            // A passed-over entity without a Focusable has no onward link.
            if (!beyond) return std::nullopt;
            next = neighbourOf(**beyond, direction);
        }
        return std::nullopt;
    }

    // The last hovered focusable in container order.
    std::optional<FocusId> hovered() const {
        std::optional<FocusId> found;
        m_focusables.forEach([&](Core::EntityId entity, Focusable& focusable) {
            const std::optional<HoverComponent*> hover = m_hovers.get(entity);
            // Disabled entities are ignored. Returning false visits every focusable, so the last
            // match wins.
            if (hover && (*hover)->hovered && (*hover)->Enabled) found = focusable.id;
            return false;
        });
        return found;
    }

    Core::ComponentContainer<Focusable>& focusables() const { return m_focusables; }

private:
    FocusData& m_focus;
    Core::ComponentContainer<Focusable>& m_focusables;
    Core::ComponentContainer<HoverComponent>& m_hovers;
    // Copied, so the whole frame sees the top layer as it was when the frame was built.
    std::optional<std::int32_t> m_topLayer;
};

// Reverse lookup for the log; an id with no name falls back to its number.
std::string focusName(const FocusData& focus, FocusId id) {
    for (const auto& [name, each] : focus.names) {
        if (each == id) return name;
    }
    return std::to_string(id);
}

bool pressed(const ControlsState& controls, ControlAction action) {
    return controls.state(action) == ActionState::PressedThisFrame;
}

// Whether the entity has a button, which then took the click.
bool clickFocused(FocusData& focus, Core::EntityId entity) {
    // Without a Button the Ok press is left for the gameplay to use.
    const std::optional<Button*> button = focus.entities->getTable<Button>()->get(entity);
    if (!button) return false;
    // Set first and the action copied: the action may unload the button's own scene.
    (*button)->pressed = true;
    const std::optional<ActionFunction> onClick = (*button)->onClick;
    if (onClick && *onClick) (*onClick)(entity);
    return true;
}

void animate(Core::EntityManager& entities, Core::EntityId entity, FocusedButtonModifier& modifier,
             bool focused) {
    // Uses the interface clock, like the board slide, so the easing follows frame time.
    const float deltaTime = static_cast<float>(getDeltaTime(interfaceChannel));
    Transform& transform = entities.getTable<Transform>()->getRef(entity);
    const std::optional<TextComponent*> text = entities.getTable<TextComponent>()->get(entity);
    // progress 0 means at rest: the transform as it stands is the base look.
    if (modifier.progress == 0.0f) {
        if (!focused) {
            modifier.wobbleTime = 0.0f;
            return;
        }
        // The base is captured only when the animation starts from rest, so later frames offset
        // from it instead of compounding.
        modifier.basePosition = transform.m_pos;
        modifier.baseScale = transform.m_scale;
        modifier.baseRotation = transform.m_rotation;
        if (text) modifier.baseTextSize = (*text)->m_size;
        // Each focus from rest picks the wobble direction at random, with even odds.
        modifier.wobbleSign = GameRandom::unit() < 0.5 ? -1 : 1;
        modifier.progress += deltaTime;
    } else {
        // Losing the focus partway reverses from wherever progress stands.
        modifier.progress += focused ? deltaTime : -deltaTime;
    }
    modifier.wobbleTime += deltaTime;
    // Example: with animTime 0.2, progress 0.19 plus a 0.05 frame clamps to 0.2, giving h = 1.
    modifier.progress = std::fmin(std::fmax(modifier.progress, 0.0f), modifier.animTime);
    // Falling by frame steps rarely lands on 0 exactly; what is left of it is rounding, and the
    // look must come back exactly and the animation end.
    if (!focused && modifier.progress <= modifier.animTime * 1e-4f) modifier.progress = 0.0f;
    // A zero or negative animTime jumps straight to either end.
    const float h = modifier.animTime > 0.0f ? modifier.progress / modifier.animTime : (focused ? 1.0f : 0.0f);

    // Linear in h: at h 0.5 the button sits halfway between its base and base plus
    // positionModifier.
    transform.m_pos = modifier.basePosition + h * modifier.positionModifier;
    transform.m_scale = modifier.baseScale + h * modifier.scaleModifier;
    // At h 0 this is exactly the unfocused colour, replacing whatever colour the entity had
    // before.
    entities.getTable<ColorComponent>()->set(
        entity, ColorComponent((1.0f - h) * modifier.unfocusedColor + h * modifier.focusedColor));
    // The text grows by half of scaleModifier and is marked dirty on every frame the animation
    // runs.
    if (text) {
        (*text)->m_color = (1.0f - h) * modifier.unfocusedTextColor + h * modifier.focusedTextColor;
        (*text)->m_size = modifier.baseTextSize + 0.5f * h * modifier.scaleModifier;
        (*text)->m_dirty = true;
    }
    // The wobble amplitude scales with h, so at rest the rotation returns exactly to its base.
    transform.m_rotation = std::sin(modifier.rotationSpeed * modifier.wobbleTime) *
                               static_cast<float>(modifier.wobbleSign) * modifier.rotationStrength * h +
                           modifier.baseRotation;
}

}  // namespace

FocusableRead readFocusable(const nlohmann::json& data, FocusData& focus) {
    FocusableRead read;
    // When Root is absent, the default held by FocusableRead stands.
    if (data.contains("Root")) read.root = data.at("Root").get<bool>();
    read.up = optionalName(data, "Up");
    read.right = optionalName(data, "Right");
    read.left = optionalName(data, "Left");
    read.down = optionalName(data, "Down");
    const std::string name = data.at("Name").get<std::string>();
    // emplace keeps the first id given to a name, so a repeated name shares that id and the entity
    // made last owns its handle.
    const auto [entry, added] = focus.names.emplace(name, focus.nextId);
    // Ids advance only for new names, so they are dense from the starting nextId.
    if (added) ++focus.nextId;
    read.id = entry->second;
    return read;
}

Focusable makeFocusable(const FocusableRead& read, FocusData& focus, Core::EntityId entity) {
    Focusable focusable;
    focusable.id = read.id;
    focusable.root = read.root;
    focusable.up = neighbourId(read.up, focus);
    focusable.right = neighbourId(read.right, focus);
    focusable.left = neighbourId(read.left, focus);
    focusable.down = neighbourId(read.down, focus);
    std::shared_ptr<Core::EntityHandle> handle = focus.entities->makeHandle(entity);
    // The focus never keeps a button alive: its scene does.
    handle->m_owning = false;
    focus.handles[read.id] = std::move(handle);
    return focusable;
}

FocusedButtonModifier readFocusedButtonModifier(const nlohmann::json& data) {
    FocusedButtonModifier modifier;
    // Data that is not an object keeps every default instead of throwing.
    if (!data.is_object()) return modifier;
    const auto readInto = [&data](const char* key, auto& member) {
        // decay_t turns the member reference into the plain type that get needs.
        if (data.contains(key)) member = data.at(key).get<std::decay_t<decltype(member)>>();
    };
    readInto("UnfocusedColor", modifier.unfocusedColor);
    readInto("FocusedColor", modifier.focusedColor);
    readInto("UnfocusedTextColor", modifier.unfocusedTextColor);
    readInto("FocusedTextColor", modifier.focusedTextColor);
    readInto("ScaleModifier", modifier.scaleModifier);
    readInto("PositionModifier", modifier.positionModifier);
    readInto("AnimTime", modifier.animTime);
    readInto("RotationStrength", modifier.rotationStrength);
    readInto("RotationSpeed", modifier.rotationSpeed);
    return modifier;
}

void registerFocusableComponent(ArchetypeManager& archetypes, std::shared_ptr<FocusData> focus,
                                Core::EntityManager& entities) {
    using Context = std::shared_ptr<FocusData>;
    archetypes.registerType(
        "C: Focusable",
        archetypeInfoBuilder<FocusableRead, Focusable, Context, Core::EntityId>(
            [](const nlohmann::json& data, ArchetypeManager&, const std::string&, Context& context) {
                return readFocusable(data, *context);
            },
            writeNothing<FocusableRead, Context>,
            [](const FocusableRead& read, ArchetypeManager&, Context& context, Core::EntityId& entity) {
                return makeFocusable(read, *context, entity);
            },
            std::move(focus)));
    // Created at registration, so the table exists before any focusable entity is made or any
    // frame runs.
    entities.getOrCreateTable<Core::ComponentSlotTable<Focusable>>();
}

void registerFocusedButtonModifierComponent(ArchetypeManager& archetypes, Core::EntityManager& entities) {
    archetypes.registerType("C: FocusedButtonModifier",
                            archetypeInfoBuilder<FocusedButtonModifier, FocusedButtonModifier>(
                                [](const nlohmann::json& data, ArchetypeManager&, const std::string&,
                                   std::monostate&) { return readFocusedButtonModifier(data); },
                                writeNothing<FocusedButtonModifier>, makeCopy<FocusedButtonModifier>));
    // Created at registration like the Focusable table.
    entities.getOrCreateTable<Core::ComponentTable<FocusedButtonModifier>>();
}

Core::SystemStatus focusSystem(FocusData* focus, ControlsState* controls, HoverSystem* hover) {
    // Built once per frame; every entity lookup below goes through it.
    const FocusFrame frame(*focus, *hover);
    const std::optional<FocusId> before = focus->focused;

    // The focus as the frame begins: gone with its entity, or covered by a higher layer.
    std::optional<Core::EntityId> focusedEntity;
    bool lost = false;
    if (focus->focused) {
        focusedEntity = frame.entityOf(*focus->focused);
        // A focus whose entity is gone, or that can no longer hold the focus because a higher
        // layer now covers it, is dropped and marked lost.
        if (!focusedEntity || !frame.canHoldFocus(*focusedEntity)) {
            focusedEntity.reset();
            focus->focused.reset();
            lost = true;
        }
    }

    const std::pair<ControlAction, Direction> directions[] = {{ControlAction::Up, Direction::Up},
                                                               {ControlAction::Right, Direction::Right},
                                                               {ControlAction::Left, Direction::Left},
                                                               {ControlAction::Down, Direction::Down}};
    bool anyDirection = false;
    for (const auto& [action, direction] : directions) anyDirection = anyDirection || pressed(*controls, action);

    // Lost focus goes to the first root even without a press; with no focus, a direction press
    // brings the first root instead of moving.
    if (lost || (!focus->focused && anyDirection)) {
        focus->focused = frame.firstRoot();
    } else if (focusedEntity) {
        // Keys only navigate from a focus that survived this frame; an entity without a Focusable
        // keeps its focus.
        if (const std::optional<Focusable*> current = frame.focusables().get(*focusedEntity)) {
            // Several directions in one frame: the last in this order that leads somewhere wins.
            for (const auto& [action, direction] : directions) {
                if (!pressed(*controls, action)) continue;
                if (const std::optional<FocusId> next = frame.neighbour(**current, direction)) focus->focused = next;
            }
        }
    }

    const glm::vec2 cursor(static_cast<float>(cursorX), static_cast<float>(cursorY));
    // Written with == so that a NaN counts as a move.
    const bool moved = !(cursor.x == focus->lastCursor.x && cursor.y == focus->lastCursor.y);
    const std::optional<FocusId> hovered = frame.hovered();
    // While the cursor moves, and for one frame after it stops, the focus follows the hover, which
    // clears the focus when nothing is hovered.
    if (moved || focus->cursorMovedLastFrame) {
        focus->focused = hovered;
    } else if (hovered && hovered != focus->lastHovered) {
        // A button came under the resting cursor (the start screen's buttons slide in): it is
        // the one a click means.
        focus->focused = hovered;
    }
    // Stored for the next frame's checks of cursor rest and newly hovered buttons.
    focus->lastHovered = hovered;
    focus->cursorMovedLastFrame = moved;
    focus->lastCursor = cursor;

    // Logged only when the focus changes to an id, not when it is cleared.
    if (focus->focused && focus->focused != before) logMessage.log("Focus on ", focusName(*focus, *focus->focused));

    frame.focusables().forEach([focus](Core::EntityId, Focusable& focusable) {
        // Every Focusable's flag is rewritten each frame; focusedButtonModifierSystem reads these
        // flags.
        focusable.focused = focus->focused == focusable.id;
        return false;
    });

    // The click goes to the button focused as the frame began, even when the focus moved since.
    // The press is the button's: the gameplay must not also act on it in this frame (Resume
    // would take a dish as well).
    if (pressed(*controls, ControlAction::Ok) && focus->focused && focusedEntity &&
        clickFocused(*focus, *focusedEntity)) {
        controls->takePress(ControlAction::Ok);
    }
    return Core::SystemStatus::Continue;
}

// Reads the flags focusSystem writes; run before it, this sees the previous frame's focus. getRef
// requires every entity with a modifier to also have a Focusable.
Core::SystemStatus focusedButtonModifierSystem(std::shared_ptr<Core::EntityManager>& entities) {
    Core::ComponentContainer<Focusable>& focusables = *entities->getTable<Focusable>();
    entities->getTable<FocusedButtonModifier>()->forEach(
        [&](Core::EntityId entity, FocusedButtonModifier& modifier) {
            animate(*entities, entity, modifier, focusables.getRef(entity).focused);
            return false;
        });
    return Core::SystemStatus::Continue;
}
