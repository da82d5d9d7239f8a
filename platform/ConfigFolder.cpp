#include "platform/ConfigFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace Platform {
namespace {

std::filesystem::path homeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return home;

    // Services and some sandboxes start programs without HOME.
    long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || result == nullptr)
        return {};
    if (result->pw_dir == nullptr)
        return {};
    return result->pw_dir;
}

}  // namespace

std::filesystem::path userConfigFolder()
{
    // A relative XDG_CONFIG_HOME is invalid and must be ignored, or the
    // settings would follow the working directory around.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/')
        return configHome;

    std::filesystem::path home = homeFolder();
    if (home.empty())
        return {};
    return home / ".config";
}

}  // namespace Platform
