/*
 * Makes the menus' plain-data components known to the rest of the engine. A static initialiser
 * gives each type its metadata and named members. The register functions give each component an
 * archetype record type under a "C: " name, and most also create a sparse or slot container. The
 * records build default values from any JSON and write nothing, except the sliding button, whose
 * reader takes "Time". addMenuContainers makes the marker tables that no register function
 * creates.
 */
#include "app/MenuComponents.h"

#include <cstddef>
#include <string>
#include <variant>

#include "engine/core/ComponentContainer.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/ArchetypeInfo.h"
#include "engine/data/ArchetypeManager.h"

namespace {

// This runs once during static initialisation, before main. The bool exists only so the lambda has
// something to initialise. Marker types register with an empty member list.
[[maybe_unused]] const bool menuTypesRegistered = [] {
    registerTypeMetaData<CheckboxMarker>("CheckboxMarker", {});
    registerTypeMetaData<ToggleParentComponent>("ToggleParentComponent", {});
    registerTypeMetaData<ToggleChildComponent>("ToggleChildComponent", {});
    registerTypeMetaData<transitionOverlay>("transitionOverlay", {});
    registerTypeMetaData<ReviewBoardCloseButton>("ReviewBoardCloseButton", {});
    registerTypeMetaData<FullscreenBehavior>("FullscreenBehavior", {});
    registerTypeMetaData<MuteBehavior>("MuteBehavior", {});
    registerTypeMetaData<ToggleButtonMark>("ToggleButtonMark", {});
    registerTypeMetaData<ToggleButtonCheck>("ToggleButtonCheck", {});
    // The offsets let generic code reach these fields by name. offsetof is only fully supported
    // for standard-layout types, so these structs must keep that layout.
    registerTypeMetaData<ToggleButton>("ToggleButton", {memberMetaData<bool>("state", offsetof(ToggleButton, state)),
                                                        memberMetaData<bool>("shown", offsetof(ToggleButton, shown)),
                                                        memberMetaData<bool>("applied", offsetof(ToggleButton, applied))});
    registerTypeMetaData<TavoraLogo>(
        "TavoraLogo", {memberMetaData<float>("dropHeight", offsetof(TavoraLogo, dropHeight)),
                       memberMetaData<float>("gravity", offsetof(TavoraLogo, gravity)),
                       memberMetaData<float>("bounce", offsetof(TavoraLogo, bounce)),
                       memberMetaData<float>("restY", offsetof(TavoraLogo, restY)),
                       memberMetaData<bool>("started", offsetof(TavoraLogo, started))});
    registerTypeMetaData<MenuButtonBehavior>(
        "MenuButtonBehavior", {memberMetaData<float>("referenceX", offsetof(MenuButtonBehavior, referenceX)),
                               memberMetaData<float>("decayBase", offsetof(MenuButtonBehavior, decayBase)),
                               memberMetaData<float>("time", offsetof(MenuButtonBehavior, time)),
                               memberMetaData<float>("targetX", offsetof(MenuButtonBehavior, targetX)),
                               memberMetaData<bool>("started", offsetof(MenuButtonBehavior, started))});
    return true;
}();

// Registers a record type that uses the same Component as both template arguments of
// archetypeInfoBuilder. It creates no container, so callers that need one must also make the
// table.
template <class Component>
void registerIgnoringJson(ArchetypeManager& archetypes, const std::string& name) {
    archetypes.registerType(name, archetypeInfoBuilder<Component, Component>(
                                      readDefault<Component>, writeNothing<Component>, makeCopy<Component>));
}

// The container template is chosen at each call site: sparse for the toggle parts, slot for the
// option behaviours, the title and the close button. getOrCreateTable keeps any table that already
// exists.
template <class Component, template <class> class Container>
void registerWithContainer(ArchetypeManager& archetypes, Core::EntityManager& entities, const std::string& name) {
    registerIgnoringJson<Component>(archetypes, name);
    entities.getOrCreateTable<Container<Component>>();
}

}  // namespace

// Any non-object, or an object without "Time", gives the defaults. For example, {"Time": -0.5}
// starts the sliding button half a second late. A "Time" that is not a number makes nlohmann's
// get<float> throw.
MenuButtonBehavior readMenuButtonBehavior(const nlohmann::json& data) {
    MenuButtonBehavior behavior;
    if (data.is_object() && data.contains("Time")) behavior.time = data.at("Time").get<float>();
    return behavior;
}

// These four tables are made here because registerMenuMarkerRecords only adds record types. Both
// calls are needed before scene data naming these markers can be built.
void addMenuContainers(Core::EntityManager& entities) {
    entities.getOrCreateTable<Core::ComponentSparseTable<CheckboxMarker>>();
    entities.getOrCreateTable<Core::ComponentSparseTable<transitionOverlay>>();
    entities.getOrCreateTable<Core::ComponentSparseTable<ToggleParentComponent>>();
    entities.getOrCreateTable<Core::ComponentSparseTable<ToggleChildComponent>>();
}

// This adds record types only; the tables come from addMenuContainers.
void registerMenuMarkerRecords(ArchetypeManager& archetypes) {
    registerIgnoringJson<ToggleParentComponent>(archetypes, "C: ToggleParent");
    registerIgnoringJson<ToggleChildComponent>(archetypes, "C: ToggleChild");
    registerIgnoringJson<CheckboxMarker>(archetypes, "C: CheckboxMarker");
    registerIgnoringJson<transitionOverlay>(archetypes, "C: transitionOverlay");
}

void registerToggleButtonCheckComponent(ArchetypeManager& archetypes, Core::EntityManager& entities) {
    registerWithContainer<ToggleButtonCheck, Core::ComponentSparseTable>(archetypes, entities, "C: ToggleButtonCheck");
}

void registerToggleButtonMarkComponent(ArchetypeManager& archetypes, Core::EntityManager& entities) {
    registerWithContainer<ToggleButtonMark, Core::ComponentSparseTable>(archetypes, entities, "C: ToggleButtonMark");
}

void registerToggleButtonComponent(ArchetypeManager& archetypes, Core::EntityManager& entities) {
    registerWithContainer<ToggleButton, Core::ComponentSparseTable>(archetypes, entities, "C: ToggleButton");
}

void registerMuteBehaviorComponent(ArchetypeManager& archetypes, Core::EntityManager& entities) {
    registerWithContainer<MuteBehavior, Core::ComponentSlotTable>(archetypes, entities, "C: MuteBehavior");
}

void registerFullscreenBehaviorComponent(ArchetypeManager& archetypes, Core::EntityManager& entities) {
    registerWithContainer<FullscreenBehavior, Core::ComponentSlotTable>(archetypes, entities,
                                                                        "C: FullscreenBehavior");
}

void registerTavoraLogoComponent(ArchetypeManager& archetypes, Core::EntityManager& entities) {
    registerWithContainer<TavoraLogo, Core::ComponentSlotTable>(archetypes, entities, "C: TavoraLogo");
}

void registerMenuButtonBehaviorComponent(ArchetypeManager& archetypes, Core::EntityManager& entities) {
    // This is written out instead of using registerIgnoringJson because the reader needs the JSON.
    // The lambda ignores the manager, the name and the monostate it is given.
    archetypes.registerType("C: MenuButtonBehavior",
                            archetypeInfoBuilder<MenuButtonBehavior, MenuButtonBehavior>(
                                [](const nlohmann::json& data, ArchetypeManager&, const std::string&,
                                   std::monostate&) { return readMenuButtonBehavior(data); },
                                writeNothing<MenuButtonBehavior>, makeCopy<MenuButtonBehavior>));
    // Slot storage, the same as the title component that also animates on the start screen.
    entities.getOrCreateTable<Core::ComponentSlotTable<MenuButtonBehavior>>();
}

void registerReviewBoardCloseButtonComponent(ArchetypeManager& archetypes, Core::EntityManager& entities) {
    registerWithContainer<ReviewBoardCloseButton, Core::ComponentSlotTable>(archetypes, entities,
                                                                            "C: ReviewBoardCloseButton");
}
