/*
 * Turns debug key presses into scene loads, an unload and a reload through the archetype manager,
 * and prints each action to the given stream. Only the Update phase does anything. currentScene
 * holds the last path passed to loadCheatScene, and U and R act on that path. Every load passes
 * the file path as both the file and the scene name, so the same key always targets the same scene
 * entry.
 */
#include "editor/CheatSystem.h"

#include <exception>

#include "editor/EditorInput.h"
#include "engine/core/Logger.h"
#include "engine/data/ArchetypeManager.h"

namespace Editor {

CheatSystem::CheatSystem(std::shared_ptr<Core::EntityManager> entities, std::shared_ptr<ArchetypeManager> archetypes,
                         std::ostream& out)
    : Core::System<>(std::move(entities)), m_archetypes(std::move(archetypes)), m_out(out) {}

Core::SystemStatus CheatSystem::run(Core::Phase phase) {
    if (phase == Core::Phases::Update) update();
    return Core::SystemStatus::Continue;
}

void CheatSystem::update() {
    // While game keys are disabled no key is tested at all.
    if (!gameKeysEnabled()) return;
    // The 1, 3 and 4 tests are separate ifs, so several of them can load in one frame; 5, U and R
    // form an else-if chain, so 5 wins over U and U wins over R.
    if (keyPressedThisFrame(key1)) loadCheatScene("Data/snakeScene100k.json");
    if (keyPressedThisFrame(key3)) loadCheatScene("Data/snakeScene.json");
    if (keyPressedThisFrame(key4)) loadCheatScene("Data/snakeScene1m.json");
    if (keyPressedThisFrame(key5)) {
        loadCheatScene("Data/gameplayScene.json");
    } else if (keyPressedThisFrame(keyU)) {
        unloadCurrent();
    } else if (keyPressedThisFrame(keyR)) {
        reloadCurrent();
    }
}

void CheatSystem::loadCheatScene(const std::string& file) {
    // currentScene is set before the load is tried, so after a failed load U and R still target
    // the failed path.
    currentScene = file;
    m_out << "Loading " << file << '\n';
    try {
        m_archetypes->loadScene(m_archetypes, file, file, true);
    } catch (const std::exception& error) {
        logError.log("Debug key could not load ", file, ": ", error.what());
    }
}

void CheatSystem::unloadCurrent() {
    m_out << "Unloading " << currentScene << '\n';
    // The scene is looked up first; a missing scene only gives a warning, and unloadScene is not
    // called.
    if (!m_archetypes->findScene(currentScene)) {
        logWarn.log("No scene named ", currentScene, " to unload");
        return;
    }
    m_archetypes->unloadScene(currentScene);
}

void CheatSystem::reloadCurrent() {
    m_out << "Reloading " << currentScene << '\n';
    try {
        // The reload is the same loadScene call used for the first load, made again with the
        // current path.
        m_archetypes->loadScene(m_archetypes, currentScene, currentScene, true);
    } catch (const std::exception& error) {
        logError.log("Debug key could not reload ", currentScene, ": ", error.what());
    }
}

}  // namespace Editor
