// The per-user settings kept between runs (control bindings, fullscreen, mute) and
// their file, <user config folder>/Tavora/UserData.json:
//   {"Controls": [{"Raw": input, "Input": action name}, ...], "Fullscreen": true, "Mute": false}
#pragma once

#include <filesystem>

#include "engine/services/input/ControlInput.h"

struct UserData {
    ControlBindings Controls;
    bool Fullscreen = false;
    bool Mute = false;
};

// The 17 default bindings, fullscreen on, sound on: a first run starts fullscreen.
const UserData& defaultUserData();

// <user config folder>/Tavora and the file in it; empty when the system names no
// config folder (no home), in which case nothing is read or written.
std::filesystem::path userDataFolder();
std::filesystem::path userDataPath();

// Never throws. A file that cannot be read or parsed, is not a JSON object, or holds
// a malformed value gives the defaults and logs "Using default UserData" and the path.
// Such a file, when there is one, is first copied to UserData.json.bad beside it
// (replacing an older copy) and the line is a Warn naming both files; a missing file
// is a Message. A file without "Controls" keeps its flags and gets the default bindings.
UserData LoadUserData();
UserData LoadUserData(const std::filesystem::path& file);

// Creates the folder when needed and replaces the file through a temporary file in the
// same folder, so a failed save leaves the previous file whole. Never throws: a failure
// is logged and reported as false.
bool SaveUserData(const UserData& data);
bool SaveUserData(const UserData& data, const std::filesystem::path& file);
