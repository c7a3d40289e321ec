#pragma once

#include "core/MemoryStream.h"
#include "core/Stream.h"
#include "platform/os/files/File.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace QN {

// What a file system knows about one path. A path that is not found gives all zero.
struct SFileInfo {
    uint64_t lastWriteTime = 0;  // Windows file time
    uint32_t size = 0;
    bool exists = false;
    bool isFolder = false;
};

// Bare names found by FindFiles: sorted, without duplicates.
using FileNameSet = std::set<std::string>;

// Size of the real-path buffers of GetFileInfo and GetRealPath.
constexpr size_t RealPathSize = 512;

// A file system: the manager, the operating system, a folder or an archive.
// Relative data paths are looked up without regard to case, with "\" or "/";
// a path is absolute when its second character is ":" or its first is "\" or
// "/". Nothing is found for an empty path. Streams and handles handed out
// belong to the caller.
class IFileSystem {
public:
    enum : uint32_t {
        FindNoFolders = 1,   // FindFiles flags
        FindNoFiles = 2,
        ExistsNoFolders = 4, // Exists flags: such an entry does not count
        ExistsNoFiles = 8,
    };

    virtual ~IFileSystem() = default;

    // Adds the bare names of the entries of `folder` to `out`; removes nothing.
    virtual void FindFiles(FileNameSet& out, const char* folder, uint32_t flags) = 0;
    // Fills `out`; when `realPath` (RealPathSize bytes) is given, a file system
    // that knows the file's place on disk writes it there.
    virtual void GetFileInfo(SFileInfo& out, const char* path, uint32_t flags, char* realPath) = 0;
    // Opens with an open mode (-1 means 0x113). Null for a missing file with the
    // silent-miss bit; otherwise a missing file throws QN::CFileException.
    virtual std::unique_ptr<IStream> OpenFile(const char* path, uint32_t mode) = 0;
    // A system handle for reading, at the first byte of the file's data, and the
    // data's size; the caller closes it. False (handle -1, size 0) when there is none.
    virtual bool GetFileHandle(const char* path, Files::Handle& handle, uint32_t& size) = 0;

    // Whether `path` exists as an entry that the flags let count.
    static bool Exists(IFileSystem& fileSystem, const char* path, uint32_t flags = 0);
    // Appends the whole file to `out`; false when nothing was opened.
    static bool LoadToMemory(IFileSystem& fileSystem, CMemoryStream& out, const char* path,
                             uint32_t mode = OpenMode::Default);
};

// True when the second character is ":" or the first is "\" or "/".
bool IsAbsolutePath(const char* path);

// A packed archive mounted as a file system (the ".qna" format). Open throws
// QN::CFileException of kind 3 when the file is not a valid archive.
class IArchiveFile : public IFileSystem {
public:
    virtual void Open(const char* path) = 0;
    virtual void Close() = 0;
};

// The layered file system of the game's data: an optional cache archive,
// then archives and folders in mount order.
class IFileSystemMgr : public IFileSystem {
public:
    // Opens an archive (throws when it is invalid) and mounts it first or last.
    virtual void AddArchive(const char* path, bool atFront) = 0;
    // Replaces the cache archive with the archive at `path`.
    virtual void SetCacheArchive(const char* path) = 0;
    // Mounts a folder last: open-only hands out system handles only; a
    // non-empty prefix set limits which paths the folder answers.
    virtual void AddDirectory(const char* path, bool openOnly, const std::set<std::string>& prefixes) = 0;
    virtual void RemoveAll() = 0;
    virtual void RemoveFirst() = 0;
    // From now on a leading "data\" or "data/" ("D" in either case) is ignored.
    virtual void EnableDataPrefixStripping() = 0;
    // The file's path on disk; false when it is not found on disk (archives have
    // none). It may hold "\" and other case than the disk: code outside the files
    // layer passes it through Files::ResolvePath first.
    virtual bool GetRealPath(char* out, const char* path) = 0;
};

}  // namespace QN
