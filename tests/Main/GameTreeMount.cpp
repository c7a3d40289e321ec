#include "Main/GameTreeMount.h"

#include "core/FileSystemMgr.h"
#include "core/Log.h"

#include <string>

namespace QNTest {

CGameTreeMount::CGameTreeMount() {
    QN::CloseLogFile();
    QN::InitLog((m_folder.Path() / "test.log").c_str(), 0);
    QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
    files->EnableDataPrefixStripping();
    files->AddArchive((std::string(QN_TEST_GAME_DIR) + "/base/data.qna").c_str(), false);
}

CGameTreeMount::~CGameTreeMount() {
    QN::CFileSystemMgr::DestroyInstance();
    QN::CloseLogFile();
}

}  // namespace QNTest
