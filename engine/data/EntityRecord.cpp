/*
 * Reads, writes and makes "Entity" records and emits entities from them. readEntity turns each
 * JSON key into a component archetype and keeps the list of names. makeEntity creates the entity
 * and an owning handle, then addComponentsToEntity makes each archetype with the entity id as
 * instance context and stores it in the table found by the made value's type. writeEntity turns
 * the name list back into JSON, and emitEntity instantiates an entity archetype as a non-owning
 * handle placed at a position.
 */
#include "engine/data/EntityRecord.h"

#include "engine/core/Logger.h"
#include "engine/core/Transform.h"
#include "engine/data/ArchetypeManager.h"

#include <any>
#include <stdexcept>
#include <utility>

namespace {

// Joins JSON keys to record type names: key "Color" is looked up as "C: Color".
const std::string componentPrefix = "C: ";

std::string missingDataText(const std::string& archetype)
{
    return "Archetype " + archetype + "missing data! Either define beforehand, or add a \"Data\" tag.";
}

// Null when the manager has no table under Transform's type hash; the table found there is treated
// as a container of Transform.
std::shared_ptr<Core::ComponentContainer<Transform>> transformsOf(const Core::EntityManager& entityManager)
{
    return std::static_pointer_cast<Core::ComponentContainer<Transform>>(
        entityManager.findTable(Core::typeHashOf<Transform>()));
}

// Checks both that the archetype exists and that its record type makes an EntityHandle pointer
// before instancing it, so a wrong name gives null instead of a bad cast.
std::shared_ptr<Core::EntityHandle> emitFreeStanding(ArchetypeManager& manager, const std::string& archetype)
{
    auto entry = manager.m_archetypes.find(archetype);
    if (entry == manager.m_archetypes.end()) {
        logError.log("Failed to find archetype in emitEntity");
        return nullptr;
    }
    auto type = manager.m_types.find(entry->second.m_type);
    if (type == manager.m_types.end() ||
        type->second.m_outType != typeid(std::shared_ptr<Core::EntityHandle>).hash_code()) {
        logError.log("Archetype provided was not an entity in emitEntity");
        return nullptr;
    }
    std::shared_ptr<Core::EntityHandle> handle = manager.getArchetypeAs<std::shared_ptr<Core::EntityHandle>>(archetype);
    // Not owning, so dropping this handle leaves the entity alive.
    handle->m_owning = false;
    return handle;
}

} // namespace

ReadEntityObj readEntity(const nlohmann::json& data, ArchetypeManager& manager, const std::string& name,
                         std::shared_ptr<Core::EntityManager>&)
{
    ReadEntityObj result;
    // Reserve only for objects; the loop below accepts nothing else that has entries.
    if (data.is_object()) {
        result.m_components.reserve(data.size());
    }
    // Iterating with key() rejects every non-object (invalid_iterator 207) except null and
    // the empty array, which give no components. Object keys come sorted byte-wise.
    for (auto component = data.begin(); component != data.end(); ++component) {
        const std::string& key = component.key();
        const std::string typeName = componentPrefix + key;
        // An unknown key is skipped with a warning, so the rest of the entity is still read.
        if (!manager.hasRecordType(typeName)) {
            logWarn.log("Could not find component '", key, "'");
            continue;
        }
        const nlohmann::json& value = component.value();
        // The named form: the archetype may already exist or come with its own Data.
        if (value.is_object() && value.contains("ArchetypeName")) {
            std::string archetype = value["ArchetypeName"].get<std::string>();
            // An existing archetype wins and its Data is not read: when two entities both name
            // "Red" with Data, the first one defines it.
            if (!manager.hasArchetype(archetype)) {
                if (!value.contains("Data")) {
                    throw std::runtime_error(missingDataText(archetype));
                }
                manager.addArchetype(value["Data"], archetype, typeName);
            }
            result.m_components.push_back(std::move(archetype));
            continue;
        }
        // The inline form: entity "Player" with key "Color" stores its value as archetype "Player
        // - Color".
        std::string archetype = componentArchetypeName(name, key);
        manager.addArchetype(value, archetype, typeName);
        result.m_components.push_back(std::move(archetype));
    }
    return result;
}

void writeEntity(nlohmann::json& out, const ReadEntityObj& value, ArchetypeManager& manager, const std::string&,
                 std::shared_ptr<Core::EntityManager>&)
{
    out = nlohmann::json::object();
    for (const std::string& archetype : value.m_components) {
        auto entry = manager.m_archetypes.find(archetype);
        if (entry == manager.m_archetypes.end()) {
            ArchetypeErrors::archetypeNotFound(archetype);
        }
        const std::string& typeName = entry->second.m_type;
        // Strips the prefix again: "C: Color" is written under key "Color", and a type name
        // without the prefix is written unchanged.
        const std::string key =
            typeName.compare(0, componentPrefix.size(), componentPrefix) == 0 ? typeName.substr(componentPrefix.size())
                                                                              : typeName;
        nlohmann::json component = {{"ArchetypeName", archetype}};
        auto type = manager.m_types.find(typeName);
        if (type != manager.m_types.end()) {
            nlohmann::json data;
            type->second.m_write(data, entry->second.m_value, manager, archetype, type->second.m_context);
            // A write that leaves data null gives only the ArchetypeName, which readEntity later
            // resolves as an existing archetype.
            if (!data.is_null()) {
                component["Data"] = std::move(data);
            }
        }
        out[key] = std::move(component);
    }
}

void addComponentsToEntity(const std::vector<std::string>& components, Core::EntityId entity,
                           ArchetypeManager& manager, Core::EntityManager& entityManager,
                           const std::string& missingContainerText)
{
    // Wraps the entity id once, so records such as "C: Child" and "C: EntityDerive" receive the
    // entity being built.
    std::any instanceContext = entity;
    for (const std::string& archetype : components) {
        std::any component = manager.getArchetype(archetype, instanceContext);
        // The table is chosen by the dynamic type of the made value, not by the record's name.
        const Core::TypeHash typeHash = component.type().hash_code();
        std::shared_ptr<Core::StaticComponentContainer> container = entityManager.findTable(typeHash);
        if (!container) {
            const std::string text = missingContainerText + archetype + " - " + std::to_string(typeHash);
            logError.log(text);
            throw std::runtime_error(text);
        }
        // Components are stored in list order, so a later component of the same type is stored
        // after an earlier one.
        container->setFromAny(entity, component);
    }
}

std::shared_ptr<Core::EntityHandle> makeEntity(const ReadEntityObj& value, ArchetypeManager& manager,
                                               std::shared_ptr<Core::EntityManager>& entityManager, std::monostate&)
{
    const Core::EntityId entity = entityManager->createEntity();
    // Owning from the start: if a component fails, the handle destroys the entity and every
    // component stored so far on the way out.
    std::shared_ptr<Core::EntityHandle> handle = entityManager->makeHandle(entity);
    // An exception here leaves makeEntity before the handle is returned.
    addComponentsToEntity(value.m_components, entity, manager, *entityManager,
                          "The component container doesn't exist for - ");
    return handle;
}

void addToEntity(const ReadEntityObj& value, std::shared_ptr<Core::EntityHandle>& instance, ArchetypeManager& manager,
                 std::shared_ptr<Core::EntityManager>& entityManager)
{
    // An empty list returns before the instance is checked, so an empty AddToEntity is accepted
    // even without an entity.
    if (value.m_components.empty()) {
        return;
    }
    if (!instance) {
        throw std::runtime_error("AddToEntity was given no entity");
    }
    // value() throws bad_optional_access when the handle has no id.
    addComponentsToEntity(value.m_components, instance->m_id.value(), manager, *entityManager,
                          "The component constainer doesn't exist for - ");
}

std::shared_ptr<Core::EntityHandle> emitEntity(Core::EntityManager& entityManager, ArchetypeManager& manager,
                                               const std::string& archetype, glm::vec2 position)
{
    std::shared_ptr<Core::EntityHandle> handle = emitFreeStanding(manager, archetype);
    // A null handle, or one without an id, is returned as it is.
    if (!handle || !handle->m_id) {
        return handle;
    }
    // Without a Transform table, or a Transform on the new entity, the position is not set but the
    // entity is still returned.
    if (auto transforms = transformsOf(entityManager)) {
        if (auto transform = transforms->get(*handle->m_id)) {
            (*transform)->m_pos = position;
        }
    }
    return handle;
}

std::shared_ptr<Core::EntityHandle> emitEntity(Core::EntityManager& entityManager, ArchetypeManager& manager,
                                               const std::string& archetype, Core::EntityId source)
{
    std::shared_ptr<Core::EntityHandle> handle = emitFreeStanding(manager, archetype);
    if (!handle || !handle->m_id) {
        return handle;
    }
    if (auto transforms = transformsOf(entityManager)) {
        // If either entity lacks a Transform, the new entity keeps its archetype position.
        auto sourceTransform = transforms->get(source);
        auto transform = transforms->get(*handle->m_id);
        if (sourceTransform && transform) {
            (*transform)->m_pos = (*sourceTransform)->m_pos;
        }
    }
    return handle;
}
