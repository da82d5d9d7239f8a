// Where the running program lies. The game keeps its Data/ and Assets/ folders next to
// its program and works from that folder, whatever folder it was started from.
#pragma once

#include <filesystem>

namespace Platform {

// The running program's file, symbolic links resolved. Throws std::runtime_error when
// the system cannot say.
std::filesystem::path executablePath();

// The folder that holds the running program.
std::filesystem::path executableFolder();

}  // namespace Platform
