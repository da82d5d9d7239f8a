/*
 * Queues described callables and runs them later in one batch. post and postGuarded append to the
 * pending list. runAll takes that list, skips guarded entries whose guard has expired, and turns
 * each exception into the status line and an error log.
 */
#include "editor/ui/EditorActions.h"

#include <exception>
#include <utility>

#include "engine/core/Logger.h"

void EditorActions::post(std::string description, std::function<void()> action)
{
    m_pending.push_back(Pending{std::move(description), std::move(action), {}, false});
}

void EditorActions::postGuarded(std::string description, std::weak_ptr<const void> guard,
                                std::function<void()> action)
{
    m_pending.push_back(Pending{std::move(description), std::move(action), std::move(guard), true});
}

void EditorActions::runAll()
{
    // A moved-from vector is valid but unspecified; clearing it makes sure actions posted during
    // this run land in an empty list.
    std::vector<Pending> running = std::move(m_pending);
    m_pending.clear();
    for (Pending& pending : running) {
        if (pending.m_guarded && pending.m_guard.expired()) {
            continue;
        }
        try {
            pending.m_action();
            // Success also clears the status, so the status line always reflects the last action
            // that actually ran.
            m_status.clear();
        } catch (const std::exception& error) {
            m_status = pending.m_description + " failed: " + error.what();
            logError.log(m_status);
        } catch (...) {
            m_status = pending.m_description + " failed: unknown error";
            logError.log(m_status);
        }
    }
}
