#pragma once

#include <filesystem>
#include <string>

namespace QNTest {

// A fresh folder below the system's temporary folder, removed with everything
// in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // Writes a file below the folder (creating its parent folders) and answers its path.
    std::filesystem::path WriteFile(const std::string& relative, const std::string& contents) const;

private:
    std::filesystem::path m_path;
};

// Reads a whole file as bytes; an empty text when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// How often `what` stands in `text`, overlapping finds included (lines of a log).
size_t CountOf(const std::string& text, const std::string& what);

}  // namespace QNTest
