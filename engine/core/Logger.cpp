#include "engine/core/Logger.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <system_error>
#include <utility>

Logger logCritical("!!CRITICAL!!");
Logger logError("Error");
Logger logWarn("Warn");
Logger logMessage("Message");

namespace {

struct LogFile {
    std::ofstream stream;
    std::string name;  // relative to the working directory, as the first line reports it
    std::string path;  // absolute, empty when the file could not be created
    bool started = false;
    // The program's start, recorded during static initialisation: the run's log is
    // named after it even though the file is only opened at the first line.
    std::optional<std::tm> startTime;
};

// Never destroyed: objects destroyed at exit may still log. Every line is
// flushed as it is written, so leaving the stream open loses nothing.
LogFile& logFile() {
    static LogFile* file = new LogFile;
    return *file;
}

// Never destroyed, for the same reason as the file.
LogSink& logSink() {
    static LogSink* sink = new LogSink;
    return *sink;
}

std::tm localTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

void writeLine(LogFile& file, const char* levelName, const std::string& text) {
    if (!file.stream.is_open()) {
        return;
    }
    // Flushed line by line so that a crash keeps everything logged before it.
    file.stream << logLinePrefix(levelName, localTimeNow()) << text << '\n' << std::flush;
}

void startLogFile(LogFile& file) {
    file.started = true;
    file.name = logFileNameFor(file.startTime.value_or(localTimeNow()));
    file.startTime.reset();
    file.path.clear();

    std::error_code ignored;  // a folder that cannot be made shows up as the open failing below
    std::filesystem::create_directories(std::filesystem::path(file.name).parent_path(), ignored);
    // Appending, so that a second run started within the same second keeps the first one's lines.
    file.stream.open(file.name, std::ios::out | std::ios::app);
    if (!file.stream.is_open()) {
        std::cerr << "Failed to create log file: " << file.name << std::endl;
        return;
    }
    std::error_code absoluteError;
    file.path = std::filesystem::absolute(file.name, absoluteError).string();
    writeLine(file, logCritical.m_levelName, "Created log file: " + file.name);
}

LogFile& startedLogFile() {
    LogFile& file = logFile();
    if (!file.started) {
        startLogFile(file);
    }
    return file;
}

// Opening the file waits for the first line, so that a program that first moves
// to its own folder keeps its log there; the name still tells when it started.
[[maybe_unused]] const bool startTimeRecorded = [] {
    LogFile& file = logFile();
    if (!file.started) {
        file.startTime = localTimeNow();
    }
    return true;
}();

}  // namespace

std::string logFileNameFor(const std::tm& localTime) {
    return "Log/" + std::to_string(localTime.tm_mon + 1) + "-" + std::to_string(localTime.tm_mday) + " " +
           std::to_string(localTime.tm_hour) + "-" + std::to_string(localTime.tm_min) + "-" +
           std::to_string(localTime.tm_sec) + ".gamelog";
}

std::string logLinePrefix(const char* levelName, const std::tm& localTime) {
    return std::string("<") + levelName + "> [" + std::to_string(localTime.tm_hour) + ":" +
           std::to_string(localTime.tm_min) + ":" + std::to_string(localTime.tm_sec) + "]  ";
}

void Logger::writeLogLine(const char* levelName, const std::string& text) {
    writeLine(startedLogFile(), levelName, text);
    if (const LogSink& sink = logSink()) sink(levelName, text);
}

void setLogSink(LogSink sink) { logSink() = std::move(sink); }

std::string currentLogFilePath() {
    return startedLogFile().path;
}

void closeLogFile() {
    LogFile& file = logFile();
    file.stream.close();
    file.stream.clear();
    file.name.clear();
    file.path.clear();
    file.started = false;
    file.startTime.reset();
}
