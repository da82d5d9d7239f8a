// The game's clock and its one scene countdown. Phase 2 measures the previous frame
// and publishes frameTime and totalTime (engine/core/TimeChannels.h), from which every
// system takes its delta time. Phase 3 counts an armed countdown down on the game
// clock (channel 0, still while paused), plays "ticking" once under five seconds and
// fires the countdown's named action through the button system when it runs out.
// A countdown is armed by a scene's "SceneTimer" object and dropped when that object
// goes; only the object that armed the current countdown can drop it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/System.h"
#include "engine/services/time/GameTimer.h"

class ArchetypeManager;
class ButtonSystem;
class SoundSystem;

namespace Core {

class TimingSystem : public System<> {
public:
    // Nanoseconds of a monotonic clock; tests hand in a clock of their own.
    using Clock = std::function<std::int64_t()>;

    // The longest frame the clock reports. The first frame would otherwise carry all
    // start-up loading, and a stall (a dragged window, a debugger) would jump every
    // countdown, mood and projectile forward at once.
    static constexpr double maxFrameTime = 0.25;

    TimingSystem(std::shared_ptr<EntityManager> entityManager, std::shared_ptr<ArchetypeManager> archetypeManager,
                 std::shared_ptr<ButtonSystem> buttonSystem, std::shared_ptr<SoundSystem> soundSystem,
                 Clock clock = steadyClockNanoseconds);

    // Phase 0 starts the clock and seeds the C library generator; phase 2 measures the
    // frame; phase 3 runs the countdown. Always Continue.
    SystemStatus run(Phase phase) override;
    const char* name() const override { return "Timing System"; }

    // Starts measuring the next frame from now, so the loading before the frame loop
    // does not count as frame time.
    void restartClock();

    // Arms the countdown (replacing any armed one) and returns its generation, the
    // token that lets its owner drop it later. `running` and `tickPlayed` start false:
    // the countdown waits until the level starts it.
    std::uint64_t armCountdown(const std::string& actionName, float seconds);
    // Drops the countdown of that generation; a newer countdown, or generation 0, is left alone.
    void dropCountdown(std::uint64_t generation);

    std::shared_ptr<GameTimer> stopwatch() const { return m_stopwatch; }

    // Read by the level timer display and the debug keys; `running` is set by the wave
    // manager when the level starts.
    float remaining = 0.0f;
    bool active = false;
    bool running = false;
    std::string action;
    bool tickPlayed = false;

private:
    void measureFrame();
    void updateCountdown();
    void restartStopwatch();

    std::shared_ptr<ArchetypeManager> m_archetypeManager;
    std::shared_ptr<GameTimer> m_stopwatch;
    std::shared_ptr<ButtonSystem> m_buttonSystem;
    std::shared_ptr<SoundSystem> m_soundSystem;
    Clock m_clock;
    std::int64_t m_lastFrameStamp = 0;
    std::uint64_t m_generation = 0;
};

}  // namespace Core
