// Loading data files so that their errors name them: a parser's message says where in a
// file it failed but not which file, and the player sees no more than that one line.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/data/ArchetypeManager.h"

// Runs `load`, which reads the data file `path`. An error it raises is raised again as a
// std::runtime_error "Could not load <path>" with the original nested in it.
void loadDataFile(const std::string& path, const std::function<void()>& load);

// ArchetypeManager::loadArchetypeFile and ArchetypeManager::loadScene through loadDataFile.
void loadArchetypeFileNamed(ArchetypeManager& archetypes, const std::string& path);
std::shared_ptr<Scene> loadSceneNamed(const std::shared_ptr<ArchetypeManager>& archetypes, const std::string& path,
                                      const std::string& name, bool force);
