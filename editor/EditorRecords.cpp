/*
 * Turns scene and archetype JSON into the editor build's components and scene objects, and teaches
 * the in-game editor the layout of its own component types. At static initialisation a one-time
 * lambda records field names, types and byte offsets. The reader functions check and copy JSON
 * values into plain structs, and the make functions resolve named scene objects through the
 * ArchetypeManager. registerEditorRecords then binds each record name to a reader, a maker and,
 * where needed, a context (the entity manager, the graphics system or the sound system). Because
 * makers look scene objects up by name, a scene must load a Material, Texture or Program before
 * the records that name it.
 */
#include "editor/EditorRecords.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/JsonHelpers.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/ArchetypeInfo.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/data/ChildComponent.h"
#include "engine/data/DataModelRecords.h"
#include "engine/data/EngineComponentRecords.h"
#include "engine/services/gl/GraphicsRecords.h"
#include "engine/services/physics/PhysicsRecords.h"
#include "engine/services/sound/SoundTask.h"
#include "game/FoodStation.h"
#include "game/GameRules.h"
#include "game/PlayerComponent.h"

namespace Editor {

namespace {

// The in-game editor lists and edits components through these records; a type without
// one shows only as its name, marked as unknown.
[[maybe_unused]] const bool editorTypesRegistered = [] {
    // Each entry locates a field only by its offset, so the type given to memberMetaData must be
    // the field's declared type for the editor to read and write it in place.
    registerTypeMetaData<CustomerComponent>(
        "CustomerComponent",
        {memberMetaData<float>("happinessTimer", offsetof(CustomerComponent, happinessTimer)),
         memberMetaData<float>("timerMax", offsetof(CustomerComponent, timerMax)),
         memberMetaData<std::vector<FoodType>>("order", offsetof(CustomerComponent, order)),
         memberMetaData<std::int32_t>("orderSize", offsetof(CustomerComponent, orderSize)),
         memberMetaData<std::int32_t>("patienceScalar", offsetof(CustomerComponent, patienceScalar)),
         memberMetaData<bool>("isActive", offsetof(CustomerComponent, isActive)),
         memberMetaData<bool>("isAttacking", offsetof(CustomerComponent, isAttacking)),
         memberMetaData<std::int32_t>("attackType", offsetof(CustomerComponent, attackType)),
         memberMetaData<float>("attackSpeed", offsetof(CustomerComponent, attackSpeed))});
    registerTypeMetaData<InventoryComponent>(
        "InventoryComponent", {memberMetaData<std::vector<FoodType>>("inventory", offsetof(InventoryComponent, inventory))});
    registerTypeMetaData<HoverComponent>(
        "HoverComponent", {memberMetaData<std::uint64_t>("taskIndex", offsetof(HoverComponent, taskIndex))});
    // Registered with no members, so the editor knows the type by name but has no field to edit.
    registerTypeMetaData<DebugFlag>("DebugFlag", {});
    // Only m_enabled is exposed, under the unqualified name "GraphicsComponent".
    registerTypeMetaData<EditorGL::GraphicsComponent>(
        "GraphicsComponent", {memberMetaData<bool>("m_enabled", offsetof(EditorGL::GraphicsComponent, m_enabled))});
    // The value itself is never read; initialising the constant is what runs the registrations
    // once, during this file's static initialisation.
    return true;
}();

using None = std::monostate;
using EntityManagerPointer = std::shared_ptr<Core::EntityManager>;
using GraphicsPointer = std::shared_ptr<EditorGL::GraphicsSystem>;

// Builds the same type_error 302 that nlohmann::json raises for a wrong type, so these checks read
// like the library's own messages.
[[noreturn]] void throwNotNumber(const nlohmann::json& value) {
    throw nlohmann::json::type_error::create(302, std::string("type must be number, but is ") + value.type_name(),
                                             &value);
}

// A missing key throws out_of_range from at(); a present non-number, such as "3" written as a
// string, throws the type error naming its JSON type.
const nlohmann::json& numberAt(const nlohmann::json& data, const char* key) {
    const nlohmann::json& value = data.at(key);
    if (!value.is_number()) throwNotNumber(value);
    return value;
}

// Wraps a plain reader into a record whose read value and made value are the same Component; the
// reader ignores the manager, the name and the context.
template <class Component>
ArchetypeInfo copiedRecord(Component (*read)(const nlohmann::json&)) {
    return archetypeInfoBuilder<Component, Component>(
        [read](const nlohmann::json& data, ArchetypeManager&, const std::string&, None&) { return read(data); },
        writeNothing<Component>, makeCopy<Component>);
}

// A "FoodStation" scene object: the station archetype placed and dressed as the record
// says, with the food's icon as its child.
std::shared_ptr<Core::EntityHandle> makeFoodStation(const FoodStationRead& read, ArchetypeManager& archetypes,
                                                    EntityManagerPointer& entities, None&) {
    // Checked before the archetype is instantiated, so a food with no icon archetype throws before
    // any entity is created.
    const std::optional<std::string> icon = foodIconArchetype(read.m_food);
    if (!icon) throw std::runtime_error("Not a food!");
    auto station = archetypes.getArchetypeAs<std::shared_ptr<Core::EntityHandle>>("FoodStationArchetype");
    // A null handle or one without an id leaves nothing to place, so the load fails here.
    if (!station || !station->m_id) throw std::runtime_error("FoodStationArchetype made no entity");
    const Core::EntityId id = *station->m_id;
    // These overwrite whatever Transform and FoodStationComponent the archetype gave the new
    // entity.
    entities->getTable<Transform>()->set(id, read.m_transform);
    entities->getTable<FoodStationComponent>()->set(id, FoodStationComponent{read.m_food});
    // The material is swapped only when the archetype gave the station a graphics component, and
    // it must already be loaded as a scene object under read.m_material.
    if (const auto graphics = entities->getTable<EditorGL::GraphicsComponent>()->get(id)) {
        (*graphics)->m_material = *archetypes.getSceneObject<std::shared_ptr<EditorGL::Material>>(read.m_material);
    }
    // The icon is a separate entity made from its own archetype and attached as the station's
    // child.
    auto iconEntity = archetypes.getArchetypeAs<std::shared_ptr<Core::EntityHandle>>(*icon);
    addChildHandle(*entities, id, iconEntity);
    return station;
}

}  // namespace

// The JSON key is "ID", while the editor metadata calls the field taskIndex.
HoverComponent readHoverComponent(const nlohmann::json& data) {
    return HoverComponent{readJsonInteger<std::uint64_t>(numberAt(data, "ID"), "a hover component's \"ID\"")};
}

AnimationComponentRead readAnimationComponent(const nlohmann::json& data) {
    AnimationComponentRead read;
    // Read as a signed 64-bit value so that a negative state such as -1 reaches the range check
    // and is reported as itself.
    const auto state = readJsonInteger<std::int64_t>(numberAt(data, "State"), "an animation's \"State\"");
    if (state < 0 || state > 2) {
        // Any other value would leave the animation in a state no rule knows.
        throw std::runtime_error("Animation state " + std::to_string(state) + " is none of 0 Stop, 1 Play, 2 Loop");
    }
    read.m_state = static_cast<AnimationState>(state);
    read.m_currentFrame = readJsonInteger<std::uint64_t>(numberAt(data, "CurrentFrame"), "an animation's \"CurrentFrame\"");
    // Speed and CurrentTime accept any JSON number through get<float>, while State and
    // CurrentFrame must be integers.
    read.m_animationSpeed = data.at("Speed").get<float>();
    // Optional: without "AnimationDataName", m_anim keeps its default.
    if (data.contains("AnimationDataName")) read.m_anim = data.at("AnimationDataName").get<std::string>();
    read.m_currentTime = data.at("CurrentTime").get<float>();
    return read;
}

// The JSON keys differ from the metadata names ("Active" for isActive, "Order" for order), and
// "isAttacking" is the one key in lower camel case; timerMax is not read and keeps the struct's
// default.
CustomerComponent readCustomerComponent(const nlohmann::json& data) {
    CustomerComponent customer;
    customer.happinessTimer = data.at("HappinessTimer").get<float>();
    customer.order = data.at("Order").get<std::vector<FoodType>>();
    customer.orderSize = readJsonInteger<std::int32_t>(numberAt(data, "OrderSize"), "a customer's \"OrderSize\"");
    customer.patienceScalar =
        readJsonInteger<std::int32_t>(numberAt(data, "PatienceScalar"), "a customer's \"PatienceScalar\"");
    customer.isActive = data.at("Active").get<bool>();
    customer.isAttacking = data.at("isAttacking").get<bool>();
    customer.attackType = readJsonInteger<std::int32_t>(numberAt(data, "AttackType"), "a customer's \"AttackType\"");
    customer.attackSpeed = data.at("AttackSpeed").get<float>();
    return customer;
}

InventoryComponent readInventoryComponent(const nlohmann::json& data) {
    return InventoryComponent{data.at("Inventory").get<std::vector<FoodType>>()};
}

// "TextureName" is optional, and without it the material has no texture; "ProgramName" and "Layer"
// are required.
EditorGL::MaterialRead readMaterial(const nlohmann::json& data) {
    EditorGL::MaterialRead read;
    if (data.contains("TextureName")) read.m_textureName = data.at("TextureName").get<std::string>();
    read.m_programName = data.at("ProgramName").get<std::string>();
    // Layer is read as an unsigned 32-bit integer and then stored as int.
    read.m_layer = static_cast<int>(readJsonInteger<std::uint32_t>(numberAt(data, "Layer"), "a material's \"Layer\""));
    return read;
}

EditorGL::GraphicsComponentRead readGraphicsComponent(const nlohmann::json& data) {
    EditorGL::GraphicsComponentRead read;
    read.m_materialName = data.at("MaterialName").get<std::string>();
    read.m_meshDataName = data.at("MeshDataName").get<std::string>();
    // Optional and in lower case; when absent, m_enabled keeps GraphicsComponentRead's default.
    if (data.contains("enabled")) read.m_enabled = data.at("enabled").get<bool>();
    return read;
}

// The texture is looked up only when the record names one, and the program always is. The new
// material is handed to the graphics system before it is returned, so every Material record both
// becomes a scene object and is known to the renderer.
std::shared_ptr<EditorGL::Material> makeMaterial(const EditorGL::MaterialRead& read, ArchetypeManager& archetypes,
                                                 EditorGL::GraphicsSystem& graphics) {
    std::optional<GL::TextureHandle> texture;
    if (read.m_textureName) texture = *archetypes.getSceneObject<GL::TextureHandle>(*read.m_textureName);
    const GL::ProgramHandle program = *archetypes.getSceneObject<GL::ProgramHandle>(read.m_programName);
    auto material = std::make_shared<EditorGL::Material>(std::move(texture), program, read.m_layer);
    graphics.addMaterial(material);
    return material;
}

EditorGL::GraphicsComponent makeGraphicsComponent(const EditorGL::GraphicsComponentRead& read,
                                                  ArchetypeManager& archetypes) {
    // The material comes from the scene objects by name, and the mesh name is resolved through
    // GL::resolveMeshReference against the same manager.
    auto material = *archetypes.getSceneObject<std::shared_ptr<EditorGL::Material>>(read.m_materialName);
    return EditorGL::GraphicsComponent(std::move(material), GL::resolveMeshReference(read.m_meshDataName, archetypes),
                                       read.m_enabled);
}

void registerEditorRecords(ArchetypeManager& archetypes, const RecordContexts& contexts) {
    // The editor's own forms first: the first registration of a name is the one kept.
    archetypes.registerType(
        "C: Animation",
        archetypeInfoBuilder<AnimationComponentRead, AnimationComponent>(
            [](const nlohmann::json& data, ArchetypeManager&, const std::string&, None&) {
                return readAnimationComponent(data);
            },
            writeNothing<AnimationComponentRead>, ::makeAnimationComponent));
    archetypes.registerType(
        "C: Graphics", archetypeInfoBuilder<EditorGL::GraphicsComponentRead, EditorGL::GraphicsComponent>(
                           [](const nlohmann::json& data, ArchetypeManager&, const std::string&, None&) {
                               return readGraphicsComponent(data);
                           },
                           writeNothing<EditorGL::GraphicsComponentRead>,
                           [](const EditorGL::GraphicsComponentRead& read, ArchetypeManager& manager, None&, None&) {
                               return makeGraphicsComponent(read, manager);
                           }));
    // This is the one editor form with the graphics system as its context, passed as the final
    // argument, which the make step needs for addMaterial.
    archetypes.registerType(
        "Material", archetypeInfoBuilder<EditorGL::MaterialRead, std::shared_ptr<EditorGL::Material>, GraphicsPointer>(
                        [](const nlohmann::json& data, ArchetypeManager&, const std::string&, GraphicsPointer&) {
                            return readMaterial(data);
                        },
                        writeNothing<EditorGL::MaterialRead, GraphicsPointer>,
                        [](const EditorGL::MaterialRead& read, ArchetypeManager& manager, GraphicsPointer& graphics,
                           None&) { return makeMaterial(read, manager, *graphics); },
                        contexts.graphics));
    archetypes.registerType("C: HoverComponent", copiedRecord<HoverComponent>(readHoverComponent));
    // Both names map to the same reader, so scene files may use either "C: CustomerComponent" or
    // "C: Customer".
    archetypes.registerType("C: CustomerComponent", copiedRecord<CustomerComponent>(readCustomerComponent));
    archetypes.registerType("C: Customer", copiedRecord<CustomerComponent>(readCustomerComponent));
    archetypes.registerType("C: InventoryComponent", copiedRecord<InventoryComponent>(readInventoryComponent));
    archetypes.registerType("C: PlayerComponent", copiedRecord<PlayerComponent>(readPlayerComponent));
    archetypes.registerType("C: FoodStationComponent", copiedRecord<FoodStationComponent>(readFoodStationComponent));
    // Carries the entity manager as its context so that makeFoodStation can set the station's
    // tables and attach its icon child.
    archetypes.registerType(
        "FoodStation", archetypeInfoBuilder<FoodStationRead, std::shared_ptr<Core::EntityHandle>, EntityManagerPointer>(
                           [](const nlohmann::json& data, ArchetypeManager& manager, const std::string&,
                              EntityManagerPointer&) { return readFoodStation(data, manager); },
                           writeNothing<FoodStationRead, EntityManagerPointer>, makeFoodStation, contexts.entities));

    // The engine's records for everything the two programs read alike ("Entity", "C: Transform",
    // "C: SubTexture", "C: Child", "C: Name", tasks, "C: DeriveComponent", the physics and
    // collider records, "Animation", "Texture", "Shader", "Program", "MeshPackage", "CPUMesh"
    // and the three transforms).
    registerDataModelRecords(archetypes, contexts.entities);
    registerAnimationRecords(archetypes);
    registerPhysicsRecords(archetypes);
    // The sound task record takes the sound system as its context.
    registerSoundTask(archetypes, contexts.sound);
    GL::registerGraphicsRecords(archetypes, *contexts.entities, nullptr);
}

}  // namespace Editor
