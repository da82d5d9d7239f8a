// The editor's browsing windows: the archetypes, the live entities and their components,
// the scenes and their objects, a folder of the file system from which JSON files are read
// as archetype files or scenes, and the library's demonstration window. Lists are shown
// sorted by name, so they stay put while the model changes. Whatever a button changes is
// recorded as an editor action (ImguiSystem::actions) and happens after the frame.
#pragma once

#include <memory>
#include <string>

#include "editor/ui/EditorWindow.h"
#include "engine/core/EntityManager.h"

class ArchetypeManager;
class ImguiSystem;

class ArchetypeWindow : public EditorWindow {
public:
    ArchetypeWindow(std::shared_ptr<ArchetypeManager> archetypes, ImguiSystem& editor);
    bool draw() override;

    std::string m_search;

private:
    std::shared_ptr<ArchetypeManager> m_archetypes;
    ImguiSystem& m_editor;
};

class EntityViewerEditor : public EditorWindow {
public:
    // debugFlags: the container whose entities get no "Open Editor" (may be null).
    EntityViewerEditor(std::shared_ptr<Core::EntityManager> entities,
                       std::shared_ptr<Core::StaticComponentContainer> debugFlags, ImguiSystem& editor);
    bool draw() override;

    std::string m_search;

private:
    std::string entityName(Core::EntityId id) const;
    void drawEntityRow(Core::EntityId id, const std::string& name);

    std::shared_ptr<Core::EntityManager> m_entities;
    std::shared_ptr<Core::StaticComponentContainer> m_debugFlags;
    ImguiSystem& m_editor;
};

class SceneViewerWindow : public EditorWindow {
public:
    SceneViewerWindow(std::shared_ptr<ArchetypeManager> archetypes, ImguiSystem& editor);
    bool draw() override;

    std::string m_newObjectName;
    std::string m_search;

private:
    void drawScene(const std::string& sceneName);
    void drawCreateMenu(const std::string& sceneName);

    std::shared_ptr<ArchetypeManager> m_archetypes;
    ImguiSystem& m_editor;
};

class FileEditorWindow : public EditorWindow {
public:
    // Starts in the working directory; std::filesystem::filesystem_error when it cannot be read.
    FileEditorWindow(std::shared_ptr<ArchetypeManager> archetypes, ImguiSystem& editor);
    bool draw() override;

    // One level up: "./" and "../" paths grow by "../", any other path loses its last part.
    static std::string parentPath(const std::string& path);

    std::string m_pathInput;
    std::string m_currentDirectory;

private:
    void drawListing();

    std::shared_ptr<ArchetypeManager> m_archetypes;
    ImguiSystem& m_editor;
    // The last listing error logged, so a folder that cannot be read is logged once.
    std::string m_lastListingError;
};

class DemoWindow : public EditorWindow {
public:
    bool draw() override;
};

// The getters the windows give their property windows.
// A pointer into the stored record of the archetype; nothing when it is gone.
PropertyGetter archetypeGetter(std::weak_ptr<ArchetypeManager> archetypes, std::string name);
// The address of a handle that the getter itself keeps (a non-owning one for the entity).
PropertyGetter entityGetter(std::shared_ptr<Core::EntityHandle> handle);
// The stored value of a scene object; nothing when the scene or the object is gone.
PropertyGetter sceneObjectGetter(std::weak_ptr<ArchetypeManager> archetypes, std::string sceneName,
                                 std::string objectName);
