/*
 * Implements both helpers: the constructor makes a uniquely named folder, write creates parent
 * folders as needed, and each destructor undoes its constructor's change while discarding errors,
 * so it never throws.
 */
#include "tests/support/TempDirectory.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace TestSupport {

TempDirectory::TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavora-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX inside this buffer, so the edited pattern becomes the
    // folder's path.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("could not create a temporary folder");
    }
    m_path = pattern;
}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path TempDirectory::write(const std::string& relativePath, const std::string& contents) const {
    const std::filesystem::path file = m_path / relativePath;
    std::filesystem::create_directories(file.parent_path());
    // Binary mode writes the contents byte for byte, with no newline translation.
    std::ofstream out(file, std::ios::binary);
    out << contents;
    if (!out) {
        throw std::runtime_error("could not write " + file.string());
    }
    return file;
}

ScopedWorkingDirectory::ScopedWorkingDirectory(const std::filesystem::path& directory)
    : m_previous(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(m_previous, ignored);
}

}  // namespace TestSupport
