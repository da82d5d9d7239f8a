/*
 * Wraps data-file loads so any failure comes back as a runtime_error that names the file, with the
 * original exception nested inside it. The two helpers route ArchetypeManager's archetype and
 * scene loads through it.
 */
#include "app/DataFileLoad.h"

#include <exception>
#include <stdexcept>

void loadDataFile(const std::string& path, const std::function<void()>& load) {
    try {
        load();
    } catch (const LoadInterrupted&) {
        // A stop request is not a fault of the file.
        throw;
    } catch (...) {
        // throw_with_nested must be called inside the catch, since it nests the exception
        // currently being handled.
        std::throw_with_nested(std::runtime_error("Could not load " + path));
    }
}

void loadArchetypeFileNamed(ArchetypeManager& archetypes, const std::string& path) {
    loadDataFile(path, [&] { archetypes.loadArchetypeFile(path); });
}

std::shared_ptr<Scene> loadSceneNamed(const std::shared_ptr<ArchetypeManager>& archetypes, const std::string& path,
                                      const std::string& name, bool force) {
    std::shared_ptr<Scene> scene;
    loadDataFile(path, [&] { scene = archetypes->loadScene(archetypes, path, name, force); });
    return scene;
}
