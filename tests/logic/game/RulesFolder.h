#pragma once

#include "core/FileSystemMgr.h"
#include "support/TempDir.h"

namespace GameLogicTest {

// A mounted temporary folder with an empty "Data\Config\Logic.xml", which the
// game logic reads as it is made: the rules keep their defaults.
class CRulesFolder {
public:
    CRulesFolder() {
        m_dir.WriteFile("Data/Config/Logic.xml", "<root/>");
        QN::CFileSystemMgr::DestroyInstance();
        QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.Path().string().c_str(), false, {});
    }
    ~CRulesFolder() { QN::CFileSystemMgr::DestroyInstance(); }
    CRulesFolder(const CRulesFolder&) = delete;
    CRulesFolder& operator=(const CRulesFolder&) = delete;

private:
    QNTest::TempDir m_dir;
};

}  // namespace GameLogicTest
