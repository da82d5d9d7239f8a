// A small line-oriented file writer: opened once under a name, it writes text as given (the
// caller ends each line) and flushes every line, so a crash or a reader looking while the
// game runs loses nothing. Binary mode: a line feed stays a single byte everywhere.
#pragma once

#include <fstream>
#include <string>

class LineWriter {
public:
    LineWriter() = default;
    ~LineWriter();
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // Creates the file anew (truncating it); only the first call of a writer does anything.
    // A file that cannot be created is logged; the writes that follow go nowhere.
    void open(std::string name);
    // Writes the text unchanged when the writer has been opened.
    void writeLine(const std::string& text);
    // Ends the file with one more line feed and closes it, when the writer has been opened.
    void close();

    const std::string& fileName() const { return m_fileName; }

private:
    std::string m_fileName;
    std::ofstream m_stream;
};
