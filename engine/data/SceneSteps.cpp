/*
 * Builds the callable behind scene-change actions. The manager and the steps are moved into a
 * lambda, and each call visits the steps in list order, passing a load, reload or unload to the
 * manager according to the step's alternative.
 */
#include "engine/data/SceneSteps.h"

#include "engine/data/ArchetypeManager.h"

#include <type_traits>
#include <utility>

std::function<void(Core::EntityId)> createSceneFunctor(std::shared_ptr<ArchetypeManager> manager,
                                                       std::vector<SceneStep> steps)
{
    return [manager = std::move(manager), steps = std::move(steps)](Core::EntityId) {
        for (const SceneStep& step : steps) {
            std::visit(
                [&manager](const auto& action) {
                    using Action = std::decay_t<decltype(action)>;
                    if constexpr (std::is_same_v<Action, LoadScene>) {
                        manager->loadScene(manager, action.m_path, action.m_name, action.m_force);
                    } else if constexpr (std::is_same_v<Action, ReloadScene>) {
                        manager->reloadScene(manager, action.m_name, action.m_rebuild);
                    } else {
                        manager->unloadScene(action.m_name);
                    }
                },
                step);
        }
    };
}
