// A fresh folder under the system's temporary directory, removed with its
// contents when the object goes. Tests write their files there.
#pragma once

#include <filesystem>
#include <string>

namespace TestSupport {

class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // Writes text to a file inside the folder and returns the file's full path.
    std::filesystem::path write(const std::string& relativePath, const std::string& contents) const;

private:
    std::filesystem::path m_path;
};

// Changes the working directory for the lifetime of the object.
class ScopedWorkingDirectory {
public:
    explicit ScopedWorkingDirectory(const std::filesystem::path& directory);
    ~ScopedWorkingDirectory();
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

private:
    std::filesystem::path m_previous;
};

}  // namespace TestSupport
