/*
 * Gives tests a folder of their own and helpers to write, read and search text. The constructor
 * makes the folder, WriteFile fills it, and the destructor removes the whole tree.
 */
#include "support/TempDir.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>

namespace QNTest {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qntest-XXXXXX").string();
    // mkdtemp makes the folder and replaces the X's in `pattern` itself, so m_path has to be set
    // afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    // With an error code remove_all reports failures without throwing from the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path TempDir::WriteFile(const std::string& relative, const std::string& contents) const {
    std::filesystem::path path = m_path / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << contents;
    return path;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t CountOf(const std::string& text, const std::string& what) {
    size_t count = 0;
    // Going on by one character finds "aa" twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

}  // namespace QNTest
