#pragma once

#include "core/FileSystemMgr.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace GameLogicBench {

// A mounted temporary folder with an empty "Data\Config\Logic.xml", which the
// game logic reads as it is made; removed with the object.
class CRulesFolder {
public:
    CRulesFolder()
        : m_dir(std::filesystem::temp_directory_path() /
                ("qn_ggl_rules_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))) {
        std::filesystem::create_directories(m_dir / "Data" / "Config");
        std::ofstream(m_dir / "Data" / "Config" / "Logic.xml") << "<root/>";
        QN::CFileSystemMgr::DestroyInstance();
        QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.string().c_str(), false, {});
    }
    ~CRulesFolder() {
        QN::CFileSystemMgr::DestroyInstance();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    CRulesFolder(const CRulesFolder&) = delete;
    CRulesFolder& operator=(const CRulesFolder&) = delete;

private:
    std::filesystem::path m_dir;
};

}  // namespace GameLogicBench
