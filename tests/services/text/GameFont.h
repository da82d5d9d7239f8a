#pragma once

// The font the build copies to Assets/Fonts/GameFont-Regular.ttf, read by the text
// tests straight from the Debian font package.
inline const char* const gameFontSource = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";
