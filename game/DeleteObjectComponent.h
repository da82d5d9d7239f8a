// A countdown to an entity's end, optionally fading it out meanwhile. Data may give an
// entity the component with its delay; the countdown starts only when code switches
// `active` on (the player controller does for a projectile that struck the player).
// DeleteObjectSystem then counts `remaining` down on the game clock and destroys the
// entity once it has run out. A `timer` of 0 means the component does nothing.
// Kept in a dense container.
#pragma once

struct DeleteObjectComponent {
    float timer = 0.0f;      // the whole delay, seconds
    float remaining = 0.0f;  // seconds left
    bool active = false;     // the countdown runs; never read from data
    bool fade = false;       // the entity's alpha follows the countdown
};
