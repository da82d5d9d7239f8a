// Runs the level a "LevelFile" object started: spawns its waves (the first at once, each
// next one once the current wave's duration has passed and enough seats are free), shows
// the start countdown "3", "2", "1", "Go" and then starts the level timer, seats one waiting
// customer per frame and drives each seated customer through its orders: walking in,
// placing each order, the pause after it, one statistics line per completed order, the
// review it leaves and walking out. Every frame it also turns the score into the grade
// letter of the level results.
//
// The countdown keeps its own clock from the level's start, so it ends whatever the
// number of waves and however long a frame takes.
//
// Customers are records inside `waves`, which does not change while a level runs; the
// waiting and seated lists hold their places in it. A level ends with StopWave (the level
// object goes), which drops every customer still there and frees the seats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/MessageSystem.h"
#include "engine/core/System.h"
#include "engine/core/Transform.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/data/ChildComponent.h"
#include "engine/services/gl/GraphicsComponent.h"
#include "engine/services/text/TextComponent.h"
#include "engine/services/time/TimingSystem.h"
#include "game/AttackComponent.h"
#include "game/CustomerComponent.h"
#include "game/CustomerSystem.h"
#include "game/LevelFile.h"
#include "game/OrderStatistics.h"
#include "game/ReviewSystem.h"
#include "game/ScoreComponent.h"
#include "game/ScoreSystem.h"
#include "game/SeatComponent.h"
#include "game/WaveFile.h"

class WaveManager
    : public Core::System<CustomerComponent, Transform, SeatComponent, ScoreComponent, AttackComponent,
                          GL::GraphicsComponent, MoodIndicator, ParentComponent, ChildComponent, TextComponent,
                          NamedCustComponent>,
      public LevelRunner {
public:
    // A customer's place in `waves`.
    struct CustomerSlot {
        std::size_t wave = 0;
        std::size_t customer = 0;
    };

    // The countdown states, read by the pause: it pauses a level only once the countdown
    // has begun, and never when no level runs.
    static constexpr std::int32_t countdownNotStarted = 0;
    static constexpr std::int32_t countdownCounting = 1;
    static constexpr std::int32_t countdownGo = 2;
    static constexpr std::int32_t countdownFinished = 3;
    // "3", "2" and "1" show for one second of game time each, then "Go" for one more.
    static constexpr float countdownSeconds = 3.0f;
    static constexpr float goSeconds = 1.0f;
    static constexpr const char* timerTextArchetype = "TimerTextEntity";
    // Walking speed per second of game time, halved by the step: 0.85 units a second.
    static constexpr float walkSpeed = 1.7f;

    WaveManager(std::shared_ptr<Core::EntityManager> entities, std::shared_ptr<ArchetypeManager> archetypes,
                std::shared_ptr<CustomerSystem> customers, std::shared_ptr<Core::TimingSystem> timing,
                std::shared_ptr<ScoreSystem> scores, std::shared_ptr<ReviewSystem> reviews,
                std::shared_ptr<MessageSystem> messages);

    // Phase 0 opens the statistics file, phase 3 updates, phase 6 closes the file. Always
    // Continue.
    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "Wave Manager"; }

    void init();
    // Grade letter and highest streak into the level results, then the level's frame.
    void update();
    void UpdateWaves();
    void UpdateCountdown(float deltaTime);

    // Ends the running level: the countdown and its text, every customer, the lists; the
    // seats are freed. Nothing is left running, so the pause is refused until a new level
    // starts its countdown.
    void StopWave();
    // Spawns every customer of wave `waveIndex` into the waiting list. A customer that
    // cannot be made is logged and left out; the first such error is thrown once the
    // others are spawned.
    void SpawnWave();

    std::int32_t CheckAvailableSeats() const;
    // Picks a free seat at random and gives it to the customer; none when no seat is free
    // or the customer has no entity.
    std::optional<Core::EntityId> GetAvailableSeat(const std::shared_ptr<Core::EntityHandle>& customer);
    void RemoveButtFromChair(Core::EntityId entity);
    void SeatNextCustomer();
    void PlaceOrder(Customer& record, std::int32_t orderIndex);
    void UpdateSeatedCustomers();

    bool levelRunning() const { return m_levelRunning; }
    const std::vector<CustomerSlot>& waitingQueue() const { return m_waitingQueue; }
    const std::vector<CustomerSlot>& seatedCustomers() const { return m_seatedCustomers; }
    Customer& record(const CustomerSlot& slot) { return waves.at(slot.wave).customers.at(slot.customer); }

    // Customers in all waves of the level's file, and the level's best possible score
    // (3 per customer), which the grade and the thermometer measure against.
    std::int32_t customerCount = 0;
    std::int32_t maxScore = 0;
    std::vector<Wave> waves;
    // Game time since the current wave spawned.
    float waveTimer = 0.0f;
    // The most recently spawned wave.
    std::int32_t waveIndex = 0;
    std::int32_t countdownState = countdownNotStarted;
    // Game time since the level started, for the countdown.
    float countdownTimer = 0.0f;
    std::shared_ptr<Core::EntityHandle> timerText;
    // Given to the next spawned customer; counts on across levels.
    std::int32_t nextCustomerNumber = 0;

protected:
    void startLevel(const std::string& waveFile) override;
    void stopLevel() override;

private:
    bool isCustomerArchetype(const std::string& name) const;
    void SpawnCustomer(const CustomerSlot& slot);
    void spawnNextWave();
    void showCountdownText(const std::string& text);
    void finishCountdown();
    void numberSeats();
    void freeSeat(SeatComponent& seat);
    // One seated customer's frame; false once it has left (or is gone).
    bool updateSeatedCustomer(const CustomerSlot& slot);
    void leave(Core::EntityId customer, const CustomerSlot& slot);
    void setMoodFaceVisible(Core::EntityId customer, bool visible);
    void giveReview(Core::EntityId customer, Customer& record);
    std::vector<glm::vec2> walkingPath(const CustomerComponent& customer) const;

    std::shared_ptr<ArchetypeManager> m_archetypes;
    std::shared_ptr<CustomerSystem> m_customers;
    std::shared_ptr<Core::TimingSystem> m_timing;
    std::shared_ptr<ScoreSystem> m_scores;
    std::shared_ptr<ReviewSystem> m_reviews;
    std::shared_ptr<MessageSystem> m_messages;
    OrderStatistics m_statistics;

    std::vector<CustomerSlot> m_waitingQueue;
    std::vector<CustomerSlot> m_seatedCustomers;
    bool m_levelRunning = false;
};
