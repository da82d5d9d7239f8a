// The run's levelled log file: four global loggers write time-stamped lines to
// one file per run, Log/<month>-<day> <hour>-<minute>-<second>.gamelog, named after
// the program's start. The file is opened at the first line, in the Log folder
// (created when missing) of the working directory of that moment; its first line
// is "Created log file: <name>". Every line is flushed as it is written. A sink,
// when one is set, receives every line as well (tests read the log through it).
#pragma once

#include <ctime>
#include <functional>
#include <sstream>
#include <string>

class Logger {
public:
    // constexpr so the global loggers are constant-initialised: code running in
    // other static initialisers may log before this file's initialisers have run.
    constexpr explicit Logger(const char* levelName) : m_levelName(levelName) {}

    // Writes one line: "<level> [h:m:s]  " followed by every argument, streamed
    // with the standard defaults and no separator.
    template <typename... Args>
    void log(const Args&... args) const {
        std::ostringstream text;
        (text << ... << args);
        writeLogLine(m_levelName, text.str());
    }

    const char* m_levelName;

private:
    static void writeLogLine(const char* levelName, const std::string& text);
};

extern Logger logCritical;
extern Logger logError;
extern Logger logWarn;
extern Logger logMessage;

// The log file's name for a run started at the given local time, relative to
// the working directory, for example "Log/3-5 9-7-3.gamelog".
std::string logFileNameFor(const std::tm& localTime);

// The start of a line written at the given local time: "<Message> [8:0:5]  ".
std::string logLinePrefix(const char* levelName, const std::tm& localTime);

// The full path of the current log file, or empty when none could be created.
// Creates the log file first if this run has none yet.
std::string currentLogFilePath();

// Receives each line as it is logged, besides the file: the level name and the text
// without the time stamp. Set an empty sink to remove it.
using LogSink = std::function<void(const char* levelName, const std::string& text)>;
void setLogSink(LogSink sink);

// Closes the current log file. The next line written starts a new file, named
// after the time of that line, in the Log folder of the working directory of
// that moment; tests use this to send the log to a folder of their own.
void closeLogFile();
