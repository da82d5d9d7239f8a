/*
 * Keeps one process-wide flag: setHasContext sets it, hasContext reports it.
 */
#include "engine/services/gl/GLContext.h"

namespace GL {

namespace {
bool contextCurrent = false;
}

bool hasContext() { return contextCurrent; }

void setHasContext(bool current) { contextCurrent = current; }

}  // namespace GL
