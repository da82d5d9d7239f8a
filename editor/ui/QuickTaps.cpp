/*
 * Holds back key changes so that the library sees each one at a frame start. keyEvent passes a
 * change on at once only when its key has none waiting and the library has already seen the key's
 * last passed level; otherwise it queues the change. frameStarts records which keys changed since
 * the last frame, then passes on queued changes in order, at most one per key and only for keys
 * not among those.
 */
#include "editor/ui/QuickTaps.h"

#include <set>

#include <GLFW/glfw3.h>

void QuickTapKeeper::keyEvent(int key, int scancode, int action, int mods, const Sink& sink)
{
    if (action != GLFW_PRESS && action != GLFW_RELEASE) {
        sink(key, scancode, action, mods);
        return;
    }
    const bool down = action == GLFW_PRESS;
    Level& level = m_levels[key];
    bool latest = level.passed;
    bool keyWaits = false;
    // The last waiting change for the key decides the level it will end at.
    for (const Change& change : m_waiting) {
        if (change.key == key) {
            latest = change.action == GLFW_PRESS;
            keyWaits = true;
        }
    }
    if (latest == down) {
        // Nothing changes; behind a waiting change it would only repeat that one.
        if (!keyWaits) {
            sink(key, scancode, action, mods);
        }
        return;
    }
    // Example: a press passed on mid-frame leaves passed true and seen false, so the release that
    // follows in the same frame waits.
    if (!keyWaits && level.passed == level.seen) {
        level.passed = down;
        sink(key, scancode, action, mods);
        return;
    }
    m_waiting.push_back(Change{key, scancode, action, mods});
}

void QuickTapKeeper::frameStarts(const Sink& sink)
{
    // Keys changed since the last frame: the library sees that change in this one.
    std::set<int> changing;
    for (auto& [key, level] : m_levels) {
        if (level.passed != level.seen) {
            level.seen = level.passed;
            changing.insert(key);
        }
    }
    std::vector<Change> later;
    for (const Change& change : m_waiting) {
        // The insert fails for a key that already changed this frame or already took a waiting
        // change, so that change stays for a later frame.
        if (!changing.insert(change.key).second) {
            later.push_back(change);
            continue;
        }
        Level& level = m_levels[change.key];
        level.passed = change.action == GLFW_PRESS;
        level.seen = level.passed;
        sink(change.key, change.scancode, change.action, change.mods);
    }
    m_waiting = std::move(later);
}
