// Stand-in fonts: while they are on, the font cache makes a `Font::WithoutFile` for every
// path instead of reading and rasterising the file, so texts can be made where the font
// files are not at hand (the tests of the game's rules). Keys, ids, reference counts and
// the text materials behave as with real fonts; every text lays out with zero width. Off
// by default; the program never turns it on.
#pragma once

void useStandInFonts(bool on);
