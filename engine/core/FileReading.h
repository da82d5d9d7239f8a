// Reading a whole file into memory, byte for byte (no line-ending translation).
#pragma once

#include <optional>
#include <string>

// The file's bytes, or nothing when it cannot be opened. Callers decide how to
// report a missing file.
std::optional<std::string> readWholeFile(const std::string& path);
