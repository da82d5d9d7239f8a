/*
 * Runs a level for the engine's phases. Phase Initialize numbers the seats and opens the
 * statistics, Update runs a frame, and Shutdown closes the statistics. startLevel first ends any
 * running level through StopWave, then reads the whole wave file, resets the counters and spawns
 * the first wave. Each frame, update writes the grade and highest streak into the level results,
 * then UpdateWaves advances the wave timer, spawns the next wave when due, steps the countdown,
 * seats one waiting customer and updates the seated ones. The waiting and seated lists index into
 * `waves`, so StopWave clears them before `waves`.
 */
#include "game/WaveManager.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "engine/core/Logger.h"
#include "engine/core/TimeChannels.h"
#include "game/GameRules.h"
#include "game/RequiredComponent.h"

namespace {

using HandlePointer = std::shared_ptr<Core::EntityHandle>;

// Applied each time the countdown text changes.
constexpr float countdownTextSize = 1.5f;
// The countdown text stands this far above its archetype's position.
constexpr float countdownTextRaise = 1.0f;

}  // namespace

// The base class is built before any member, so it gets its copy of `entities` before m_statistics
// takes it by move.
WaveManager::WaveManager(std::shared_ptr<Core::EntityManager> entities, std::shared_ptr<ArchetypeManager> archetypes,
                         std::shared_ptr<CustomerSystem> customers, std::shared_ptr<Core::TimingSystem> timing,
                         std::shared_ptr<ScoreSystem> scores, std::shared_ptr<ReviewSystem> reviews,
                         std::shared_ptr<MessageSystem> messages)
    : Core::System<CustomerComponent, Transform, SeatComponent, ScoreComponent, AttackComponent,
                   GL::GraphicsComponent, MoodIndicator, ParentComponent, ChildComponent, TextComponent,
                   NamedCustComponent>(entities),
      m_archetypes(std::move(archetypes)),
      m_customers(std::move(customers)),
      m_timing(std::move(timing)),
      m_scores(std::move(scores)),
      m_reviews(std::move(reviews)),
      m_messages(std::move(messages)),
      m_statistics(std::move(entities)) {
    // The timing system may be null; each use of m_timing below tests it first.
    if (!m_archetypes || !m_customers || !m_scores || !m_reviews || !m_messages) {
        throw std::invalid_argument(
            "The wave manager needs the archetypes, the customer, score, review and message systems");
    }
}

Core::SystemStatus WaveManager::run(Core::Phase phase) {
    if (phase == Core::Phases::Initialize) {
        init();
    } else if (phase == Core::Phases::Update) {
        update();
    } else if (phase == Core::Phases::Shutdown) {
        m_statistics.close();
    }
    return Core::SystemStatus::Continue;
}

void WaveManager::init() {
    waveTimer = 0.0f;
    numberSeats();
    m_statistics.open();
}

void WaveManager::update() {
    // Computed every frame, even when no level runs.
    m_messages->m_grade = gradeFor(m_scores->score, static_cast<float>(maxScore));
    // A running maximum, so the streak shown at the end is the best one reached, not the last.
    if (m_scores->streak > m_messages->m_highestStreak) m_messages->m_highestStreak = m_scores->streak;
    UpdateWaves();
}

// ---- a level's start and end

void WaveManager::startLevel(const std::string& waveFile) {
    // This ends the old level before the file is read. A refused file therefore leaves no level
    // running, with m_levelRunning false.
    StopWave();
    // Read whole before anything changes: a refused file starts nothing.
    std::vector<Wave> loaded =
        readWaveFile(waveFile, [this](const std::string& name) { return isCustomerArchetype(name); });
    // For example, waves of 3 and 4 customers give 7 customers and a maxScore of 21.
    std::int32_t count = 0;
    for (const Wave& wave : loaded) count += static_cast<std::int32_t>(wave.customers.size());

    waves = std::move(loaded);
    waveIndex = 0;
    waveTimer = 0.0f;
    countdownState = countdownNotStarted;
    countdownTimer = 0.0f;
    m_reviews->reviewNames.clear();
    // Set before SpawnWave, which needs `waves` and `waveIndex` in place. If any first-wave
    // customer fails, StopWave undoes everything and the error goes on to the caller.
    m_levelRunning = true;
    try {
        SpawnWave();
    } catch (...) {
        StopWave();
        throw;
    }
    // The counts and the score reset happen only once the first wave has spawned whole.
    customerCount = count;
    maxScore = 3 * count;
    logMessage.log("Total Num of Customers for this wave: ", customerCount);

    m_scores->resetLevel();
    // Results of an earlier level must not reach this level's end screen.
    m_messages->m_grade = 0;
    m_messages->m_ordersCompleted = 0;
    m_messages->m_itemsDelivered = 0;
    m_messages->m_highestStreak = 0;
}

// Errors are logged rather than thrown out of the level's end.
void WaveManager::stopLevel() {
    try {
        StopWave();
    } catch (const std::exception& error) {
        logError.log("Stopping the waves failed: ", error.what());
    }
}

void WaveManager::StopWave() {
    // This only logs. With 6 waves, lastWaves is 4, so a stop at waveIndex 1 to 3 while the timer
    // runs with over 2 s left is reported.
    const auto lastWaves = static_cast<std::int32_t>(waves.size()) - 2;
    if (m_timing && m_timing->active && waveIndex >= 1 && waveIndex < lastWaves && m_timing->remaining > 2.0f) {
        logError.log("The waves were stopped at wave ", waveIndex, " of ", waves.size(), " with ",
                     m_timing->remaining, " s of the level left");
        logError.log("or maybe you just exited out of the game early. BUT IF YOU DIDN'T, BEEEEEEEEEEEPPPP");
    }
    countdownState = countdownNotStarted;
    timerText.reset();
    // The seats may outlive the level (a scene of their own): free them for the next one.
    table<SeatComponent>().forEach([this](Core::EntityId, SeatComponent& seat) {
        if (seat.occupied) freeSeat(seat);
        return false;
    });
    // Both lists hold positions in `waves`, so they are emptied before `waves` is.
    m_waitingQueue.clear();
    m_seatedCustomers.clear();
    // Releases every customer's owning handle, which ends the customers still there.
    waves.clear();
    waveIndex = 0;
    m_levelRunning = false;
}

bool WaveManager::isCustomerArchetype(const std::string& name) const {
    const auto found = m_archetypes->m_archetypes.find(name);
    // A name counts only if it is a known archetype of type "Entity".
    return found != m_archetypes->m_archetypes.end() && found->second.m_type == "Entity";
}

// ---- waves

void WaveManager::SpawnWave() {
    std::exception_ptr firstError;
    const auto wave = static_cast<std::size_t>(waveIndex);
    // `at` throws if waveIndex is past the last wave.
    for (std::size_t customer = 0; customer < waves.at(wave).customers.size(); ++customer) {
        try {
            SpawnCustomer(CustomerSlot{wave, customer});
        } catch (const std::exception& error) {
            logError.log("Customer ", customer, " of wave ", waveIndex, " could not be spawned: ", error.what());
            if (!firstError) firstError = std::current_exception();
        }
    }
    // Printed even when some customers failed.
    std::cout << "Spawning wave " << waveIndex << std::endl;
    if (firstError) std::rethrow_exception(firstError);
}

void WaveManager::SpawnCustomer(const CustomerSlot& slot) {
    Customer& customer = record(slot);
    const std::string archetype = customerArchetypeName(customer);
    HandlePointer entity;
    try {
        // A wrong archetype type surfaces as std::bad_any_cast and is rethrown as a runtime_error
        // naming the archetype.
        entity = m_archetypes->getArchetypeAs<HandlePointer>(archetype);
    } catch (const std::bad_any_cast&) {
        throw std::runtime_error("The customer archetype \"" + archetype + "\" is not an entity");
    }
    if (!entity || !entity->m_id) throw std::runtime_error("The customer archetype \"" + archetype + "\" made no entity");
    // The archetype must carry a CustomerComponent. The error text names the archetype.
    CustomerComponent& state = requireComponent(table<CustomerComponent>(), *entity->m_id, "CustomerComponent",
                                                "The customer archetype \"" + archetype + "\"");
    state.pending = true;
    state.number = nextCustomerNumber++;
    // The entity goes into the record only after every check, so a refused customer leaves its
    // record without one.
    customer.entity = std::move(entity);
    std::cout << "Spawning Customer" << std::endl;
    // Customers queue in spawn order and are seated from this list.
    m_waitingQueue.push_back(slot);
}

void WaveManager::UpdateWaves() {
    if (!m_levelRunning) return;
    // Game time from channel 0, so the wave timer follows that clock.
    const auto deltaTime = static_cast<float>(getDeltaTime(0));
    waveTimer += deltaTime;
    // This runs only while a later wave exists; after the last wave only the countdown and the
    // customers advance.
    if (static_cast<std::size_t>(waveIndex) + 1 < waves.size()) spawnNextWave();
    UpdateCountdown(deltaTime);
    if (!m_waitingQueue.empty()) SeatNextCustomer();
    UpdateSeatedCustomers();
}

void WaveManager::spawnNextWave() {
    const Wave& current = waves[static_cast<std::size_t>(waveIndex)];
    const Wave& next = waves[static_cast<std::size_t>(waveIndex) + 1];
    // For example, a duration of 20 waits until waveTimer reaches 20.0. The timer is not reset
    // while it waits, so a seat shortage only delays the next wave.
    if (waveTimer < static_cast<float>(current.duration)) return;
    // A wave comes only when all of it can sit down; until then the timer runs on.
    if (CheckAvailableSeats() < static_cast<std::int32_t>(next.customers.size())) return;
    // Advanced first because SpawnWave reads waveIndex.
    ++waveIndex;
    try {
        SpawnWave();
    } catch (const std::exception&) {
        // Logged customer by customer; the rest of the wave plays.
    }
    waveTimer = 0.0f;
    const auto spawned = static_cast<std::size_t>(waveIndex);
    logMessage.log("Wave duration: ", waves[spawned].duration);
    if (spawned + 1 < waves.size()) logMessage.log("Next wave size: ", waves[spawned + 1].customers.size());
}

// ---- the start countdown

void WaveManager::UpdateCountdown(float deltaTime) {
    if (countdownState == countdownFinished) return;
    countdownTimer += deltaTime;
    // On the first frame the text entity is made and raised once, and the state then moves to
    // counting.
    if (countdownState == countdownNotStarted) {
        try {
            timerText = m_archetypes->getArchetypeAs<HandlePointer>(timerTextArchetype);
        } catch (const std::exception& error) {
            // The count still runs and starts the level timer; it is only not shown.
            logError.log("The start countdown is not shown: ", error.what());
        }
        if (timerText && timerText->m_id) {
            if (const std::optional<Transform*> transform = table<Transform>().get(*timerText->m_id)) {
                (*transform)->m_pos.y += countdownTextRaise;
            }
        }
        countdownState = countdownCounting;
    }
    if (countdownState == countdownCounting) {
        // 3 in the first second, 2 in the second, 1 in the third; a frame long enough to
        // pass them all goes straight to "Go".
        const auto shown = static_cast<std::int32_t>(std::trunc(countdownSeconds + 1.0f - countdownTimer));
        if (shown >= 1) {
            showCountdownText(std::to_string(std::min<std::int32_t>(shown, 3)));
            return;
        }
        countdownState = countdownGo;
    }
    if (countdownState == countdownGo) {
        showCountdownText("Go");
        // "Go" shows until the level's clock reaches 4 s, and the timer then starts.
        if (countdownTimer >= countdownSeconds + goSeconds) finishCountdown();
    }
}

void WaveManager::showCountdownText(const std::string& text) {
    if (!timerText || !timerText->m_id) return;
    const std::optional<TextComponent*> shown = table<TextComponent>().get(*timerText->m_id);
    // The text is written and marked dirty only when it changes, not on every frame of the same
    // number.
    if (!shown || (*shown)->m_text == text) return;
    (*shown)->m_text = text;
    (*shown)->m_size = glm::vec2(countdownTextSize, countdownTextSize);
    (*shown)->m_dirty = true;
}

void WaveManager::finishCountdown() {
    // The countdown text entity is released when it is no longer needed.
    timerText.reset();
    countdownState = countdownFinished;
    // This starts the level timer, unless there is no timing system.
    if (m_timing) m_timing->running = true;
}
