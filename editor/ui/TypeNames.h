// Type names for people: the run-time type information of GCC gives mangled names
// ("9Transform", "N2GL17GraphicsComponentE"); the editor shows them demangled
// ("Transform", "GL::GraphicsComponent"). Ids and keys keep using the type hash.
#pragma once

#include <string>

// The demangled form of a name the run-time type information gave; the name itself when
// it cannot be demangled.
std::string readableTypeName(const std::string& mangledName);
