#pragma once

// The path of a file of the repository (the game's data, art sources), for tests that
// check what ships.

#include <string>

namespace TestSupport {

inline std::string sourcePath(const std::string& relative) { return std::string(TAVORA_SOURCE_DIR) + "/" + relative; }

}  // namespace TestSupport
