/*
 * Lends a packed map's archive to the file-system manager through a wrapper that passes on
 * requests for one folder and refuses the rest. Mount opens the archive, wraps it and puts it in
 * front; Unmount takes the front source off again. Since that removal goes by position, no other
 * source may be put in front, or removed from there, while a map is mounted.
 */
#include "Main/Maps/PackedMapMount.h"

#include "core/Exception.h"
#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "core/QNArchiveFile.h"

#include <algorithm>
#include <memory>

namespace GK3VTools {

namespace {

// An archive that answers only the paths of one folder and below.
class CFolderOfArchive final : public QN::IFileSystem {
public:
    // `folder` must already be lower case with "\" and have no trailing separator, because Inside
    // compares it with text brought into that form.
    CFolderOfArchive(std::unique_ptr<QN::IFileSystem> archive, std::string folder)
        : m_archive(std::move(archive)), m_folder(std::move(folder)) {}

    void FindFiles(QN::FileNameSet& out, const char* folder, uint32_t flags) override {
        if (Inside(folder))
            m_archive->FindFiles(out, folder, flags);
    }
    void GetFileInfo(QN::SFileInfo& out, const char* path, uint32_t flags, char* realPath) override {
        out = QN::SFileInfo();
        if (realPath)
            realPath[0] = '\0';
        if (Inside(path))
            m_archive->GetFileInfo(out, path, flags, realPath);
    }
    std::unique_ptr<QN::IStream> OpenFile(const char* path, uint32_t mode) override {
        return Inside(path) ? m_archive->OpenFile(path, mode) : nullptr;
    }
    bool GetFileHandle(const char* path, Files::Handle& handle, uint32_t& size) override {
        handle = Files::InvalidHandle;
        size = 0;
        return Inside(path) && m_archive->GetFileHandle(path, handle, size);
    }

private:
    // The folder itself or a path below it, either separator, case ignored; no "." or ".." parts.
    bool Inside(const char* path) const {
        if (!path)
            return false;
        std::string text;
        for (const char* c = path; *c; ++c)
            text += *c == '/' ? '\\' : static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
        if (text.compare(0, m_folder.size(), m_folder) != 0)
            return false;
        // "maps\externalmap2\a" shares the prefix, but the next character is "2" and not a
        // separator, so it is refused.
        if (text.size() > m_folder.size() && text[m_folder.size()] != '\\')
            return false;
        // `start` stands on a separator at each turn. For "maps\externalmap\..\x" it begins at 16,
        // `end` is 19 and the part is "..", which would lead out of the folder although the prefix
        // matched.
        for (size_t start = m_folder.size(); start < text.size();) {
            const size_t end = std::min(text.find('\\', start + 1), text.size());
            const std::string part = text.substr(start + 1, end - start - 1);
            if (part == "." || part == "..")
                return false;
            start = end;
        }
        return true;
    }

    std::unique_ptr<QN::IFileSystem> m_archive;
    std::string m_folder;  // lower case with "\"
};

}  // namespace

CPackedMapMount::~CPackedMapMount() {
    Unmount();
}

bool CPackedMapMount::Mount(const std::string& archivePath) {
    // A second Mount replaces the first, and a failed one leaves nothing of this object mounted.
    Unmount();
    QN::CFileSystemMgr* files = QN::CFileSystemMgr::Instance();
    if (!files)
        return false;
    try {
        std::unique_ptr<QN::CQNArchiveFile> archive = QN::CQNArchiveFile::Create();
        archive->Open(archivePath.c_str());
        files->AddFileSystem(std::make_unique<CFolderOfArchive>(std::move(archive), "maps\\externalmap"), true);
    } catch (const QN::CException&) {
        QN::Log("The packed map \"%s\" cannot be opened.\n", archivePath.c_str());
        return false;
    }
    m_mounted = true;
    return true;
}

void CPackedMapMount::Unmount() {
    if (!m_mounted)
        return;
    // Cleared along with the removal, so a repeated call or the destructor does not take off a
    // source that belongs to someone else.
    m_mounted = false;
    if (QN::CFileSystemMgr* files = QN::CFileSystemMgr::Instance())
        files->RemoveFirst();
}

}  // namespace GK3VTools
