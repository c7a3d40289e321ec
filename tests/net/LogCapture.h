#pragma once

// The program's log written to a file of a temporary folder while the object
// lives, for tests that check what a machine logs.
#include "core/Log.h"
#include "support/TempDir.h"

#include <string>

namespace NetTest {

class CLogCapture {
public:
    CLogCapture() : m_path(m_dir.Path() / "test.log") { QN::InitLog(m_path.c_str(), 0); }
    ~CLogCapture() { QN::CloseLogFile(); }
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    // Everything logged so far (each line is written at once).
    std::string Text() const { return QNTest::ReadFile(m_path); }
    // How often `part` occurs in the log.
    size_t Count(const std::string& part) const {
        const std::string text = Text();
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++count;
        return count;
    }

private:
    QNTest::TempDir m_dir;
    std::filesystem::path m_path;
};

}  // namespace NetTest
