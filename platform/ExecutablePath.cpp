/*
 * Reads the /proc/self/exe link to locate the running program; the folder is that path's parent.
 */
#include "platform/ExecutablePath.h"

#include <stdexcept>
#include <system_error>

namespace Platform {

std::filesystem::path executablePath() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    // An empty link target is treated like a failed read.
    if (error || path.empty()) {
        throw std::runtime_error("Could not find the running program's path: " + error.message());
    }
    return path;
}

std::filesystem::path executableFolder() { return executablePath().parent_path(); }

}  // namespace Platform
