// Stand-in resources: while they are on, the texture, shader and program caches and the
// mesh packages build objects that make no GL call at all, so the game's rules (materials,
// drawables, face swaps) run where there is no window or GL context, as in the tests. Keys,
// ids and reference counts behave exactly as with the real resources; a stand-in texture
// knows its size when its image can be read. Materials need no switch of their own: they
// only hold handles of the other kinds. Off by default; the program never turns it on.
#pragma once

namespace GL {

// Passed to the constructors that make a resource without a GL object.
struct WithoutGL {};

// Swaps the builders of the caches (and the mesh package maker). Resources already cached
// stay as they are: switch before the first one is made.
void useStandInResources(bool on);
bool usingStandInResources();

}  // namespace GL
