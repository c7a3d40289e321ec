#pragma once

#include "core/FileSystem.h"

#include <list>
#include <memory>

namespace QN {

// The game's layered file system. Relative paths are looked up in the
// mounted file systems in order (an optional cache archive holds prepared
// copies that count only while they match the mounted file in time and
// size); absolute paths go straight to the operating system. One instance,
// reached through Instance(); the constructor registers it and the destructor
// unregisters it.
class CFileSystemMgr : public IFileSystemMgr {
public:
    CFileSystemMgr();
    ~CFileSystemMgr() override;
    CFileSystemMgr(const CFileSystemMgr&) = delete;
    CFileSystemMgr& operator=(const CFileSystemMgr&) = delete;

    // The registered manager, or null.
    static CFileSystemMgr* Instance();
    // The registered manager, made (and kept until DestroyInstance) when there is none.
    static CFileSystemMgr* CreateInstance();
    // Destroys the manager made by CreateInstance, if any.
    static void DestroyInstance();

    void FindFiles(FileNameSet& out, const char* folder, uint32_t flags) override;
    void GetFileInfo(SFileInfo& out, const char* path, uint32_t flags, char* realPath) override;
    // A missing file is null with the silent-miss bit, else QN::CFileException
    // of kind 2 naming the path.
    std::unique_ptr<IStream> OpenFile(const char* path, uint32_t mode) override;
    bool GetFileHandle(const char* path, Files::Handle& handle, uint32_t& size) override;

    void AddArchive(const char* path, bool atFront) override;
    void SetCacheArchive(const char* path) override;
    void AddDirectory(const char* path, bool openOnly, const std::set<std::string>& prefixes) override;
    void RemoveAll() override;
    void RemoveFirst() override;
    void EnableDataPrefixStripping() override { m_stripDataPrefix = true; }
    bool GetRealPath(char* out, const char* path) override;

    // Mounts a file system of any kind last (or first).
    void AddFileSystem(std::unique_ptr<IFileSystem> fileSystem, bool atFront = false);

private:
    // The path without a leading "data\" or "data/" when stripping is on.
    const char* StripDataPrefix(const char* path) const;

    std::list<std::unique_ptr<IFileSystem>> m_mounts;
    std::unique_ptr<IArchiveFile> m_cache;
    bool m_stripDataPrefix = false;
};

}  // namespace QN
