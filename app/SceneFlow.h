// Loading and unloading the game's screens by scene name: the scene "X" is the file
// "Data/X". Every scene actually loaded or unloaded writes one Message line to the log
// ("Loaded scene X", "Unloaded scene X"), so a run's flow can be followed there; a scene
// file that is missing or malformed raises an error naming the file.
#pragma once

#include <memory>
#include <string>

class ArchetypeManager;

class SceneFlow {
public:
    explicit SceneFlow(std::shared_ptr<ArchetypeManager> archetypes, std::string dataFolder = "Data/");

    // A scene that is not loaded is built; a loaded one is rebuilt only when `force` is set.
    void load(const std::string& name, bool force = true);
    // Unloading a scene that is not loaded does nothing.
    void unload(const std::string& name);
    bool isLoaded(const std::string& name) const;

    ArchetypeManager& archetypes() const { return *m_archetypes; }
    const std::shared_ptr<ArchetypeManager>& archetypesPointer() const { return m_archetypes; }

private:
    std::shared_ptr<ArchetypeManager> m_archetypes;
    std::string m_dataFolder;
};

// The scene names of the game's screens.
namespace Scenes {
constexpr const char* base = "baseScene.json";
constexpr const char* animations = "Animations.json";
constexpr const char* logo = "LogoScene.json";
constexpr const char* startScreen = "startScreenScene.json";
constexpr const char* options = "OptionsScreenScene.json";
constexpr const char* levelSelect = "LevelSelectScene.json";
constexpr const char* howToPlay = "HowToPlayScene.json";
constexpr const char* credits = "CreditsScene.json";
constexpr const char* levelOne = "gameplayScene.json";
constexpr const char* levelOneBackground = "backgroundScene.json";
constexpr const char* levelTwo = "levelTwo.json";
constexpr const char* levelTwoBackground = "Level2BackgroundScene.json";
constexpr const char* levelThree = "levelThree.json";
constexpr const char* levelThreeBackground = "Level3BackgroundScene.json";
constexpr const char* pauseMenu = "PauseMenuScene.json";
constexpr const char* reviewBoard = "reviewScene.json";
constexpr const char* endScreen = "EndScreenScene.json";
constexpr const char* mascot = "MascotScene.json";
}  // namespace Scenes
