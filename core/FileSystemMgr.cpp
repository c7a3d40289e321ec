/*
 * Routes absolute paths to the operating system's file system and relative ones to the mounts in
 * list order, with the cache archive beside them. A mount's file outranks the cache in
 * GetFileInfo; OpenFile takes the cached copy only when it matches that file or when no mount has
 * the path. AddArchive and AddDirectory both end in AddFileSystem, where the list position sets
 * the priority. The constructor and destructor maintain g_instance, while g_created owns only a
 * manager made on demand.
 */
#include "core/FileSystemMgr.h"

#include "core/DirectoryFileSystem.h"
#include "core/Exception.h"
#include "core/OSFileSystem.h"
#include "core/QNArchiveFile.h"

namespace QN {

namespace {

CFileSystemMgr* g_instance = nullptr;
std::unique_ptr<CFileSystemMgr> g_created;  // the manager made on demand

}  // namespace

CFileSystemMgr::CFileSystemMgr() {
    g_instance = this;
}

CFileSystemMgr::~CFileSystemMgr() {
    RemoveAll();
    // A manager constructed later has taken over the registration, and destroying an older one
    // must leave it in place.
    if (g_instance == this)
        g_instance = nullptr;
}

CFileSystemMgr* CFileSystemMgr::Instance() {
    return g_instance;
}

CFileSystemMgr* CFileSystemMgr::CreateInstance() {
    // The constructor registers the new manager, so g_instance is set by the time it is returned.
    // One registered elsewhere is returned as it is and not owned by g_created.
    if (!g_instance)
        g_created = std::make_unique<CFileSystemMgr>();
    return g_instance;
}

void CFileSystemMgr::DestroyInstance() {
    g_created.reset();
}

const char* CFileSystemMgr::StripDataPrefix(const char* path) const {
    // Each character is tested only after the one before it matched, so a short path stops at its
    // terminator. "Data/maps/a.txt" gives "maps/a.txt", a pointer into the same text; "database/a"
    // stays whole.
    if (m_stripDataPrefix && (path[0] == 'd' || path[0] == 'D') && path[1] == 'a' && path[2] == 't'
        && path[3] == 'a' && (path[4] == '\\' || path[4] == '/'))
        return path + 5;
    return path;
}

void CFileSystemMgr::FindFiles(FileNameSet& out, const char* folder, uint32_t flags) {
    if (!folder)
        return;
    if (IsAbsolutePath(folder)) {
        COSFileSystem::Instance().FindFiles(out, folder, flags);
        return;
    }
    folder = StripDataPrefix(folder);
    if (m_cache)
        m_cache->FindFiles(out, folder, flags);
    for (auto& mount : m_mounts)
        mount->FindFiles(out, folder, flags);
}

void CFileSystemMgr::GetFileInfo(SFileInfo& out, const char* path, uint32_t flags, char* realPath) {
    out = SFileInfo();
    if (!path)
        return;
    if (IsAbsolutePath(path)) {
        COSFileSystem::Instance().GetFileInfo(out, path, flags, realPath);
        return;
    }
    path = StripDataPrefix(path);
    for (auto& mount : m_mounts) {
        mount->GetFileInfo(out, path, flags, realPath);
        if (out.exists)
            return;
    }
    if (m_cache)
        m_cache->GetFileInfo(out, path, flags, realPath);
}

std::unique_ptr<IStream> CFileSystemMgr::OpenFile(const char* path, uint32_t mode) {
    mode = OpenMode::Resolve(mode);
    if (!path)
        path = "";
    if (IsAbsolutePath(path))
        return COSFileSystem::Instance().OpenFile(path, mode);
    path = StripDataPrefix(path);

    SFileInfo cached;
    if (m_cache)
        m_cache->GetFileInfo(cached, path, 0, nullptr);
    if (cached.exists) {
        // The first mount that has the path settles the choice: a cached entry of 100 bytes is
        // passed over when that mount's file has 120, even if a later mount would match.
        for (auto& mount : m_mounts) {
            SFileInfo info;
            mount->GetFileInfo(info, path, 0, nullptr);
            if (!info.exists)
                continue;
            bool same = info.lastWriteTime == cached.lastWriteTime && info.size == cached.size;
            return same ? m_cache->OpenFile(path, mode) : mount->OpenFile(path, mode);
        }
        return m_cache->OpenFile(path, mode);
    }
    // The added silent-miss bit makes a miss move on to the next mount instead of throwing; the
    // caller's own mode then decides between null and the exception.
    for (auto& mount : m_mounts)
        if (std::unique_ptr<IStream> stream = mount->OpenFile(path, mode | OpenMode::SilentMiss))
            return stream;
    if (mode & OpenMode::SilentMiss)
        return nullptr;
    throw CFileException(CFileException::KindNotFound, path);
}

bool CFileSystemMgr::GetFileHandle(const char* path, Files::Handle& handle, uint32_t& size) {
    handle = Files::InvalidHandle;
    size = 0;
    if (!path)
        return false;
    if (IsAbsolutePath(path))
        return COSFileSystem::Instance().GetFileHandle(path, handle, size);
    for (auto& mount : m_mounts)
        if (mount->GetFileHandle(path, handle, size))
            return true;
    return false;
}

void CFileSystemMgr::AddArchive(const char* path, bool atFront) {
    std::unique_ptr<IArchiveFile> archive = CQNArchiveFile::Create();
    archive->Open(path);
    AddFileSystem(std::move(archive), atFront);
}

void CFileSystemMgr::SetCacheArchive(const char* path) {
    // The old cache goes before the new archive is opened, so when Open throws the manager is left
    // without a cache.
    m_cache.reset();
    std::unique_ptr<IArchiveFile> archive = CQNArchiveFile::Create();
    archive->Open(path);
    m_cache = std::move(archive);
}

void CFileSystemMgr::AddDirectory(const char* path, bool openOnly, const std::set<std::string>& prefixes) {
    if (openOnly)
        AddFileSystem(std::make_unique<CDirectoryFileSystemSpecialOpenFileOnly>(path));
    else
        AddFileSystem(std::make_unique<CDirectoryFileSystem>(path, prefixes));
}

void CFileSystemMgr::AddFileSystem(std::unique_ptr<IFileSystem> fileSystem, bool atFront) {
    if (atFront)
        m_mounts.push_front(std::move(fileSystem));
    else
        m_mounts.push_back(std::move(fileSystem));
}

void CFileSystemMgr::RemoveAll() {
    m_cache.reset();
    m_mounts.clear();
}

void CFileSystemMgr::RemoveFirst() {
    if (!m_mounts.empty())
        m_mounts.pop_front();
}

bool CFileSystemMgr::GetRealPath(char* out, const char* path) {
    // Emptied first because an entry found in an archive leaves the buffer untouched; the last
    // test then tells it from a file on disk.
    out[0] = '\0';
    SFileInfo info;
    GetFileInfo(info, path, 0, out);
    return info.exists && out[0] != '\0';
}

}  // namespace QN
