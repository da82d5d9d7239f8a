// The editor build's debug keys: 1, 3 and 4 load the stress scenes, 5 the gameplay
// scene (each under its own file path as scene name, rebuilt when loaded already), U
// unloads the scene loaded last and R rebuilds it. A scene that fails to load is logged;
// the editor goes on.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "engine/core/System.h"

class ArchetypeManager;

namespace Editor {

constexpr int key1 = 49, key3 = 51, key4 = 52, key5 = 53, keyU = 85, keyR = 82;

class CheatSystem : public Core::System<> {
public:
    CheatSystem(std::shared_ptr<Core::EntityManager> entities, std::shared_ptr<ArchetypeManager> archetypes,
                std::ostream& out);

    // Phase 3: the key test. Always Continue.
    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "Editor Cheat System"; }
    void update();
    void loadCheatScene(const std::string& file);

    std::string currentScene = "Data/baseScene.json";

private:
    void unloadCurrent();
    void reloadCurrent();

    std::shared_ptr<ArchetypeManager> m_archetypes;
    std::ostream& m_out;
};

}  // namespace Editor
