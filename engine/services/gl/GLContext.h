// Whether an OpenGL context is current. GL objects may only be deleted while it is:
// whatever is released after the window has gone skips its GL delete instead of
// calling into a dead context.
#pragma once

namespace GL {

bool hasContext();
void setHasContext(bool current);

}  // namespace GL
