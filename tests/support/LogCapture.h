// Keeps the log lines written while it lives, in memory, through the logger's sink:
//
//   TestSupport::LogCapture log;
//   ... code that logs ...
//   EXPECT_EQ(log.count("Reached S"), 1u);
//   EXPECT_TRUE(log.contains("Warn", "Unknown food"));
//
// The lines still go to the log file as usual. One capture at a time.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Logger.h"

namespace TestSupport {

class LogCapture {
public:
    struct Line {
        std::string level;
        std::string text;
    };

    LogCapture() {
        setLogSink([this](const char* level, const std::string& text) { m_lines.push_back(Line{level, text}); });
    }
    ~LogCapture() { setLogSink({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& lines() const { return m_lines; }

    // The number of lines whose text contains the fragment.
    std::size_t count(const std::string& fragment) const {
        std::size_t found = 0;
        for (const Line& line : m_lines) {
            if (line.text.find(fragment) != std::string::npos) ++found;
        }
        return found;
    }

    // Whether a line of that level contains the fragment.
    bool contains(const std::string& level, const std::string& fragment) const {
        for (const Line& line : m_lines) {
            if (line.level == level && line.text.find(fragment) != std::string::npos) return true;
        }
        return false;
    }

    void clear() { m_lines.clear(); }

private:
    std::vector<Line> m_lines;
};

}  // namespace TestSupport
