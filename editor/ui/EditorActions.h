// What the user asked for while the editor's windows were drawn. Widgets record an action
// (a description and a callable) instead of changing the model in the middle of a frame;
// the editor system runs the recorded actions after every window is drawn and closed. So
// nothing is changed in a container while a window walks it, and an action that throws
// (a malformed file, a scene without its file) cannot leave a window half drawn: each runs
// in its own try/catch, its error is logged and kept as the one status line the toolbar
// shows, and the next action runs as usual.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class EditorActions {
public:
    void post(std::string description, std::function<void()> action);
    // The same for an action that reaches into an object (a window, through
    // EditorWindow::lifetime): it is skipped when that object is gone by the time it runs.
    void postGuarded(std::string description, std::weak_ptr<const void> guard, std::function<void()> action);

    // Runs the recorded actions in the order they were recorded and forgets them. Actions
    // recorded while they run wait for the next call.
    void runAll();

    std::size_t pendingCount() const { return m_pending.size(); }

    // "<description> failed: <error>" of the last action that failed, empty when the last
    // action that ran succeeded (or none ran yet).
    const std::string& statusLine() const { return m_status; }
    // For errors raised outside the actions (a window's draw), already logged by the caller.
    void setStatusLine(std::string text) { m_status = std::move(text); }
    void clearStatus() { m_status.clear(); }

private:
    struct Pending {
        std::string m_description;
        std::function<void()> m_action;
        std::weak_ptr<const void> m_guard;
        bool m_guarded = false;
    };

    std::vector<Pending> m_pending;
    std::string m_status;
};
