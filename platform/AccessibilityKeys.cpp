/*
 * Both calls have empty bodies, so neither saves nor changes any setting.
 */
#include "platform/AccessibilityKeys.h"

namespace Platform {

void saveAccessibilityShortcutKeys() {}

void suppressAccessibilityShortcutKeys(bool) {}

}  // namespace Platform
