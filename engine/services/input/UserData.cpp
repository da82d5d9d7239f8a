/*
 * Loads and saves the per-user settings file. readUserData turns the file into UserData and lets
 * every failure escape as an exception. LoadUserData catches all of them and returns the defaults,
 * first copying an existing but unreadable file aside. SaveUserData writes the JSON text to a
 * temporary file beside the target and renames it over the old file.
 */
#include "engine/services/input/UserData.h"

#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "engine/core/JsonHelpers.h"
#include "engine/core/Logger.h"
#include "engine/services/input/ControlsState.h"
#include "platform/ConfigFolder.h"

namespace {

UserData readUserData(const std::filesystem::path& file)
{
    std::ifstream stream(file);
    if (!stream.is_open())
        throw std::runtime_error("the file cannot be opened");

    // parse throws on malformed text, which ends in LoadUserData's catch like any other failure
    // here.
    const nlohmann::json value = nlohmann::json::parse(stream);
    checkJsonDepth(value, file.string());
    if (!value.is_object())
        throw std::runtime_error("the file does not hold a JSON object");

    UserData result;
    if (value.contains("Controls")) {
        result.Controls = readBindings(value.at("Controls"));
    } else {
        // No bindings at all would leave the game without any working input.
        logMessage.log("UserData has no \"Controls\"; using the default bindings");
        result.Controls = defaultUserData().Controls;
    }
    if (value.contains("Fullscreen"))
        result.Fullscreen = value.at("Fullscreen").get<bool>();
    if (value.contains("Mute"))
        result.Mute = value.at("Mute").get<bool>();
    return result;
}

// The save at exit writes the defaults over the file: a copy keeps the user's own
// settings (often one slip in a hand edit) where they can mend and restore them.
void keepUnreadableFile(const std::filesystem::path& file, const char* reason)
{
    std::filesystem::path kept = file;
    kept += ".bad";
    std::error_code error;
    // The error_code overload cannot throw, which matters because this runs inside LoadUserData's
    // catch. overwrite_existing means only the latest unreadable copy is kept.
    std::filesystem::copy_file(file, kept, std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        logError.log("Using default UserData", file.string(), " (", reason, "); it could not be kept as ",
                     kept.string(), ": ", error.message());
        return;
    }
    logWarn.log("Using default UserData", file.string(), " (", reason, "); the unreadable file is kept as ",
                kept.string());
}

nlohmann::json toJson(const UserData& data)
{
    return {{"Controls", writeBindings(data.Controls)}, {"Fullscreen", data.Fullscreen}, {"Mute", data.Mute}};
}

}  // namespace

const UserData& defaultUserData()
{
    // Built once, on the first call, and shared; LoadUserData returns copies of it.
    static const UserData defaults{defaultBindings(), true, false};
    return defaults;
}

std::filesystem::path userDataFolder()
{
    const std::filesystem::path config = Platform::userConfigFolder();
    if (config.empty())
        return {};
    return config / "Tavora";
}

std::filesystem::path userDataPath()
{
    const std::filesystem::path folder = userDataFolder();
    if (folder.empty())
        return {};
    return folder / "UserData.json";
}

UserData LoadUserData()
{
    return LoadUserData(userDataPath());
}

UserData LoadUserData(const std::filesystem::path& file)
{
    try {
        // Thrown so that an empty path takes the same route as any other failure: it is not a
        // regular file, so the result is the defaults and a Message line.
        if (file.empty())
            throw std::runtime_error("no user config folder is known");
        return readUserData(file);
    } catch (const std::exception& error) {
        std::error_code ignored;
        // A missing path, or one that is not a regular file, has nothing worth keeping, so no .bad
        // copy is tried.
        if (!std::filesystem::is_regular_file(file, ignored)) {
            logMessage.log("Using default UserData", file.string(), " (", error.what(), ")");
            return defaultUserData();
        }
        keepUnreadableFile(file, error.what());
        return defaultUserData();
    }
}

bool SaveUserData(const UserData& data)
{
    return SaveUserData(data, userDataPath());
}

bool SaveUserData(const UserData& data, const std::filesystem::path& file)
{
    if (file.empty()) {
        logError.log("UserData not saved: no user config folder is known");
        return false;
    }

    const std::filesystem::path folder = file.parent_path();
    std::error_code error;
    // An existing folder is not an error; only a failed creation stops the save.
    std::filesystem::create_directories(folder, error);
    if (error) {
        logError.log("UserData not saved: cannot create ", folder.string(), ": ", error.message());
        return false;
    }

    std::string text;
    try {
        // dump throws on strings that are not valid UTF-8; that becomes a false return instead of
        // an escaping exception.
        text = toJson(data).dump(4);
    } catch (const std::exception& dumpError) {
        logError.log("UserData not saved: ", dumpError.what());
        return false;
    }

    // Written beside the file and renamed over it: a crash or a full disk halfway
    // through leaves the previous settings intact.
    std::filesystem::path temporary = file;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing before the check makes the final flush part of it, so a write that fails only
        // when flushed is still caught.
        out.close();
        if (!out) {
            logError.log("UserData not saved: cannot write ", temporary.string());
            std::filesystem::remove(temporary, error);
            return false;
        }
    }

    // The temporary is in the same folder, so the rename stays on one filesystem and replaces the
    // old file with the complete new one.
    std::filesystem::rename(temporary, file, error);
    if (error) {
        logError.log("UserData not saved: cannot replace ", file.string(), ": ", error.message());
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    return true;
}
