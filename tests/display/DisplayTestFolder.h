#pragma once

#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace DisplayTest {

// A data folder with the display's configuration files below "Data/Config",
// mounted by Mount, and a log file the test can read.
class ConfigFolder : public testing::Test {
protected:
    void SetUp() override {
        QN::InitLog((m_dir.Path() / "test.log").c_str(), 0);
        m_files = {
            {"Display.xml", "<root/>"},
            {"Models.xml", "<root/>"},
            {"BuildingEffects.xml", "<root/>"},
        };
    }

    void TearDown() override {
        QN::CFileSystemMgr::DestroyInstance();
        QN::CloseLogFile();
    }

    // Replaces (or adds) a file below "Data/Config".
    void Set(const std::string& name, const std::string& contents) { m_files[name] = contents; }
    void Remove(const std::string& name) { m_files.erase(name); }

    // Writes the files and mounts the folder.
    void Mount() {
        for (const auto& [name, contents] : m_files)
            m_dir.WriteFile("Data/Config/" + name, contents);
        QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.Path().string().c_str(), false, {});
    }

    std::string LogText() {
        QN::CloseLogFile();
        std::string text = QNTest::ReadFile(m_dir.Path() / "test.log");
        QN::InitLog((m_dir.Path() / "test2.log").c_str(), 0);
        return text;
    }

private:
    QNTest::TempDir m_dir;
    std::map<std::string, std::string> m_files;
};

}  // namespace DisplayTest
