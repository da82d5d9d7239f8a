#include "engine/core/FileReading.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

std::optional<std::string> readWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        return std::nullopt;
    }
    // A regular file is read into a string of its size at once: growing the string a
    // character at a time copies a large file over and over. Anything else (a pipe, a file
    // that changes meanwhile) is read to its end as it comes.
    std::string text;
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (!error && size > 0) {
            text.resize(static_cast<std::size_t>(size));
            file.read(text.data(), static_cast<std::streamsize>(size));
            text.resize(static_cast<std::size_t>(file.gcount()));
            if (!file) {
                return text;
            }
        }
    }
    text.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return text;
}
