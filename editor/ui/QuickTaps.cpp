#include "editor/ui/QuickTaps.h"

#include <algorithm>

#include <GLFW/glfw3.h>

void QuickTapKeeper::keyEvent(int key, int scancode, int action, int mods, const Sink& sink)
{
    if (action == GLFW_PRESS) {
        // Down again before a held release was passed on: that release is over.
        drop(m_held, key);
        drop(m_due, key);
        m_pressedThisFrame.push_back(key);
    } else if (action == GLFW_RELEASE &&
               std::find(m_pressedThisFrame.begin(), m_pressedThisFrame.end(), key) != m_pressedThisFrame.end()) {
        m_held.push_back(Release{key, scancode, mods});
        return;
    }
    sink(key, scancode, action, mods);
}

void QuickTapKeeper::frameStarts(const Sink& sink)
{
    for (const Release& release : m_due) {
        sink(release.key, release.scancode, GLFW_RELEASE, release.mods);
    }
    m_due = std::move(m_held);
    m_held.clear();
    m_pressedThisFrame.clear();
}

void QuickTapKeeper::drop(std::vector<Release>& releases, int key)
{
    releases.erase(std::remove_if(releases.begin(), releases.end(), [key](const Release& release) { return release.key == key; }),
                   releases.end());
}
