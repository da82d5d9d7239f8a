// Marks an entity the mouse cursor can hover. The hover system writes `hovered`
// every frame; buttons and the focus navigation read it.
#pragma once

#include <cstdint>
#include <optional>

struct HoverComponent {
    // Only components on the highest layer in use can be hovered; a component
    // without a layer only while no enabled component has one.
    std::optional<std::int32_t> Layer;
    bool hovered = false;
    // A disabled component is never hovered and does not count for the top layer.
    bool Enabled = true;
};
