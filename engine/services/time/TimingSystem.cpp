/*
 * Keeps the frame clock and the single scene countdown. run stamps the clock, seeds the C
 * generator and creates the stopwatch in Initialize, measures the previous frame in FrameStart and
 * counts the countdown down in Update. armCountdown and dropCountdown share one generation
 * counter, so a drop takes effect only for the most recent arm. Every countdown state change (arm,
 * drop, expiry) restarts the stopwatch, which exists only after Initialize.
 */
#include "engine/services/time/TimingSystem.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/Logger.h"
#include "engine/core/TimeChannels.h"
#include "engine/services/input/ButtonSystem.h"
#include "engine/services/sound/SoundSystem.h"

namespace Core {

namespace {

constexpr float tickingWarningSeconds = 5.0f;

}  // namespace

TimingSystem::TimingSystem(std::shared_ptr<EntityManager> entityManager,
                           std::shared_ptr<ArchetypeManager> archetypeManager,
                           std::shared_ptr<ButtonSystem> buttonSystem, std::shared_ptr<SoundSystem> soundSystem,
                           Clock clock)
    : System<>(std::move(entityManager)),
      m_archetypeManager(std::move(archetypeManager)),
      m_buttonSystem(std::move(buttonSystem)),
      m_soundSystem(std::move(soundSystem)),
      m_clock(clock ? std::move(clock) : Clock(steadyClockNanoseconds)),
      m_lastFrameStamp(m_clock())
{
}

SystemStatus TimingSystem::run(Phase phase)
{
    if (phase == Phases::Initialize) {
        m_lastFrameStamp = m_clock();
        // The seed is the low 32 bits of the clock stamp.
        std::srand(static_cast<unsigned int>(static_cast<std::uint64_t>(m_lastFrameStamp) & 0xffffffffu));
        // Before this runs m_stopwatch is null and restartStopwatch does nothing.
        m_stopwatch = std::make_shared<GameTimer>();
    } else if (phase == Phases::FrameStart) {
        measureFrame();
    } else if (phase == Phases::Update) {
        updateCountdown();
    }
    return SystemStatus::Continue;
}

void TimingSystem::restartClock()
{
    m_lastFrameStamp = m_clock();
}

void TimingSystem::measureFrame()
{
    const std::int64_t delta = m_clock() - m_lastFrameStamp;
    m_lastFrameStamp = m_clock();
    // Nanoseconds become seconds and are clamped: 16,666,667 ns gives about 0.0167 s, a 2 s stall
    // gives maxFrameTime 0.25, and a negative delta gives 0.
    frameTime = std::clamp(static_cast<double>(delta) / 1'000'000'000.0, 0.0, maxFrameTime);
    totalTime += frameTime;
}

void TimingSystem::updateCountdown()
{
    if (!active || !running)
        return;

    // The subtraction is done in double and stored back as float.
    remaining = static_cast<float>(static_cast<double>(remaining) - getDeltaTime(0));
    // With 0.01 s left and a 0.0167 s frame, remaining drops below zero and the countdown expires
    // this frame.
    if (remaining <= 0.0f) {
        restartStopwatch();
        tickPlayed = false;
        active = false;
        remaining = 0.0f;
        // The state is cleared first: the action may load a scene that arms a new countdown.
        const std::string expired = action;
        if (!m_buttonSystem || !m_buttonSystem->invokeAction(expired))
            logWarn.log("Countdown ran out, but its action \"", expired, "\" is not registered");
        return;
    }
    // tickPlayed is reset on every arm, drop and expiry, so the sound plays at most once per armed
    // countdown.
    if (remaining < tickingWarningSeconds && !tickPlayed) {
        if (m_soundSystem)
            m_soundSystem->playSound("ticking", "");
        tickPlayed = true;
    }
}

std::uint64_t TimingSystem::armCountdown(const std::string& actionName, float seconds)
{
    action = actionName;
    remaining = seconds;
    active = true;
    running = false;
    tickPlayed = false;
    restartStopwatch();
    // Generations start at 1, so 0 never names an armed countdown.
    return ++m_generation;
}

void TimingSystem::dropCountdown(std::uint64_t generation)
{
    // If one object armed generation 3 and a later arm returned 4, dropping 3 leaves countdown 4
    // running.
    if (generation == 0 || generation != m_generation)
        return;
    remaining = 0.0f;
    active = false;
    running = false;
    tickPlayed = false;
    restartStopwatch();
}

void TimingSystem::restartStopwatch()
{
    if (m_stopwatch)
        m_stopwatch->restart();
}

}  // namespace Core
