// Scene-change steps: the code-side way to switch screens. createSceneFunctor turns an
// ordered list of steps into one callable that a button action stores:
//
//   buttons->registerAction("LoadLevelSelectScene", createSceneFunctor(archetypes, {
//       LoadScene{"Data/LevelSelectScene.json", "LevelSelectScene.json", false},
//       UnloadScene{"startScreenScene.json"}}));
#pragma once

#include "engine/core/Types.h"

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class ArchetypeManager;

struct LoadScene {
    std::string m_path;
    std::string m_name;
    bool m_force = false;
};

struct ReloadScene {
    std::string m_name;
    bool m_rebuild = false;
};

struct UnloadScene {
    std::string m_name;
};

using SceneStep = std::variant<LoadScene, ReloadScene, UnloadScene>;

// Each call runs every step in order and ignores its argument (the id of the entity whose
// action fired). A failing step raises out of the call; the steps before it stay done.
// The callable keeps the manager alive.
std::function<void(Core::EntityId)> createSceneFunctor(std::shared_ptr<ArchetypeManager> manager,
                                                       std::vector<SceneStep> steps);
