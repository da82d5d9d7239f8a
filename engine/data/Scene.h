// A scene: a named set of objects built from a scene file. Every node of the file names
// an archetype; loading the scene makes an instance of it, applies the node's transforms
// and keeps it under the node's name. The scene operations (load, reload, unload) are
// members of the ArchetypeManager, which keeps every scene by name; a scene file is
// itself stored as an archetype of the built-in record type "Scene".
//
// Scene file: an array of nodes (or an object whose values are nodes, in key order):
//   [ { "Name": "Table", "Archetype": "TableEntity", "Count": 3,
//       "Transform": [ { "Type": "RandomizeTransform", "Data": { ... } } ] } ]
// "Count" (default 1, at most maxSceneNodeCount) gives the objects "Table", "Table (1)",
// "Table (2)".
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

class ArchetypeManager;

// A transform of a node: its name and its data, read once when the scene file is read.
struct SceneNodeTransform {
    std::any m_data;
    std::string m_type;
};

// The most instances one node may ask for: twice the editor's stress scene (one million
// entities), far above any real scene. A node at the bound, of an entity with a transform, a
// name and a colour, takes about 0.9 GB with its scene objects (some 450 bytes an instance)
// and loads in a few seconds; a larger count fails when the scene file is read, before
// anything is made, naming the node and the scene, instead of filling memory for minutes.
constexpr std::uint32_t maxSceneNodeCount = 2'000'000;

struct SceneReadNode {
    std::string m_name;
    std::string m_archetype;
    std::vector<SceneNodeTransform> m_transforms;
    std::uint32_t m_count = 1;
};

class Scene {
public:
    Scene(std::string name, std::shared_ptr<ArchetypeManager> context);

    // Rebuilds the scene from its stored file through the manager that built it.
    void reload();
    // Marks the scene not loaded and drops its objects; it stays registered.
    void unload();
    // Drops every object. The map is empty before the first object is destroyed, because an
    // object's destructor (an owning entity handle, a timer) may reach back into the scene.
    void clearObjects();

    bool m_loaded = true;
    std::string m_name;
    // The scene and its manager keep each other alive until the manager's clearScenes.
    std::shared_ptr<ArchetypeManager> m_context;
    std::unordered_map<std::string, std::any> m_objects;
};

// Reads the nodes of one scene file (or child list) one at a time, in order. Transform data
// is read under "Transform - <type> - <name>"; inline AddToEntity data turns that name into
// archetype names. A second transform of the same type in the list gets a suffix, so its
// archetypes never silently replace the first one's.
class SceneNodeReader {
public:
    SceneNodeReader(ArchetypeManager& manager, const std::string& name);
    SceneReadNode read(const nlohmann::json& node);

private:
    ArchetypeManager& m_manager;
    const std::string& m_name;
    std::unordered_map<std::string, unsigned> m_transformsOfType;
};

// The record type "Scene", which the manager registers itself. readSceneNodes is also
// the reader of the child list of "C: Child".
std::vector<SceneReadNode> readSceneNodes(const nlohmann::json& data, ArchetypeManager& manager,
                                          const std::string& name, std::monostate& context);
void writeSceneNodes(nlohmann::json& out, const std::vector<SceneReadNode>& nodes, ArchetypeManager& manager,
                     const std::string& name, std::monostate& context);
std::vector<SceneReadNode> makeSceneNodes(const std::vector<SceneReadNode>& nodes, ArchetypeManager& manager,
                                          std::monostate& context, std::monostate& instanceContext);
