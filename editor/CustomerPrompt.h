// The delivery prompt over the player: a child entity named "CustomerPrompt" whose
// graphics are shown while the player touches a customer or a station.
#pragma once

#include "engine/core/EntityManager.h"

namespace Editor {

// Shows or hides every child of the player named "CustomerPrompt"; a player without one
// is left alone.
void setCustomerPromptVisible(Core::EntityManager& entities, Core::EntityId player, bool visible);

}  // namespace Editor
