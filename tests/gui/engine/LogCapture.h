#pragma once

#include "core/Log.h"
#include "support/TempDir.h"

#include <string>

namespace GuiTest {

// Writes the log into a file of its own while it lives; Text() closes it
// and answers what was written.
class CLogCapture {
public:
    CLogCapture() : m_path(m_dir.Path() / "gui.log") { QN::InitLog(m_path.c_str(), 0); }
    ~CLogCapture() { QN::CloseLogFile(); }

    std::string Text() {
        QN::CloseLogFile();
        return QNTest::ReadFile(m_path);
    }

private:
    QNTest::TempDir m_dir;
    std::filesystem::path m_path;
};

}  // namespace GuiTest
