// The registry of the data model: registered record types and transforms, every archetype
// read from JSON (a named Read value of a record type), and the loaded scenes. It reads
// archetype files and scene files and makes new instances of archetypes on request.
//
// Typical use:
//   auto archetypes = std::make_shared<ArchetypeManager>();
//   registerDataModelRecords(*archetypes, entityManager);          // engine records
//   archetypes->loadArchetypeFile("Data/basicArchetypes.json");
//   archetypes->loadScene(archetypes, "Data/baseScene.json", "baseScene.json", false);
//   auto* player = archetypes->getSceneObject<std::shared_ptr<Core::EntityHandle>>("baseScene.json=Player");
//   ...
//   archetypes->shutdown();   // at exit: scenes and registrations hold shared pointers in cycles
//
// Errors are exceptions: an unknown archetype is std::runtime_error "Couldn't find archetype
// named <name>", an unknown record type std::out_of_range, a typed look-up of the wrong type
// std::bad_any_cast, malformed JSON the JSON library's own exceptions. An archetype that makes
// itself again while being made ("Archetype cycle: A -> B -> A"), or archetypes nested deeper
// than maxInstantiationDepth, are refused with std::runtime_error. A scene whose load fails is
// left unloaded and empty (and unregistered when that load registered it); the next load builds
// it again. A stop request (setStopRequest) ends a scene load with LoadInterrupted.
#pragma once

#include "engine/data/ArchetypeInfo.h"
#include "engine/data/Scene.h"

#include <any>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

struct ArchetypeEntry {
    // The Read value returned by the record type's read adapter.
    std::any m_value;
    // The name of the record type it was read with.
    std::string m_type;
};

// How many archetypes may be in the making inside one another: an entity, its child component,
// the child entity and so on (each level of children takes two). Real data nests a handful; the
// bound keeps the recursive makes of deeply chained data well inside the stack.
constexpr std::size_t maxInstantiationDepth = 256;

// How many makes (each instance, and each of its components and children) a scene load does
// between two looks at the stop request.
constexpr std::size_t stopRequestPollInterval = 1024;

// Thrown out of a scene load that a stop request interrupted; the load has then failed like
// any other (nothing of it stays alive).
class LoadInterrupted : public std::runtime_error {
public:
    LoadInterrupted();
};

class ArchetypeManager {
public:
    // Registers the built-in record type "Scene".
    ArchetypeManager();

    // Copies are deep for the registries and share the scenes (the scene map holds shared
    // pointers): unloading a scene through a copy empties it for both.
    ArchetypeManager(const ArchetypeManager&) = default;
    ArchetypeManager& operator=(const ArchetypeManager&) = default;

    // The first registration of a name, and of a type hash for the accessors, is kept.
    void registerType(const std::string& name, ArchetypeInfo info);
    void registerTransform(const std::string& name, ArchetypeTransformData transform);

    // Reads a file of archetypes {"Type", "Name", "Data"}: an array of them, an object whose
    // values are archetypes (in key order), or null. The last definition of a name wins.
    void loadArchetypeFile(std::string path);
    void readArchetype(const nlohmann::json& element);
    // Reads data through the record type typeName and stores it as archetype name.
    void addArchetype(const nlohmann::json& data, const std::string& name, const std::string& typeName);

    // A new instance of the archetype; instanceContext goes to the record type's make
    // (the owning entity's id for components, the manager's own m_context elsewhere).
    std::any getArchetype(const std::string& name, std::any& instanceContext);

    template<class T>
    T getArchetypeAs(const std::string& name);

    // The stored Read value of an archetype without making anything: null when there is no
    // archetype of that name or it holds another type.
    template<class T>
    T* findArchetype(const std::string& name);

    // As findArchetype, for makes that cannot go on without the archetype: an absent name
    // raises "Couldn't find archetype named <name>", another record type a runtime_error
    // naming both.
    template<class T>
    T& requireArchetype(const std::string& name);

    bool hasArchetype(const std::string& name) const { return m_archetypes.count(name) != 0; }
    bool hasRecordType(const std::string& name) const { return m_types.count(name) != 0; }
    bool hasTransform(const std::string& name) const { return m_transforms.count(name) != 0; }

    // Asked before the first make of a scene load and every stopRequestPollInterval makes after
    // it; when it answers true the load ends with LoadInterrupted and fails like any other load.
    // An empty function is never asked.
    void setStopRequest(std::function<bool()> stopRequested);

    // Scenes by name. context is the manager's own shared pointer, which the scene keeps.
    std::shared_ptr<Scene> loadScene(std::shared_ptr<ArchetypeManager> context, std::string path, std::string name,
                                     bool force);
    std::shared_ptr<Scene> reloadScene(std::shared_ptr<ArchetypeManager> context, std::string name, bool rebuild);
    void unloadScene(const std::string& name);
    void clearScenes();
    void instantiateSceneNode(std::shared_ptr<Scene> scene, const SceneReadNode& node);

    // The scene of that name when it is registered, else null.
    std::shared_ptr<Scene> findScene(const std::string& name) const;
    bool isSceneLoaded(const std::string& name) const;

    // Resolves "scene=object" to the object of type T inside that scene. The pointer stays
    // valid until the scene is unloaded, rebuilt or cleared.
    template<class T>
    T* getSceneObject(const std::string& reference);

    // End of run: drops every scene, then every archetype, record type and transform, which
    // breaks the shared-pointer cycles between the manager, its scenes and the systems held as
    // registration contexts. The manager is empty afterwards.
    void shutdown();

    std::unordered_map<std::string, ArchetypeEntry> m_archetypes;
    std::unordered_map<std::string, ArchetypeInfo> m_types;
    std::unordered_map<std::size_t, std::function<void*(std::any&)>> m_accessors;
    std::unordered_map<std::string, ArchetypeTransformData> m_transforms;
    std::unordered_map<std::string, std::shared_ptr<Scene>> m_scenes;
    std::unordered_set<std::string> m_loadedFiles;
    // Empty: the instance context of scene nodes and typed look-ups.
    std::any m_context;

private:
    // A build reads the nodes stored in the scene's archetype where they are, without a copy.
    // A write through the manager that replaces or drops that archetype first moves the nodes
    // into m_kept (keepSceneNodes), where the build goes on reading them; so the build sees the
    // nodes it started with, as it would from a copy. The archetype map must not be changed
    // directly, past the manager, during a scene build.
    struct SceneNodesInUse {
        const std::string* m_name;
        std::vector<SceneReadNode>* m_stored;
        const std::vector<SceneReadNode>* m_nodes;
        std::shared_ptr<std::vector<SceneReadNode>> m_kept;
    };
    // A scene build's look-ups of the archetypes its nodes name, and of the components of
    // those that are entity data, found before the makes ask for them (see ArchetypeManager.cpp).
    struct LookupPlan;
    // What the calls in progress are doing. It belongs to those calls, so a copy of the manager
    // starts with none.
    struct InProgress {
        InProgress() = default;
        InProgress(const InProgress&) {}
        InProgress& operator=(const InProgress&) { return *this; }

        // Archetypes being made, outermost first, are the first m_makingDepth names: making one
        // of them again is a cycle.
        std::vector<std::string> m_making;
        std::size_t m_makingDepth = 0;
        // Scene builds under way (a make may load another scene), and the instances they made.
        std::size_t m_sceneBuilds = 0;
        std::size_t m_sceneInstances = 0;
        // The scene nodes the builds under way read in place, innermost last.
        std::vector<SceneNodesInUse*> m_sceneNodesInUse;
        // The look-ups the innermost scene build has found ahead, and how many times the
        // archetype map has been written through the manager (a plan made before the last
        // write is not followed).
        LookupPlan* m_plan = nullptr;
        std::size_t m_archetypeWrites = 0;
    };
    class MakingGuard;
    class SceneBuildGuard;
    class SceneNodesGuard;

    void pollStopRequest();
    ArchetypeInfo& recordType(const std::string& typeName);
    // Reads a scene file into the archetype of the scene's name, as the record type "Scene".
    void readSceneFile(const std::string& path, const std::string& name);
    // The nodes stored in a "Scene" archetype of that name, or null when there are none.
    std::vector<SceneReadNode>* storedSceneNodes(const std::string& name);
    // Hands the stored nodes of the scenes of that name (of all scenes, for null) that builds
    // are reading over to those builds, before the archetype is replaced or dropped.
    void keepSceneNodes(const std::string* name);
    void instantiateSceneNodes(const std::shared_ptr<Scene>& scene, const std::vector<SceneReadNode>* const& nodes);
    // instantiateSceneNode, taking the planned look-ups of node number index when there is a plan.
    void instantiateNode(Scene& scene, const SceneReadNode& node, LookupPlan* plan, std::size_t index);
    // Every write of an archetype goes through here.
    void storeArchetype(const std::string& name, ArchetypeEntry entry);
    // The entry a plan found for this very name object, if the plan still holds.
    std::pair<const std::string, ArchetypeEntry>* plannedEntry(const std::string& name);
    // Steps shared by loadScene and reloadScene once the scene object exists.
    void buildScene(const std::shared_ptr<Scene>& scene, const std::string* path);

    std::function<bool()> m_stopRequested;
    InProgress m_inProgress;
};

namespace ArchetypeErrors {
[[noreturn]] void sceneNotFound();
[[noreturn]] void objectNotFound();
[[noreturn]] void wrongObjectType();
[[noreturn]] void noObjectName(const std::string& reference);
[[noreturn]] void archetypeNotFound(const std::string& name);
[[noreturn]] void archetypeOfOtherType(const std::string& name, const std::string& typeName);
} // namespace ArchetypeErrors

template<class T>
T ArchetypeManager::getArchetypeAs(const std::string& name)
{
    std::any instance = getArchetype(name, m_context);
    // any_cast throws std::bad_any_cast for another type; the instance then dies here
    // (an entity made by the look-up is destroyed with its owning handle).
    return std::any_cast<T>(std::move(instance));
}

template<class T>
T* ArchetypeManager::findArchetype(const std::string& name)
{
    auto found = m_archetypes.find(name);
    if (found == m_archetypes.end()) {
        return nullptr;
    }
    return std::any_cast<T>(&found->second.m_value);
}

template<class T>
T& ArchetypeManager::requireArchetype(const std::string& name)
{
    auto found = m_archetypes.find(name);
    if (found == m_archetypes.end()) {
        ArchetypeErrors::archetypeNotFound(name);
    }
    T* value = std::any_cast<T>(&found->second.m_value);
    if (value == nullptr) {
        ArchetypeErrors::archetypeOfOtherType(name, found->second.m_type);
    }
    return *value;
}

template<class T>
T* ArchetypeManager::getSceneObject(const std::string& reference)
{
    const std::size_t separator = reference.find('=');
    auto scene = m_scenes.find(reference.substr(0, separator));
    if (scene == m_scenes.end()) {
        ArchetypeErrors::sceneNotFound();
    }
    if (separator == std::string::npos) {
        // Without "=" there is no object name; resolving the whole text as one would
        // silently pick an object that happens to share the scene's name.
        ArchetypeErrors::noObjectName(reference);
    }
    auto object = scene->second->m_objects.find(reference.substr(separator + 1));
    if (object == scene->second->m_objects.end()) {
        ArchetypeErrors::objectNotFound();
    }
    T* value = std::any_cast<T>(&object->second);
    if (value == nullptr) {
        ArchetypeErrors::wrongObjectType();
    }
    return value;
}
