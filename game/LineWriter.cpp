/*
 * Wraps one output file stream whose stored name doubles as the opened flag. An empty name means
 * open has not run, and writes and close are then skipped.
 */
#include "game/LineWriter.h"

#include <utility>

#include "engine/core/Logger.h"

LineWriter::~LineWriter() {
    if (m_stream.is_open()) m_stream.close();
}

void LineWriter::open(std::string name) {
    // Once a name is set, later calls do nothing, even when the first open failed to create the
    // file.
    if (!m_fileName.empty()) return;
    m_fileName = std::move(name);
    m_stream.open(m_fileName, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!m_stream.is_open()) logError.log("Couldn't create the file ", m_fileName, "; nothing is written to it");
}

void LineWriter::writeLine(const std::string& text) {
    if (m_fileName.empty()) return;
    m_stream << text << std::flush;
}

void LineWriter::close() {
    // Without this check, close before open would write a line feed to a stream that was never
    // opened.
    if (m_fileName.empty()) return;
    m_stream << '\n';
    m_stream.close();
}
