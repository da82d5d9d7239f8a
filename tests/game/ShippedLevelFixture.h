// A level of the game's own data played headless: the shipped archetype files loaded the way
// the program loads them, the level's scene (chef, stations, seats) and its background, and
// the level's own wave file started by the scene's "LevelFile" object. frame() runs one frame
// of the gameplay in the run list's order: the frame start drops handled contacts, then the
// projectile patterns, physics and the colliders, the player controller, the score, the
// customers, the waves and the timed deletion. The test steers the chef through the controls'
// movement vector and "Ok", as a player would. 0.125 s frames keep the clocks' sums exact.
//
//   ShippedLevel level("levelTwo.json", "Level2BackgroundScene.json");
//   level.frame();
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/gl/ScreenShakeSystem.h"
#include "engine/services/physics/ColliderSystem.h"
#include "engine/services/physics/PhysicsSystem.h"
#include "engine/services/time/SceneTimer.h"
#include "game/BulletPatternSystem.h"
#include "game/DeleteObjectSystem.h"
#include "game/PlayerControllerSystem.h"
#include "tests/game/GameTestFixture.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempDirectory.h"

namespace GameTest {

// The archetype files a level's scenes draw on, in the order the program reads them
// ("Data/youWinArchetypes.json" first: the customer system reads it before any other data).
inline void loadShippedLevelArchetypes(const std::shared_ptr<ArchetypeManager>& archetypes) {
    using TestSupport::sourcePath;
    archetypes->loadArchetypeFile(sourcePath("Data/youWinArchetypes.json"));
    archetypes->loadArchetypeFile(sourcePath("Data/basicArchetypes.json"));
    // Rebuilt from the program's mesh package, which replaces the test fixture's.
    archetypes->loadScene(archetypes, sourcePath("Data/baseScene.json"), "baseScene.json", true);
    archetypes->loadArchetypeFile(sourcePath("Data/AnimationArchetypes.json"));
    archetypes->loadScene(archetypes, sourcePath("Data/Animations.json"), "Animations.json", true);
    for (const char* file : {"Data/LevelBackgroundArchetypes.json", "Data/gameplayArchetypes.json",
                             "Data/reviewArchetypes.json", "Data/bulletArchetypes.json"}) {
        archetypes->loadArchetypeFile(sourcePath(file));
    }
}

// Starts the wave files the level scenes name (relative to the game folder) on a wave
// manager made after the records were registered.
class ShippedLevelRunner : public LevelRunner {
public:
    std::weak_ptr<LevelRunner> waves;

protected:
    void startLevel(const std::string& waveFile) override {
        if (const std::shared_ptr<LevelRunner> runner = waves.lock()) {
            m_start = runner->beginLevel(TestSupport::sourcePath(waveFile));
        }
    }
    void stopLevel() override {
        if (const std::shared_ptr<LevelRunner> runner = waves.lock()) runner->endLevel(m_start);
    }

private:
    std::uint64_t m_start = 0;
};

class ShippedLevelFixture : public GameFixture {
protected:
    static constexpr double step = 0.125;

    ShippedLevelFixture() : ShippedLevelFixture(std::make_shared<ShippedLevelRunner>()) {}

    ~ShippedLevelFixture() override {
        archetypes->clearScenes();
        waves->run(Core::Phases::Shutdown);
        frameTime = m_savedFrameTime;
        totalTime = m_savedTotalTime;
        timeChannels = m_savedChannels;
    }

    // Loads the level's scene and its background as the level select does; the scene's
    // "LevelFile" starts its waves.
    void loadLevel(const std::string& scene, const std::string& background) {
        archetypes->loadScene(archetypes, TestSupport::sourcePath("Data/" + scene), scene, true);
        archetypes->loadScene(archetypes, TestSupport::sourcePath("Data/" + background), background, true);
        table<PlayerComponent>().forEach([this](Core::EntityId id, PlayerComponent&) {
            chef = id;
            return true;
        });
        if (!chef) throw std::runtime_error("The level " + scene + " has no chef");
    }

    // One frame in the run list's order, "Ok" pressed in it when asked.
    void frame(bool ok = false) {
        frameTime = step;
        totalTime += step;
        controls.m_actionStates[static_cast<std::size_t>(ControlAction::Ok)] =
            ok ? ActionState::PressedThisFrame : ActionState::Up;
        messages->run(Core::Phases::FrameStart);
        bullets->run(Core::Phases::Update);
        physics->run(Core::Phases::Update);
        colliders->run(Core::Phases::Update);
        player->run(Core::Phases::Update);
        scores->run(Core::Phases::Update);
        customers->run(Core::Phases::Update);
        waves->run(Core::Phases::Update);
        deletion->run(Core::Phases::Update);
        controls.m_actionStates[static_cast<std::size_t>(ControlAction::Ok)] = ActionState::Up;
    }

    // Runs frames until the test holds or the frames run out; whether it held.
    template <class Test>
    bool frameUntil(Test test, int limit = 2000) {
        for (int count = 0; count < limit; ++count) {
            if (test()) return true;
            frame();
        }
        return test();
    }

    // The customer of a wave's record (wave and customer index) once it sits with its order
    // placed; none before and after.
    std::optional<Core::EntityId> seatedCustomer(std::size_t wave, std::size_t customer) {
        if (wave >= waves->waves.size() || customer >= waves->waves[wave].customers.size()) return std::nullopt;
        const Customer& record = waves->waves[wave].customers[customer];
        if (!record.entity || !record.entity->m_id) return std::nullopt;
        const CustomerComponent* state = component<CustomerComponent>(*record.entity->m_id);
        if (state == nullptr || state->walking || state->pending) return std::nullopt;
        return *record.entity->m_id;
    }

    glm::vec2& positionOf(Core::EntityId entity) { return component<Transform>(entity)->m_pos; }
    CustomerComponent& stateOf(Core::EntityId customer) { return *component<CustomerComponent>(customer); }

    template <class T>
    Core::ComponentContainer<T>& table() {
        return *entities->getTable<T>();
    }

    TestSupport::TempDirectory folder;
    // The order statistics file goes to the working directory.
    TestSupport::ScopedWorkingDirectory workingDirectory{folder.path()};
    TestSupport::SoundRecorder sounds{*sound};
    std::shared_ptr<ScoreSystem> scores = std::make_shared<ScoreSystem>(entities, archetypes, nullptr);
    std::shared_ptr<ReviewSystem> reviews = std::make_shared<ReviewSystem>(entities, archetypes);
    std::shared_ptr<CustomerSystem> customers = std::make_shared<CustomerSystem>(
        entities, messages, archetypes, sound, scores, transforms, nullptr, &controls);
    std::shared_ptr<Core::TimingSystem> timing =
        std::make_shared<Core::TimingSystem>(entities, archetypes, nullptr, nullptr);
    std::shared_ptr<WaveManager> waves =
        std::make_shared<WaveManager>(entities, archetypes, customers, timing, scores, reviews, messages);
    std::shared_ptr<ColliderSystem> colliders = std::make_shared<ColliderSystem>(entities, transforms);
    std::shared_ptr<PhysicsSystem> physics = std::make_shared<PhysicsSystem>(entities, transforms, colliders, messages);
    std::shared_ptr<ScreenShakeSystem> shake = std::make_shared<ScreenShakeSystem>(entities, graphics);
    std::shared_ptr<PlayerControllerSystem> player =
        std::make_shared<PlayerControllerSystem>(entities, messages, archetypes, sound, scores, shake, &controls);
    std::shared_ptr<BulletPatternSystem> bullets = std::make_shared<BulletPatternSystem>(entities);
    std::shared_ptr<DeleteObjectSystem> deletion = std::make_shared<DeleteObjectSystem>(entities);
    std::optional<Core::EntityId> chef;

private:
    explicit ShippedLevelFixture(std::shared_ptr<ShippedLevelRunner> runner) : GameFixture(runner) {
        runner->waves = waves;
        registerSceneTimerRecord(*archetypes, timing);
        loadShippedLevelArchetypes(archetypes);
        waves->run(Core::Phases::Initialize);
        customers->loadAnimations();
        player->run(Core::Phases::AfterFirstLoad);
        setTimeScale(0, 1.0);
        frameTime = step;
        totalTime = 0.0;
    }

    double m_savedFrameTime = frameTime;
    double m_savedTotalTime = totalTime;
    std::vector<TimeChannel> m_savedChannels = timeChannels;
};

}  // namespace GameTest
