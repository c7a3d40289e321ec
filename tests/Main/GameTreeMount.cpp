/*
 * Mounts the game tree's data archive in the process-wide file system, either for the life of an
 * object or just long enough to read one file. Both ways use the single manager instance and
 * destroy it at the end, so GameTreeFile must not be called while a mount is still needed.
 */
#include "Main/GameTreeMount.h"

#include "core/FileStreamEx.h"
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

std::string GameTreeFile(const std::filesystem::path& gameFolder, const char* path) {
    QN::CFileSystemMgr::DestroyInstance();
    QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
    files->EnableDataPrefixStripping();
    files->AddArchive((gameFolder / "base" / "data.qna").string().c_str(), false);
    std::string bytes;
    QN::CFileStreamEx file;
    if (file.Open(path, QN::OpenMode::ReadExistingSilent)) {
        bytes.resize(file.GetSize());
        // Cuts the buffer to the bytes really read; a file that does not open leaves the result
        // empty.
        bytes.resize(file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
    }
    file.Close();
    QN::CFileSystemMgr::DestroyInstance();
    return bytes;
}

}  // namespace QNTest
