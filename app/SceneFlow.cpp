/*
 * Maps scene names to files under the data folder and passes loads and unloads to the archetype
 * manager, skipping work already done and logging each real change.
 */
#include "app/SceneFlow.h"

#include <utility>

#include "app/DataFileLoad.h"
#include "engine/core/Logger.h"
#include "engine/data/ArchetypeManager.h"

SceneFlow::SceneFlow(std::shared_ptr<ArchetypeManager> archetypes, std::string dataFolder)
    : m_archetypes(std::move(archetypes)), m_dataFolder(std::move(dataFolder)) {}

void SceneFlow::load(const std::string& name, bool force) {
    if (!force && isLoaded(name)) return;
    // The path is the folder and name joined as they are, so the folder must end with a separator,
    // as "Data/" does.
    loadSceneNamed(m_archetypes, m_dataFolder + name, name, force);
    logMessage.log("Loaded scene ", name);
}

void SceneFlow::unload(const std::string& name) {
    if (!isLoaded(name)) return;
    m_archetypes->unloadScene(name);
    logMessage.log("Unloaded scene ", name);
}

bool SceneFlow::isLoaded(const std::string& name) const { return m_archetypes->isSceneLoaded(name); }
