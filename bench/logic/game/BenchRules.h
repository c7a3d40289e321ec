#pragma once

#include "core/FileSystemMgr.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <chrono>

namespace QNBench {

// A mounted temporary folder holding an empty "Data\Config\Logic.xml", so a
// game logic can read its rules (their defaults); removed at the end.
class CMountedRules {
public:
    CMountedRules()
        : m_dir(std::filesystem::temp_directory_path() / ("qn-bench-rules-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))) {
        std::filesystem::create_directories(m_dir / "Data" / "Config");
        std::ofstream(m_dir / "Data" / "Config" / "Logic.xml") << "<root/>";
        QN::CFileSystemMgr::DestroyInstance();
        QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.string().c_str(), false, {});
    }
    ~CMountedRules() {
        QN::CFileSystemMgr::DestroyInstance();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    CMountedRules(const CMountedRules&) = delete;
    CMountedRules& operator=(const CMountedRules&) = delete;

private:
    std::filesystem::path m_dir;
};

}  // namespace QNBench
