// The operating system's accessibility shortcut keys (pressing Shift five times and the
// like), which a game played with the keyboard should not trigger by accident. The game
// saves the user's settings at start, switches off the shortcuts of features the user has
// not switched on while it has the focus, and puts the saved settings back when it loses
// the focus and at exit. X11 desktops have no such shortcuts the game could switch, so on
// Linux these do nothing; the game calls them all the same.
#pragma once

namespace Platform {

void saveAccessibilityShortcutKeys();
// True: the shortcuts of features the user has not switched on are switched off.
// False: the saved settings are put back.
void suppressAccessibilityShortcutKeys(bool suppress);

}  // namespace Platform
