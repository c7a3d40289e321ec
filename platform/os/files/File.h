#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Files and folders over POSIX. Paths may use "\" or "/" and are looked up
// without regard to case where the exact name is not on disk (the data's own
// paths are written in any case). Errors come back as errno values (0 is
// success); nothing here throws.
namespace Files {

using Handle = int;
constexpr Handle InvalidHandle = -1;

// The path as it lies on disk: "\" read as "/", each missing component matched
// without case. A component that matches nothing is kept as written, so the
// result names where a new file would be created.
std::string ResolvePath(const char* path);

// Opens with an open-mode word (OpenMode.h). Answers the handle, or
// InvalidHandle with the errno value in `error`. A folder cannot be opened (EISDIR).
Handle Open(const char* path, uint32_t mode, int& error);
void Close(Handle handle);

// Reads up to `count` bytes; `done` is what came (fewer at the end of the file).
int Read(Handle handle, void* buffer, uint32_t count, uint32_t& done);
// Writes all `count` bytes.
int Write(Handle handle, const void* buffer, uint32_t count);
// Origin 0 begin, 1 current, 2 end; answers the new position in `position`.
int Seek(Handle handle, int64_t offset, int origin, uint64_t& position);
// Cuts or extends the file to `size` bytes.
int Truncate(Handle handle, uint64_t size);
int GetSize(Handle handle, uint64_t& size);
// Last-write time as a Windows file time (100 ns units since 1601-01-01 UTC).
int GetFileTime(Handle handle, uint64_t& fileTime);

struct EntryInfo {
    uint64_t lastWriteTime = 0;  // Windows file time
    uint64_t size = 0;
    bool isFolder = false;
};

// Information about a file or folder; false when it is not there.
bool GetInfo(const char* path, EntryInfo& info);

struct FolderEntry {
    std::string name;
    bool isFolder = false;
};

// The entries of a folder without "." and ".."; false when it cannot be listed.
bool ListFolder(const char* path, std::vector<FolderEntry>& entries);

// Puts `from` in the place of `to` in one step (both in one folder); an
// existing `to` is replaced. Answers the errno value.
int ReplaceFile(const char* from, const char* to);

// Creates the file `path` holding `count` bytes, readable and writable by the
// user alone (mode 0600); missing folders above it are made with mode 0700.
// The file appears whole or not at all. An existing file is kept and EEXIST
// answered; 0 on success, else the errno value.
int CreatePrivateFile(const char* path, const void* bytes, uint32_t count);

// A Unix time (seconds and nanoseconds) as a Windows file time; 0 before 1601.
uint64_t FileTimeFromUnix(int64_t seconds, int64_t nanoseconds);

}  // namespace Files
