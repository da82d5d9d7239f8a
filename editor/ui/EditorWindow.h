// The bases of the editor's windows and the callables that make them. An editor window
// draws one frame of its own ImGui window in draw() and answers false to be closed; a
// property window edits one value in place through a getter it asks every frame, because
// the value may move (a container grows) or go (the entity dies) between two frames.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

class EditorWindow {
public:
    EditorWindow() = default;
    virtual ~EditorWindow() = default;
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // Draws one frame; false asks the editor system to close and delete the window.
    virtual bool draw() = 0;

    // A token that lives exactly as long as the window: deferred actions that reach back
    // into a window hold it weakly and are skipped when the window is gone.
    std::weak_ptr<const void> lifetime() const { return m_lifetime; }

    // Cleared by the close button of the window's frame.
    bool m_open = true;

private:
    std::shared_ptr<const void> m_lifetime = std::make_shared<int>(0);
};

// The address of the edited value, or nothing when the value no longer exists.
using PropertyGetter = std::function<std::optional<void*>()>;

class BasePropertyWindow : public EditorWindow {
public:
    BasePropertyWindow(const std::string& name, PropertyGetter getter)
        : m_getter(std::move(getter)), m_name(name)
    {
    }

    bool draw() override
    {
        drawProperty();
        return m_open;
    }
    virtual void drawProperty() = 0;

    // The edited value's address; nothing when the getter has none (or no getter is set).
    void* value() const
    {
        if (!m_getter) {
            return nullptr;
        }
        std::optional<void*> address = m_getter();
        return address ? *address : nullptr;
    }

    // A locked window survives the opening of another property window.
    bool m_locked = false;
    PropertyGetter m_getter;
    std::string m_name;
};

using PropertyFactory = std::function<std::unique_ptr<BasePropertyWindow>(const std::string& name, PropertyGetter getter)>;
using WindowFactory = std::function<std::unique_ptr<EditorWindow>()>;
