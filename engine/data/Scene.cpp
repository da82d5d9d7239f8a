/*
 * Implements the scene's lifetime calls and the reading, writing and making of scene node lists. A
 * SceneNodeReader turns each JSON node into a SceneReadNode, reading every listed transform
 * through the reader registered for its type in the manager and validating the instance count.
 * readSceneNodes runs one reader over a whole file, so transform names stay unique across all of
 * its nodes. writeSceneNodes goes the other way through each type's writer, and makeSceneNodes
 * hands back the read list unchanged.
 */
#include "engine/data/Scene.h"

#include "engine/core/JsonHelpers.h"
#include "engine/data/ArchetypeManager.h"

#include <stdexcept>
#include <utility>

Scene::Scene(std::string name, std::shared_ptr<ArchetypeManager> context)
    : m_name(std::move(name)), m_context(std::move(context))
{
}

void Scene::reload()
{
    // Keep the manager alive through the rebuild even if it drops this scene meanwhile.
    std::shared_ptr<ArchetypeManager> manager = m_context;
    manager->reloadScene(manager, m_name, true);
}

void Scene::unload()
{
    // The flag is cleared before the objects go, so anything torn down during clearObjects already
    // sees the scene as not loaded.
    m_loaded = false;
    clearObjects();
}

void Scene::clearObjects()
{
    // A moved-from map is left in an unspecified state, hence the clear. The objects themselves
    // are destroyed when the local map goes out of scope at return, after the member is already
    // empty.
    std::unordered_map<std::string, std::any> objects = std::move(m_objects);
    m_objects.clear();
}

namespace {

// Names in messages are cut to this many characters.
constexpr std::size_t describedNameLength = 100;

std::uint32_t readCount(const nlohmann::json& node, const std::string& readName)
{
    // Called only when the node has "Count". Unsigned, signed and float values each take their own
    // bounds check below, and values of any other JSON type leave valid true.
    const nlohmann::json& count = node["Count"];
    bool valid = true;
    if (count.is_number_unsigned()) {
        valid = count.get<std::uint64_t>() <= maxSceneNodeCount;
    } else if (count.is_number_integer()) {
        // Reached by signed values, so both ends are checked here: -1 fails and 5 passes.
        valid = count.get<std::int64_t>() >= 0 && count.get<std::int64_t>() <= maxSceneNodeCount;
    } else if (count.is_number_float()) {
        // A fraction is truncated when read; NaN fails both comparisons.
        valid = count.get<double>() >= 0.0 && count.get<double>() < maxSceneNodeCount + 1.0;
    }
    if (!valid) {
        // Bounded: the name is data too, and may be as long or as deep as the file allows.
        const std::string name = node.contains("Name") ? describeJson(node["Name"]) : std::string("(unnamed)");
        // Long scene names are cut to describedNameLength characters with "..." appended.
        const std::string where = readName.size() > describedNameLength
                                      ? describeJson(readName.substr(0, describedNameLength)) + "..."
                                      : describeJson(readName);
        throw std::runtime_error("Scene node " + name + " has an invalid \"Count\" " + describeJson(count) +
                                 ": it must be a whole number from 0 to " + std::to_string(maxSceneNodeCount) +
                                 " (in " + where + ")");
    }
    // Booleans read as 1 and 0; anything else raises the library's type_error 302.
    return count.get<std::uint32_t>();
}

} // namespace

SceneNodeReader::SceneNodeReader(ArchetypeManager& manager, const std::string& name) : m_manager(manager), m_name(name)
{
}

SceneReadNode SceneNodeReader::read(const nlohmann::json& node)
{
    SceneReadNode result;
    if (node.is_object() && node.contains("Transform")) {
        for (const nlohmann::json& listed : node["Transform"]) {
            // Read from a copy: indexing a null entry turns it into an object, and a missing
            // "Type" then reads as null, without touching the caller's data.
            nlohmann::json entry = listed;
            const std::string type = entry["Type"].get<std::string>();
            auto transform = m_manager.m_transforms.find(type);
            if (transform == m_manager.m_transforms.end()) {
                throw std::runtime_error("Couldn't find archetype " + type);
            }
            const nlohmann::json transformData = entry.contains("Data") ? entry["Data"] : nlohmann::json();
            // The counts live in the reader, so they run across every node it reads: the second
            // RandomizeTransform anywhere in a scene "Level" is read as "Transform -
            // RandomizeTransform - Level (1)".
            unsigned& seen = m_transformsOfType[type];
            std::string readName = "Transform - " + type + " - " + m_name;
            if (seen > 0) {
                readName += " (" + std::to_string(seen) + ")";
            }
            ++seen;
            ArchetypeTransformData& transformType = transform->second;
            result.m_transforms.push_back(SceneNodeTransform{
                transformType.m_read(transformData, m_manager, readName, transformType.m_context), type});
        }
    }
    if (node.is_object() && node.contains("Count")) {
        result.m_count = readCount(node, m_name);
    }
    // Name and Archetype are required: at() throws when either is missing, after the transforms
    // above have already been read.
    result.m_name = node.at("Name").get<std::string>();
    result.m_archetype = node.at("Archetype").get<std::string>();
    return result;
}

std::vector<SceneReadNode> readSceneNodes(const nlohmann::json& data, ArchetypeManager& manager,
                                          const std::string& name, std::monostate&)
{
    std::vector<SceneReadNode> nodes;
    nodes.reserve(data.size());
    SceneNodeReader reader(manager, name);
    for (const nlohmann::json& node : data) {
        nodes.push_back(reader.read(node));
    }
    return nodes;
}

void writeSceneNodes(nlohmann::json& out, const std::vector<SceneReadNode>& nodes, ArchetypeManager& manager,
                     const std::string&, std::monostate&)
{
    out = nlohmann::json::array();
    for (const SceneReadNode& node : nodes) {
        nlohmann::json written = nlohmann::json::object();
        written["Name"] = node.m_name;
        written["Archetype"] = node.m_archetype;
        nlohmann::json transforms = nlohmann::json::array();
        for (const SceneNodeTransform& transform : node.m_transforms) {
            auto found = manager.m_transforms.find(transform.m_type);
            if (found == manager.m_transforms.end()) {
                throw std::runtime_error("Failed to find transform " + transform.m_type);
            }
            nlohmann::json transformData;
            found->second.m_write(transformData, transform.m_data, manager, transform.m_type,
                                  found->second.m_context);
            transforms.push_back(nlohmann::json{{"Type", transform.m_type}, {"Data", std::move(transformData)}});
        }
        written["Transform"] = std::move(transforms);
        // Count is always written, including the default 1, so a written file reads back to the
        // same counts.
        written["Count"] = node.m_count;
        out.push_back(std::move(written));
    }
}

std::vector<SceneReadNode> makeSceneNodes(const std::vector<SceneReadNode>& nodes, ArchetypeManager&,
                                          std::monostate&, std::monostate&)
{
    // The read nodes already serve as the made value, so making is a plain copy.
    return nodes;
}
