/*
 * Tests the runner that drives a list of static systems through phases: one-pass runAllSystems,
 * the frame loop and its stop paths, optional per-phase profiling, and the moving average kept for
 * each timing. ScriptedSystem appends "label:phase" to a call log owned by the fixture and returns
 * what its script gives, so each test can read the exact call order. add() places systems in
 * run-list order. With three systems and phases 2 to 5, one frame adds 12 calls, which is why
 * second frames are read from offset 12.
 */
#include "engine/core/SystemRunner.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Core::Phase;
using Core::SystemStatus;

// Records "name:phase" for every call and answers with a chosen status.
class ScriptedSystem : public Core::StaticSystem {
public:
    using Script = std::function<SystemStatus(Phase)>;

    // calls is held by reference, so the log must outlive the system; the fixture owns both.
    ScriptedSystem(std::string label, std::vector<std::string>& calls, Script script = {})
        : m_label(std::move(label)), m_calls(calls), m_script(std::move(script))
    {
    }

    SystemStatus run(Phase phase) override
    {
        m_calls.push_back(m_label + ":" + std::to_string(phase));
        // Without a script every call answers Continue.
        return m_script ? m_script(phase) : SystemStatus::Continue;
    }

    const char* name() const override { return m_label.c_str(); }

private:
    std::string m_label;
    std::vector<std::string>& m_calls;
    Script m_script;
};

class SystemRunnerTest : public ::testing::Test {
protected:
    void add(const std::string& label, ScriptedSystem::Script script = {})
    {
        m_runList.push_back(std::make_shared<ScriptedSystem>(label, m_calls, std::move(script)));
    }

    std::vector<std::string> m_calls;
    Core::RunList m_runList;
};

// All-Continue answers and an empty list both give AlreadyInitialized, so that is the lowest
// result of a pass. Stop from c ends the pass before d runs.
TEST_F(SystemRunnerTest, OnePassYieldsTheLargestStatusAndStopsAtAStop)
{
    add("a");
    add("b");
    EXPECT_EQ(Core::runAllSystems(m_runList, 0), SystemStatus::AlreadyInitialized);
    EXPECT_EQ(Core::runAllSystems({}, 0), SystemStatus::AlreadyInitialized);

    add("c", [](Phase) { return SystemStatus::Stop; });
    add("d");
    m_calls.clear();
    EXPECT_EQ(Core::runAllSystems(m_runList, 6), SystemStatus::Stop);
    EXPECT_EQ(m_calls, (std::vector<std::string>{"a:6", "b:6", "c:6"}));
}

// frames counts phase 2 calls. window stops at phase 3 of frame 2, so game:3 and phases 4 and 5
// never run in that frame.
TEST_F(SystemRunnerTest, StopInTheLoopEndsTheFrameAtOnce)
{
    int frames = 0;
    add("clock", [&](Phase phase) {
        if (phase == 2) {
            ++frames;
        }
        return SystemStatus::Continue;
    });
    add("window", [&](Phase phase) { return phase == 3 && frames == 2 ? SystemStatus::Stop : SystemStatus::Continue; });
    add("game");
    Core::SystemRunner runner(m_runList, {2, 3, 4, 5});
    runner.runLoop();

    EXPECT_TRUE(runner.quitRequested());
    EXPECT_EQ(frames, 2);
    const std::vector<std::string> secondFrame(m_calls.begin() + 12, m_calls.end());
    EXPECT_EQ(secondFrame, (std::vector<std::string>{"clock:2", "window:2", "game:2", "clock:3", "window:3"}));
    // Each entry keeps the status its own system last returned.
    EXPECT_EQ(runner.entries()[1].m_status, SystemStatus::Stop);
    EXPECT_EQ(runner.entries()[0].m_status, SystemStatus::Continue);
}

// The request is polled after each system. render sets it during phase 4 of frame 2, so the loop
// ends right after render:4 and game:4 is never called.
TEST_F(SystemRunnerTest, AStopRequestEndsTheLoopRightAfterTheSystemThatWasRunning)
{
    // The request comes while "render" works through its part of the second frame.
    int frames = 0;
    bool requested = false;
    add("clock", [&](Phase phase) {
        if (phase == 2) {
            ++frames;
        }
        return SystemStatus::Continue;
    });
    add("render", [&](Phase phase) {
        requested = requested || (phase == 4 && frames == 2);
        return SystemStatus::Continue;
    });
    add("game");
    Core::SystemRunner runner(m_runList, {2, 3, 4, 5});
    std::size_t asked = 0;
    runner.setStopRequest([&] {
        ++asked;
        return requested;
    });
    runner.runLoop();

    EXPECT_TRUE(runner.quitRequested());
    const std::vector<std::string> secondFrame(m_calls.begin() + 12, m_calls.end());
    EXPECT_EQ(secondFrame, (std::vector<std::string>{"clock:2", "render:2", "game:2", "clock:3", "render:3", "game:3",
                                                    "clock:4", "render:4"}));
    EXPECT_EQ(asked, m_calls.size()) << "asked after every system";
}

// AlreadyInitialized does not end the loop. Clearing m_running at phase 3 lets the current frame
// finish through phase 5, and it does not count as a quit request.
TEST_F(SystemRunnerTest, ClearingRunningFinishesTheFrame)
{
    Core::SystemRunner* runner = nullptr;
    add("input", [&](Phase phase) {
        if (phase == 3) {
            runner->m_running = false;
        }
        return SystemStatus::AlreadyInitialized;
    });
    add("render");
    Core::SystemRunner built(m_runList, {2, 3, 4, 5});
    runner = &built;
    built.runLoop();

    EXPECT_FALSE(built.quitRequested());
    EXPECT_EQ(m_calls, (std::vector<std::string>{"input:2", "render:2", "input:3", "render:3", "input:4", "render:4",
                                                 "input:5", "render:5"}));
}

// With m_running already false, not even one frame starts.
TEST_F(SystemRunnerTest, LoopDoesNothingWhenNotRunning)
{
    add("a");
    Core::SystemRunner runner(m_runList, {2, 3});
    runner.m_running = false;
    runner.runLoop();
    EXPECT_TRUE(m_calls.empty());
}

// a stops at phase 5 of its third frame. Without profiling no timing is kept.
TEST_F(SystemRunnerTest, TimingsAreKeptOnlyWithProfiling)
{
    int frames = 0;
    add("a", [&](Phase phase) {
        if (phase == 5 && ++frames == 3) {
            return SystemStatus::Stop;
        }
        return SystemStatus::Continue;
    });
    add("b");
    {
        Core::SystemRunner runner(m_runList, {2, 3, 4, 5});
        runner.runLoop();
        for (const Core::SystemRunnerEntry& entry : runner.entries()) {
            EXPECT_TRUE(entry.m_timings.empty());
        }
    }

    frames = 0;
    Core::SystemRunner runner(m_runList, {2, 3, 4, 5});
    runner.enableProfiling();
    EXPECT_TRUE(runner.profiling());
    runner.runLoop();

    const Core::SystemRunnerEntry& first = runner.entries()[0];
    // Timings are indexed by phase 0 to 5. Phases 0 and 1 are not in the loop's list, so they stay
    // untouched.
    ASSERT_EQ(first.m_timings.size(), 6u);
    for (Phase phase : {0, 1}) {
        EXPECT_EQ(first.m_timings[phase].m_end, 0.0);
        EXPECT_TRUE(first.m_timings[phase].m_average.m_window.empty());
    }
    for (Phase phase : {2, 3, 4, 5}) {
        const Core::PhaseTiming& timing = first.m_timings[phase];
        EXPECT_GE(timing.m_start, 0.0);
        EXPECT_GE(timing.m_end, timing.m_start);
        EXPECT_DOUBLE_EQ(timing.m_duration, timing.m_end - timing.m_start);
        // Three frames give three samples per looped phase.
        EXPECT_EQ(timing.m_average.m_window.size(), 3u);
    }
    EXPECT_EQ(first.m_timings[5].m_status, SystemStatus::Stop);
    // The stop came from the first system: the second never ran the last phase 5.
    const Core::SystemRunnerEntry& second = runner.entries()[1];
    EXPECT_EQ(second.m_timings[5].m_average.m_window.size(), 2u);
    // Systems run one after another, so b's phase starts after a's has ended.
    EXPECT_GE(second.m_timings[3].m_start, first.m_timings[3].m_end);
}

// The window holds 128 samples, and empty slots count as zero: one sample of 1.0 gives 1/128 =
// 0.0078125.
TEST(MovingAverage, CountsMissingSamplesAsZeroUntilTheWindowFills)
{
    Core::MovingAverage average;
    average.add(1.0);
    EXPECT_EQ(average.m_mean, 0.0078125);
    for (int i = 1; i < 128; ++i) {
        average.add(1.0);
    }
    EXPECT_EQ(average.m_mean, 1.0);
    for (int i = 0; i < 1000; ++i) {
        average.add(1.0);
    }
    EXPECT_EQ(average.m_mean, 1.0);
    EXPECT_EQ(average.m_window.size(), 128u);
}

TEST(MovingAverage, KeepsTheLatestSamples)
{
    Core::MovingAverage average;
    for (int i = 0; i < 128; ++i) {
        average.add(2.0);
    }
    for (int i = 0; i < 64; ++i) {
        average.add(4.0);
    }
    // After 64 of the 2.0 samples are replaced by 4.0, the mean is (64·2 + 64·4) / 128 = 3.
    EXPECT_DOUBLE_EQ(average.m_mean, 3.0);
    EXPECT_EQ(average.m_window.front(), 2.0);
    EXPECT_EQ(average.m_window.back(), 4.0);
}

// After 8196 incremental updates, the next add recomputes the mean from the window and resets
// m_updates to 0. The expected value sums value/128 in window order, so exact equality holds.
TEST(MovingAverage, RecomputesExactlyAfter8196IncrementalAdditions)
{
    Core::MovingAverage average;
    // Samples with rounding error: the incremental mean drifts from the exact one.
    auto sample = [](int index) { return 0.1 * (index % 7) + 1e-3 * (index % 13); };
    int index = 0;
    for (; index < 8196; ++index) {
        average.add(sample(index));
    }
    EXPECT_EQ(average.m_updates, 8196u);

    average.add(sample(index++));
    EXPECT_EQ(average.m_updates, 0u);
    ASSERT_EQ(average.m_window.size(), 128u);
    double exact = 0.0;
    for (double value : average.m_window) {
        exact += value * (1.0 / 128.0);
    }
    EXPECT_EQ(average.m_mean, exact);
    EXPECT_EQ(average.m_window.back(), sample(index - 1));

    average.add(sample(index++));
    EXPECT_EQ(average.m_updates, 1u);
}

} // namespace
