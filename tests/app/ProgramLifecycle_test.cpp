// The program's lifecycle over two recording systems and recording steps, failing at
// each point in turn: the shutdown must run once and in full whatever failed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "app/DataFileLoad.h"
#include "app/ProgramLifecycle.h"
#include "engine/core/Logger.h"
#include "tests/support/TempDirectory.h"

namespace {

// Each system and step writes its token ("A0": system A in phase 0, "load": the load
// step) to the journal; the one whose token is `failAt` then fails.
struct Journal {
    std::string text;
    std::string failAt;
    bool stops = false;  // fail by returning Stop instead of raising

    bool record(const std::string& token) {
        text += (text.empty() ? "" : " ") + token;
        if (token != failAt) return false;
        if (!stops) throw std::runtime_error("failed at " + token);
        return true;
    }
};

class RecordingSystem : public Core::StaticSystem {
public:
    RecordingSystem(Journal& journal, char letter) : m_journal(journal), m_letter(letter) {}

    Core::SystemStatus run(Core::Phase phase) override {
        const bool stop = m_journal.record(std::string(1, m_letter) + std::to_string(phase));
        return stop ? Core::SystemStatus::Stop : Core::SystemStatus::Continue;
    }
    const char* name() const override { return "Recording System"; }

private:
    Journal& m_journal;
    char m_letter;
};

std::string readLog(const std::filesystem::path& folder) {
    std::string text;
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "Log", missing)) {
        std::ifstream file(entry.path());
        std::ostringstream contents;
        contents << file.rdbuf();
        text += contents.str();
    }
    return text;
}

TEST(ProgramLifecycleTest, ShutdownRunsOnceAndInFullWhereverTheRunFails) {
    struct Case {
        const char* failAt;
        bool stops;
        const char* journal;
        int status;
    };
    // Phase 1 runs within the start, as the program's start-up runs it after the first data;
    // the loop runs one frame of phase 3.
    const Case cases[] = {
        {"", false, "A0 B0 load A1 B1 A3 B3 keep A6 B6 save release", ExitStatus::success},
        {"A0", false, "A0 A6 B6 save release", ExitStatus::error},
        {"A0", true, "A0 A6 B6 save release", ExitStatus::startFailed},
        {"load", false, "A0 B0 load A6 B6 save release", ExitStatus::error},
        {"B1", false, "A0 B0 load A1 B1 A6 B6 save release", ExitStatus::error},
        {"A3", false, "A0 B0 load A1 B1 A3 keep A6 B6 save release", ExitStatus::error},
        // A system stopping the loop is how the window's close ends a run.
        {"A3", true, "A0 B0 load A1 B1 A3 keep A6 B6 save release", ExitStatus::success},
        {"A6", false, "A0 B0 load A1 B1 A3 B3 keep A6 B6 save release", ExitStatus::error},
        {"A6", true, "A0 B0 load A1 B1 A3 B3 keep A6 B6 save release", ExitStatus::success},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string("failing at \"") + each.failAt + (each.stops ? "\" by stopping" : "\" by raising"));
        TestSupport::TempDirectory folder;
        TestSupport::ScopedWorkingDirectory inside(folder.path());
        closeLogFile();

        Journal journal{"", each.failAt, each.stops};
        const Core::RunList runList = {std::make_shared<RecordingSystem>(journal, 'A'),
                                       std::make_shared<RecordingSystem>(journal, 'B')};
        LifecycleSteps steps;
        steps.start = [&] {
            journal.record("load");
            Core::runAllSystems(runList, Core::Phases::AfterFirstLoad);
        };
        steps.loop = [&] { Core::runAllSystems(runList, Core::Phases::Update); };
        steps.keepSettings = [&] { journal.record("keep"); };
        steps.saveSettings = [&] { journal.record("save"); };
        steps.release = [&] { journal.record("release"); };

        int status = -1;
        EXPECT_NO_THROW(status = runLifecycle(runList, steps));
        EXPECT_EQ(journal.text, each.journal);
        EXPECT_EQ(status, each.status);
        closeLogFile();
        if (each.status == ExitStatus::error) {
            EXPECT_NE(readLog(folder.path()).find(std::string("failed at ") + each.failAt), std::string::npos);
        }
    }
}

// A stop request that cuts a scene load short ends the run as a stop between frames does:
// with success, not as a fault of the file being loaded.
TEST(ProgramLifecycleTest, AStopRequestDuringALoadEndsTheRunInFullWithSuccess) {
    TestSupport::TempDirectory folder;
    TestSupport::ScopedWorkingDirectory inside(folder.path());
    closeLogFile();

    Journal journal;
    const Core::RunList runList = {std::make_shared<RecordingSystem>(journal, 'A')};
    LifecycleSteps steps;
    steps.start = [&] {
        journal.record("load");
        loadDataFile("Data/big.json", [] { throw LoadInterrupted(); });
    };
    steps.loop = [&] { journal.record("loop"); };
    steps.keepSettings = [&] { journal.record("keep"); };
    steps.saveSettings = [&] { journal.record("save"); };
    steps.release = [&] { journal.record("release"); };

    EXPECT_EQ(runLifecycle(runList, steps), ExitStatus::success);
    EXPECT_EQ(journal.text, "A0 load A6 save release");
    closeLogFile();
    const std::string log = readLog(folder.path());
    EXPECT_NE(log.find("Asked to stop from outside during a load"), std::string::npos) << log;
    EXPECT_EQ(log.find("Stopped by an error"), std::string::npos) << log;
}

}  // namespace
