// Where per-user settings live on this operating system: the roaming settings
// folder the game keeps its own folder of settings in.
#pragma once

#include <filesystem>

namespace Platform {

// $XDG_CONFIG_HOME when it is set to an absolute path, else ~/.config.
// Empty when neither the environment nor the password database names a home.
std::filesystem::path userConfigFolder();

}  // namespace Platform
