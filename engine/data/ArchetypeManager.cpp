#include "engine/data/ArchetypeManager.h"

#include "engine/core/JsonHelpers.h"
#include "engine/core/Logger.h"
#include "engine/core/WorkerThreads.h"
#include "engine/data/EntityRecord.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace ArchetypeErrors {

void sceneNotFound()
{
    throw std::runtime_error("Could not find refereced scene");
}

void objectNotFound()
{
    throw std::runtime_error("Could not find referenced object in scene");
}

void wrongObjectType()
{
    throw std::runtime_error("Scene object type was incorrect!");
}

void noObjectName(const std::string& reference)
{
    throw std::runtime_error("Scene object reference \"" + reference +
                             "\" has no object name: write the scene name, \"=\" and the object name");
}

void archetypeNotFound(const std::string& name)
{
    throw std::runtime_error("Couldn't find archetype named " + name);
}

void archetypeOfOtherType(const std::string& name, const std::string& typeName)
{
    throw std::runtime_error("Archetype named " + name + " is a \"" + typeName +
                             "\" record, not of the record type expected here");
}

} // namespace ArchetypeErrors

namespace {

// How many elements of an archetype file are read before the archetype map is sized for the
// rest, and the most entries per element it is sized for.
constexpr std::size_t entriesSizingSample = 256;
constexpr std::size_t maxSizedEntriesPerElement = 16;

// Scene builds plan their look-ups this many nodes at a time, on helper threads from
// parallelPlanFrom nodes on; the plan of a window is made between two makes, while nothing
// else touches the map.
constexpr std::size_t planWindowNodes = 16384;
constexpr std::size_t parallelPlanFrom = 32768;
constexpr std::size_t nodesPerPlanPart = 512;
// A build whose helpers keep it waiting longer than this for one window (their cores are busy
// with other programs) plans its later windows alone. The first window is not judged: its
// wait also holds the helpers' start (new threads, and their first touches of fresh memory),
// tens of milliseconds on a busy machine, which would end the helpers of every build.
constexpr std::chrono::milliseconds longestPlanWait{5};
// How many nodes ahead of the one being built its planned entries are fetched into the cache.
constexpr std::size_t prefetchDistance = 6;

void prefetch(const void* address)
{
    if (address != nullptr) {
        __builtin_prefetch(address);
    }
}

// The names an archetype file's element will most likely be stored under: for entity data
// each component's archetype name, then its own name. Made on the worker that parsed the
// element, only as a hint for warmBuckets: anything unusual gives what it can.
std::vector<std::string> likelyNames(const nlohmann::json& element)
{
    std::vector<std::string> names;
    if (!element.is_object()) {
        return names;
    }
    const auto name = element.find("Name");
    if (name == element.end() || !name->is_string()) {
        return names;
    }
    const std::string& text = name->get_ref<const std::string&>();
    const auto data = element.find("Data");
    if (data != element.end() && data->is_object()) {
        names.reserve(data->size() + 1);
        for (auto component = data->begin(); component != data->end(); ++component) {
            names.push_back(componentArchetypeName(text, component.key()));
        }
    }
    names.push_back(text);
    return names;
}

// In a map of millions of entries, every store of a new name first waits for the name's
// bucket and then for the node before it, each a miss of the cache. Touched here for all the
// names of an element at once, the misses overlap instead of coming one after the other.
void warmBuckets(const std::unordered_map<std::string, ArchetypeEntry>& archetypes,
                 const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        const std::size_t bucket = archetypes.bucket(name);
        const auto first = archetypes.begin(bucket);
        if (first != archetypes.end(bucket)) {
            prefetch(&*first);
        }
    }
}

} // namespace

// A build of many nodes spends most of its time waiting for the archetype map: every instance
// looks up its archetype and each of its components by name, and at a million entities each
// look-up misses the cache several times over. Between makes the map is only read, so the
// look-ups of the next window of nodes are made ahead on helper threads, in the order the
// makes will ask for them (the node's archetype, then, for entity data, its components). The
// build then takes a planned entry when getArchetype is asked for the very name object
// planned next, and fetches the entries of the nodes a little ahead into the cache. Nothing
// is taken from a plan once the map was written through the manager after it was made, and
// the map must not be changed past the manager during a build (see SceneNodesInUse), so a
// planned entry is always the one a look-up would find.
struct ArchetypeManager::LookupPlan {
    using Entry = std::pair<const std::string, ArchetypeEntry>;

    struct Lookup {
        const std::string* m_name = nullptr;
        Entry* m_entry = nullptr;
        // Only fetched ahead: the name's characters, the entry's key and, for entity data, the
        // stored value.
        const char* m_nameText = nullptr;
        const char* m_keyText = nullptr;
        const void* m_value = nullptr;
    };

    // One part of a window, planned on one thread.
    struct Part {
        std::vector<Lookup> m_lookups;
        // Where each node's look-ups start, and one past the last node's.
        std::vector<std::size_t> m_nodeStarts;
    };

    std::size_t m_firstNode = 0;
    std::size_t m_endNode = 0;
    std::vector<Part> m_parts;
    std::size_t m_writes = 0;
    // The look-ups of the instance being made: the next one expected, and the end.
    const Lookup* m_next = nullptr;
    const Lookup* m_end = nullptr;

    const Lookup* lookupsOf(std::size_t node, const Lookup*& end) const
    {
        const std::size_t offset = node - m_firstNode;
        const Part& part = m_parts[offset / nodesPerPlanPart];
        const std::size_t inPart = offset % nodesPerPlanPart;
        end = part.m_lookups.data() + part.m_nodeStarts[inPart + 1];
        return part.m_lookups.data() + part.m_nodeStarts[inPart];
    }

    bool covers(std::size_t node) const { return node >= m_firstNode && node < m_endNode; }

    // The look-ups of one instance of the node start now.
    void beginInstance(std::size_t node)
    {
        m_next = lookupsOf(node, m_end);
    }

    // Plans the nodes from first on, a window's worth, on the helpers when there are any.
    void plan(ArchetypeManager& manager, const std::vector<SceneReadNode>& nodes, std::size_t first,
              Core::WorkerThreads* helpers)
    {
        m_firstNode = first;
        m_endNode = std::min(nodes.size(), first + planWindowNodes);
        m_writes = manager.m_inProgress.m_archetypeWrites;
        m_next = nullptr;
        m_end = nullptr;
        const std::size_t parts = (m_endNode - m_firstNode + nodesPerPlanPart - 1) / nodesPerPlanPart;
        if (m_parts.size() < parts) {
            m_parts.resize(parts);
        }
        const std::function<void(std::size_t)> planPart = [&](std::size_t part) {
            const std::size_t begin = m_firstNode + part * nodesPerPlanPart;
            planNodes(manager, nodes, begin, std::min(m_endNode, begin + nodesPerPlanPart), m_parts[part]);
        };
        if (helpers != nullptr) {
            helpers->run(parts, planPart);
        } else {
            for (std::size_t part = 0; part < parts; ++part) {
                planPart(part);
            }
        }
    }

    // Runs on helper threads: reads the maps and the stored values, writes only the part.
    static void planNodes(ArchetypeManager& manager, const std::vector<SceneReadNode>& nodes, std::size_t begin,
                          std::size_t end, Part& part)
    {
        part.m_lookups.clear();
        part.m_nodeStarts.clear();
        for (std::size_t node = begin; node < end; ++node) {
            part.m_nodeStarts.push_back(part.m_lookups.size());
            const Entry* archetype = planLookup(manager, nodes[node].m_archetype, part);
            // Entity data is what scenes are made of: its make looks up its components next.
            const ReadEntityObj* entity =
                archetype != nullptr ? std::any_cast<ReadEntityObj>(&archetype->second.m_value) : nullptr;
            if (entity != nullptr) {
                part.m_lookups.back().m_value = entity;
                for (const std::string& component : entity->m_components) {
                    planLookup(manager, component, part);
                }
            }
        }
        part.m_nodeStarts.push_back(part.m_lookups.size());
    }

    static const Entry* planLookup(ArchetypeManager& manager, const std::string& name, Part& part)
    {
        Lookup lookup;
        lookup.m_name = &name;
        lookup.m_nameText = name.data();
        // find() only reads, so helpers may look up side by side.
        auto found = manager.m_archetypes.find(name);
        if (found != manager.m_archetypes.end()) {
            lookup.m_entry = &*found;
            lookup.m_keyText = found->first.data();
        }
        part.m_lookups.push_back(lookup);
        return lookup.m_entry;
    }

    // An entry spans two cache lines, its key and then its value. A name with no
    // archetype has no entry: nothing to fetch, and no address to count from.
    static void prefetchEntry(const Entry* entry)
    {
        if (entry == nullptr) {
            return;
        }
        prefetch(entry);
        constexpr std::size_t secondLine = 64;
        if constexpr (sizeof(Entry) > secondLine) {
            prefetch(reinterpret_cast<const char*>(entry) + secondLine);
        }
    }

    void prefetchNode(std::size_t node) const
    {
        if (!covers(node)) {
            return;
        }
        const Lookup* end = nullptr;
        for (const Lookup* lookup = lookupsOf(node, end); lookup != end; ++lookup) {
            prefetch(lookup->m_name);
            prefetch(lookup->m_nameText);
            prefetchEntry(lookup->m_entry);
            prefetch(lookup->m_keyText);
            prefetch(lookup->m_value);
        }
    }
};

LoadInterrupted::LoadInterrupted() : std::runtime_error("Load interrupted by a stop request") {}

// Marks an archetype as being made for the length of its make, and refuses the make when the
// archetype is already being made further out (a cycle) or the nesting is too deep. Leaving
// the scope, also by an exception, unmarks it.
class ArchetypeManager::MakingGuard {
public:
    MakingGuard(InProgress& inProgress, const std::string& name) : m_inProgress(inProgress)
    {
        std::vector<std::string>& making = inProgress.m_making;
        const auto end = making.begin() + static_cast<std::ptrdiff_t>(inProgress.m_makingDepth);
        auto first = std::find(making.begin(), end, name);
        if (first != end) {
            std::string chain = "Archetype cycle: ";
            for (auto link = first; link != end; ++link) {
                chain += *link + " -> ";
            }
            throw std::runtime_error(chain + name);
        }
        if (inProgress.m_makingDepth >= maxInstantiationDepth) {
            throw std::runtime_error("Archetype " + name + " is made inside more than " +
                                     std::to_string(maxInstantiationDepth) + " other archetypes (starting from " +
                                     making.front() + ")");
        }
        // The names past the depth are kept for their storage: assigning into one reuses it,
        // where a fresh copy of a long name would take an allocation on every make.
        if (inProgress.m_makingDepth == making.size()) {
            making.push_back(name);
        } else {
            making[inProgress.m_makingDepth] = name;
        }
        ++inProgress.m_makingDepth;
    }
    ~MakingGuard() { --m_inProgress.m_makingDepth; }
    MakingGuard(const MakingGuard&) = delete;
    MakingGuard& operator=(const MakingGuard&) = delete;

private:
    InProgress& m_inProgress;
};

// Lists a build's scene nodes as in use for the length of the build.
class ArchetypeManager::SceneNodesGuard {
public:
    SceneNodesGuard(InProgress& inProgress, SceneNodesInUse& inUse) : m_inProgress(inProgress)
    {
        m_inProgress.m_sceneNodesInUse.push_back(&inUse);
    }
    ~SceneNodesGuard() { m_inProgress.m_sceneNodesInUse.pop_back(); }
    SceneNodesGuard(const SceneNodesGuard&) = delete;
    SceneNodesGuard& operator=(const SceneNodesGuard&) = delete;

private:
    InProgress& m_inProgress;
};

class ArchetypeManager::SceneBuildGuard {
public:
    explicit SceneBuildGuard(InProgress& inProgress) : m_inProgress(inProgress)
    {
        if (m_inProgress.m_sceneBuilds++ == 0) {
            m_inProgress.m_sceneInstances = 0;
        }
    }
    ~SceneBuildGuard() { --m_inProgress.m_sceneBuilds; }
    SceneBuildGuard(const SceneBuildGuard&) = delete;
    SceneBuildGuard& operator=(const SceneBuildGuard&) = delete;

private:
    InProgress& m_inProgress;
};

ArchetypeManager::ArchetypeManager()
{
    registerType("Scene", archetypeInfoBuilder<std::vector<SceneReadNode>, std::vector<SceneReadNode>>(
                              readSceneNodes, writeSceneNodes, makeSceneNodes));
}

void ArchetypeManager::registerType(const std::string& name, ArchetypeInfo info)
{
    m_accessors.try_emplace(info.m_readType, info.m_readAccessor);
    m_accessors.try_emplace(info.m_outType, info.m_outAccessor);
    m_types.try_emplace(name, std::move(info));
}

void ArchetypeManager::registerTransform(const std::string& name, ArchetypeTransformData transform)
{
    m_transforms.try_emplace(name, std::move(transform));
}

ArchetypeInfo& ArchetypeManager::recordType(const std::string& typeName)
{
    auto found = m_types.find(typeName);
    if (found == m_types.end()) {
        throw std::out_of_range("No record type is registered under the name \"" + typeName + "\"");
    }
    return found->second;
}

void ArchetypeManager::loadArchetypeFile(std::string path)
{
    try {
        const JsonFileElements file(path);
        // Sized for the whole file up front, the map does not rehash its way up through every
        // power of two (each rehash visits every entry). An element makes at least one entry
        // and entity data one more per component, so the map is sized for one per element
        // first, then for what the first elements made per element, capped, so that a few
        // large elements at the start cannot ask for far more than the file holds.
        const std::size_t entriesBefore = m_archetypes.size();
        m_archetypes.reserve(entriesBefore + file.size());
        std::size_t elementsRead = 0;
        // An array gives its elements, an object its values in key order, null nothing, and
        // any other value is visited once as itself (and fails as an element). Where the file
        // is read on workers, they also list the names each element will be stored under.
        const auto listNames = [](const nlohmann::json& element) -> std::any {
            try {
                return likelyNames(element);
            } catch (const std::bad_alloc&) {
                // Only a hint: the element is read all the same.
                return {};
            }
        };
        file.forEach(listNames, [&](const nlohmann::json& element, std::any& names) {
            if (const auto* listed = std::any_cast<std::vector<std::string>>(&names)) {
                warmBuckets(m_archetypes, *listed);
            }
            readArchetype(element);
            if (++elementsRead == entriesSizingSample && file.size() > entriesSizingSample) {
                const std::size_t made = std::max(m_archetypes.size(), entriesBefore) - entriesBefore;
                const std::size_t perElement =
                    std::min((made + elementsRead - 1) / elementsRead, maxSizedEntriesPerElement);
                m_archetypes.reserve(entriesBefore + perElement * file.size());
            }
        });
    } catch (const LoadInterrupted&) {
        throw;
    } catch (const std::exception& error) {
        logError.log("Failed to read archetype file ", path, ": ", error.what());
        throw;
    }
    m_loadedFiles.insert(std::move(path));
}

void ArchetypeManager::readArchetype(const nlohmann::json& element)
{
    const std::string typeName = element.at("Type").get<std::string>();
    ArchetypeInfo& info = recordType(typeName);
    const std::string name = element.at("Name").get<std::string>();
    const nlohmann::json& data = element.at("Data");
    std::any value = info.m_read(data, *this, name, info.m_context);
    storeArchetype(name, ArchetypeEntry{std::move(value), typeName});
}

void ArchetypeManager::addArchetype(const nlohmann::json& data, const std::string& name, const std::string& typeName)
{
    ArchetypeInfo& info = recordType(typeName);
    std::any value = info.m_read(data, *this, name, info.m_context);
    storeArchetype(name, ArchetypeEntry{std::move(value), typeName});
}

void ArchetypeManager::storeArchetype(const std::string& name, ArchetypeEntry entry)
{
    keepSceneNodes(&name);
    ++m_inProgress.m_archetypeWrites;
    m_archetypes.insert_or_assign(name, std::move(entry));
}

void ArchetypeManager::setStopRequest(std::function<bool()> stopRequested)
{
    m_stopRequested = std::move(stopRequested);
}

void ArchetypeManager::pollStopRequest()
{
    // Every instance a scene makes, down to components and children, comes through
    // getArchetype, so counting here also reaches a long count of children inside one node.
    if (m_inProgress.m_sceneBuilds == 0 || !m_stopRequested) {
        return;
    }
    if (m_inProgress.m_sceneInstances++ % stopRequestPollInterval == 0 && m_stopRequested()) {
        throw LoadInterrupted();
    }
}

std::pair<const std::string, ArchetypeEntry>* ArchetypeManager::plannedEntry(const std::string& name)
{
    LookupPlan* plan = m_inProgress.m_plan;
    if (plan == nullptr || plan->m_next == plan->m_end || plan->m_next->m_name != &name ||
        plan->m_writes != m_inProgress.m_archetypeWrites) {
        return nullptr;
    }
    const LookupPlan::Lookup& lookup = *plan->m_next++;
    // A name not found when planned may have been defined since; look it up again then.
    return lookup.m_entry != nullptr && lookup.m_entry->first == name ? lookup.m_entry : nullptr;
}

std::any ArchetypeManager::getArchetype(const std::string& name, std::any& instanceContext)
{
    pollStopRequest();
    std::pair<const std::string, ArchetypeEntry>* entry = plannedEntry(name);
    if (entry == nullptr) {
        auto found = m_archetypes.find(name);
        if (found == m_archetypes.end()) {
            ArchetypeErrors::archetypeNotFound(name);
        }
        entry = &*found;
    }
    auto type = m_types.find(entry->second.m_type);
    if (type == m_types.end()) {
        throw std::out_of_range("No record type is registered under the name \"" + entry->second.m_type + "\"");
    }
    MakingGuard making(m_inProgress, name);
    // Entries and record types live in node-based maps, so a make that reads or defines other
    // archetypes does not move these.
    return type->second.m_make(entry->second.m_value, *this, type->second.m_context, instanceContext);
}

std::shared_ptr<Scene> ArchetypeManager::findScene(const std::string& name) const
{
    auto found = m_scenes.find(name);
    return found == m_scenes.end() ? nullptr : found->second;
}

bool ArchetypeManager::isSceneLoaded(const std::string& name) const
{
    std::shared_ptr<Scene> scene = findScene(name);
    return scene && scene->m_loaded;
}

std::shared_ptr<Scene> ArchetypeManager::loadScene(std::shared_ptr<ArchetypeManager> context, std::string path,
                                                   std::string name, bool force)
{
    std::shared_ptr<Scene> scene = findScene(name);
    if (scene) {
        if (!force && scene->m_loaded) {
            return scene;
        }
        scene->m_loaded = true;
        scene->clearObjects();
    } else {
        scene = std::make_shared<Scene>(name, std::move(context));
    }
    buildScene(scene, &path);
    return scene;
}

std::shared_ptr<Scene> ArchetypeManager::reloadScene(std::shared_ptr<ArchetypeManager> context, std::string name,
                                                     bool rebuild)
{
    std::shared_ptr<Scene> scene = findScene(name);
    if (scene) {
        scene->clearObjects();
        scene->m_loaded = true;
        if (!rebuild) {
            return scene;
        }
    } else {
        scene = std::make_shared<Scene>(name, std::move(context));
    }
    if (!hasArchetype(name)) {
        throw std::runtime_error("Scene was not loaded from a file yet!");
    }
    buildScene(scene, nullptr);
    return scene;
}

void ArchetypeManager::buildScene(const std::shared_ptr<Scene>& scene, const std::string* path)
{
    const std::string& name = scene->m_name;
    const bool registeredBefore = m_scenes.count(name) != 0;
    SceneBuildGuard building(m_inProgress);
    try {
        // A scene file is read once per scene name; later loads use the stored archetype.
        if (!hasArchetype(name) && path != nullptr) {
            readSceneFile(*path, name);
        }
        if (std::vector<SceneReadNode>* stored = storedSceneNodes(name)) {
            // The checks of a make of the scene archetype, whose make would only copy the nodes.
            pollStopRequest();
            { MakingGuard making(m_inProgress, name); }
            SceneNodesInUse inUse{&name, stored, stored, nullptr};
            SceneNodesGuard reading(m_inProgress, inUse);
            instantiateSceneNodes(scene, inUse.m_nodes);
        } else {
            const std::vector<SceneReadNode> nodes = getArchetypeAs<std::vector<SceneReadNode>>(name);
            const std::vector<SceneReadNode>* read = &nodes;
            instantiateSceneNodes(scene, read);
        }
    } catch (const std::exception& error) {
        // Leave nothing half built: a registered scene is emptied and marked unloaded, so the
        // next load builds it again; a scene new to this load leaves the registry again.
        scene->clearObjects();
        scene->m_loaded = false;
        if (!registeredBefore) {
            auto registered = m_scenes.find(name);
            if (registered != m_scenes.end() && registered->second == scene) {
                m_scenes.erase(registered);
            }
        }
        const std::string from = path != nullptr ? " from " + *path : std::string();
        // A stop request ends a load on purpose: nothing is wrong with the scene.
        if (dynamic_cast<const LoadInterrupted*>(&error) != nullptr) {
            logMessage.log("Stopped loading scene ", name, from, ": ", error.what());
        } else {
            logError.log("Failed to load scene ", name, from, ": ", error.what());
        }
        throw;
    }
}

void ArchetypeManager::instantiateSceneNodes(const std::shared_ptr<Scene>& scene,
                                             const std::vector<SceneReadNode>* const& nodes)
{
    // Registered before any node is built, so nodes can refer to objects of earlier nodes.
    m_scenes.try_emplace(scene->m_name, scene);
    // Every node makes at least one object (or none, with a count of 0); counts may ask for
    // far more than the file holds, and so do not size the map.
    scene->m_objects.reserve(scene->m_objects.size() + nodes->size());
    // The plan of an outer build (a make may load another scene) is set aside meanwhile.
    LookupPlan plan;
    LookupPlan* const outerPlan = m_inProgress.m_plan;
    m_inProgress.m_plan = &plan;
    try {
        std::unique_ptr<Core::WorkerThreads> helpers;
        if (nodes->size() >= parallelPlanFrom) {
            helpers = std::make_unique<Core::WorkerThreads>(Core::loadHelpers());
        }
        // By index through the pointer: a write to the scene archetype during a make hands the
        // nodes over to keepSceneNodes's copy, at the same addresses.
        for (std::size_t index = 0; index < nodes->size(); ++index) {
            if (!plan.covers(index)) {
                const bool firstWindow = index == 0;
                plan.plan(*this, *nodes, index, helpers.get());
                if (helpers && !firstWindow && helpers->lastWait() > longestPlanWait) {
                    helpers.reset();
                }
            }
            plan.prefetchNode(index + prefetchDistance);
            instantiateNode(*scene, (*nodes)[index], &plan, index);
        }
    } catch (...) {
        m_inProgress.m_plan = outerPlan;
        throw;
    }
    m_inProgress.m_plan = outerPlan;
}

std::vector<SceneReadNode>* ArchetypeManager::storedSceneNodes(const std::string& name)
{
    auto found = m_archetypes.find(name);
    if (found == m_archetypes.end() || found->second.m_type != "Scene" || !hasRecordType("Scene")) {
        return nullptr;
    }
    return std::any_cast<std::vector<SceneReadNode>>(&found->second.m_value);
}

void ArchetypeManager::keepSceneNodes(const std::string* name)
{
    std::vector<SceneNodesInUse*>& inUse = m_inProgress.m_sceneNodesInUse;
    for (SceneNodesInUse* reading : inUse) {
        if (reading->m_kept || (name != nullptr && *reading->m_name != *name)) {
            continue;
        }
        // Builds of the same scene inside one another share what was kept.
        for (SceneNodesInUse* other : inUse) {
            if (other->m_kept && other->m_stored == reading->m_stored) {
                reading->m_kept = other->m_kept;
            }
        }
        if (!reading->m_kept) {
            // A swap moves the elements over without moving them in memory.
            reading->m_kept = std::make_shared<std::vector<SceneReadNode>>();
            reading->m_kept->swap(*reading->m_stored);
        }
        reading->m_nodes = reading->m_kept.get();
    }
}

void ArchetypeManager::readSceneFile(const std::string& path, const std::string& name)
{
    // The manager's own record type "Scene", read node by node as the file's elements come
    // rather than from the whole file parsed at once; the errors are the same and come in the
    // same order (the file's, then a missing record type, then the nodes').
    const JsonFileElements file(path);
    recordType("Scene");
    std::vector<SceneReadNode> nodes;
    nodes.reserve(file.size());
    SceneNodeReader reader(*this, name);
    file.forEach([&](const nlohmann::json& node) { nodes.push_back(reader.read(node)); });
    storeArchetype(name, ArchetypeEntry{std::move(nodes), "Scene"});
}

void ArchetypeManager::instantiateSceneNode(std::shared_ptr<Scene> scene, const SceneReadNode& node)
{
    instantiateNode(*scene, node, nullptr, 0);
}

void ArchetypeManager::instantiateNode(Scene& scene, const SceneReadNode& node, LookupPlan* plan, std::size_t index)
{
    if (plan != nullptr) {
        plan->beginInstance(index);
    }
    std::any instance = getArchetype(node.m_archetype, m_context);

    std::vector<ArchetypeTransformData*> transforms;
    transforms.reserve(node.m_transforms.size());
    for (const SceneNodeTransform& listed : node.m_transforms) {
        auto found = m_transforms.find(listed.m_type);
        if (found == m_transforms.end()) {
            throw std::runtime_error("Failed to find transform " + listed.m_type);
        }
        if (instance.type().hash_code() != found->second.m_outType) {
            throw std::runtime_error("Transform acting type didn't match ! - " + listed.m_type);
        }
        transforms.push_back(&found->second);
    }

    auto applyTransforms = [&](std::any& target) {
        for (std::size_t transform = 0; transform < transforms.size(); ++transform) {
            transforms[transform]->m_apply(node.m_transforms[transform].m_data, target, *this,
                                           transforms[transform]->m_context);
        }
    };

    applyTransforms(instance);
    // A name already taken keeps its first object; the new instance dies here at once.
    scene.m_objects.try_emplace(node.m_name, std::move(instance));
    instance.reset();

    for (std::uint32_t copy = 1; copy < node.m_count; ++copy) {
        if (plan != nullptr) {
            plan->beginInstance(index);
        }
        std::any another = getArchetype(node.m_archetype, m_context);
        applyTransforms(another);
        scene.m_objects.try_emplace(node.m_name + " (" + std::to_string(copy) + ")", std::move(another));
    }
}

void ArchetypeManager::unloadScene(const std::string& name)
{
    std::shared_ptr<Scene> scene = findScene(name);
    if (!scene) {
        return;
    }
    scene->unload();
}

void ArchetypeManager::clearScenes()
{
    std::unordered_map<std::string, std::shared_ptr<Scene>> scenes = std::move(m_scenes);
    m_scenes.clear();
}

void ArchetypeManager::shutdown()
{
    clearScenes();
    keepSceneNodes(nullptr);
    // Moved out first: the registrations' contexts may hold the last reference to systems
    // whose destructors reach back into this manager.
    auto archetypes = std::move(m_archetypes);
    auto types = std::move(m_types);
    auto accessors = std::move(m_accessors);
    auto transforms = std::move(m_transforms);
    m_archetypes.clear();
    m_types.clear();
    m_accessors.clear();
    m_transforms.clear();
    m_loadedFiles.clear();
}
