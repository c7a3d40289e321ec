/*
 * Carries out file and folder operations with POSIX calls and reports failures as errno values or
 * false. Open, GetInfo, ReplaceFile and ListFolder first pass their paths through ResolvePath,
 * which finds the spelling used on disk; CreatePrivateFile only converts the slashes and takes the
 * name literally. A handle is the bare descriptor, so reads, writes and seeks share the file
 * position the kernel keeps for it. Open clears its temporary non-blocking flag before handing the
 * descriptor out.
 */
#include "platform/os/files/File.h"

#include "platform/os/files/OpenMode.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Files {

namespace {

// lstat does not follow links, so a dangling link counts as present and its exact name is kept.
bool EntryExists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The name in `folder` equal to `name` without case; the smallest in byte
// order when several are, so the choice does not depend on the listing order.
bool FindNoCase(const std::string& folder, const std::string& name, std::string& found) {
    // ResolvePath starts a relative path with an empty prefix, which stands for the current folder
    // here.
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return false;
    bool any = false;
    while (const dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name.c_str()) != 0)
            continue;
        // With "Map.dat" and "MAP.DAT" both present, "map.dat" finds "MAP.DAT", because "A" sorts
        // before "a".
        if (!any || std::strcmp(entry->d_name, found.c_str()) < 0)
            found = entry->d_name;
        any = true;
    }
    closedir(dir);
    return any;
}

std::string ToSlashes(const char* path) {
    std::string text = path ? path : "";
    for (char& c : text)
        if (c == '\\')
            c = '/';
    return text;
}

// The sharing bits have no POSIX counterpart (no mandatory locks): others may
// always open the file meanwhile.
int OpenFlags(uint32_t mode) {
    int flags = O_CLOEXEC;
    switch (OpenMode::Creation(mode)) {
    case OpenMode::OpenOrCreate: flags |= O_CREAT; break;
    case OpenMode::CreateAlways: flags |= O_CREAT | O_TRUNC; break;
    case OpenMode::CreateNew: flags |= O_CREAT | O_EXCL; break;
    case OpenMode::TruncateExisting: flags |= O_TRUNC; break;
    // Without O_CREAT, a missing file makes the open fail.
    default: break;
    }
    bool read = mode & OpenMode::Read;
    bool write = mode & OpenMode::Write;
    flags |= write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY;
    if (mode & OpenMode::WriteThrough)
        flags |= O_DSYNC;
    return flags;
}

}  // namespace

std::string ResolvePath(const char* path) {
    std::string text = ToSlashes(path);
    if (text.empty() || EntryExists(text))
        return text;
    std::string resolved = text[0] == '/' ? "/" : "";
    size_t start = 0;
    // After the last component, start is one past the text's length, which ends the loop. For
    // "Data\Maps\new.txt" with "data/maps" on disk, the prefix grows from "data/" to "data/maps/",
    // and "new.txt" stays as written when nothing matches it.
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        std::string component = text.substr(start, end - start);
        start = end + 1;
        // Doubled slashes collapse here, since the slash was already added after the previous
        // component.
        if (component.empty())
            continue;
        std::string candidate = resolved + component;
        std::string found;
        if (component != "." && component != ".." && !EntryExists(candidate)
            && FindNoCase(resolved, component, found))
            candidate = resolved + found;
        resolved = candidate;
        // A slash follows only where the text had one, so a trailing slash survives and a plain
        // file name gains none.
        if (end < text.size())
            resolved += '/';
    }
    return resolved;
}

Handle Open(const char* path, uint32_t mode, int& error) {
    error = 0;
    std::string onDisk = ResolvePath(path);
    if (onDisk.empty()) {
        error = ENOENT;
        return InvalidHandle;
    }
    // Without O_NONBLOCK, opening a named pipe waits for a writer: a pipe in a
    // map or save folder would stop the program. Pipes and sockets are no files.
    int fd = open(onDisk.c_str(), OpenFlags(mode) | O_NONBLOCK, 0666);
    if (fd < 0) {
        error = errno;
        return InvalidHandle;
    }
    // The checks look at the open descriptor rather than the path, so they describe the very
    // object that was opened even if the name changes meanwhile.
    struct stat st;
    if (fstat(fd, &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        error = EACCES;
    else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
    // The errno value was saved before close, which may change errno.
    if (error != 0) {
        close(fd);
        return InvalidHandle;
    }
    // The access hints only tune the kernel's read-ahead, so their results are ignored.
    if (mode & OpenMode::RandomAccess)
        posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    if (mode & OpenMode::SequentialScan)
        posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return fd;
}

void Close(Handle handle) {
    if (handle != InvalidHandle)
        close(handle);
}

int Read(Handle handle, void* buffer, uint32_t count, uint32_t& done) {
    done = 0;
    auto* bytes = static_cast<char*>(buffer);
    // One read may bring fewer bytes than asked, so the loop goes on until the count is met or the
    // file ends. On an error, done still tells how many bytes came before it.
    while (done < count) {
        ssize_t got = read(handle, bytes + done, count - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            break;
        done += static_cast<uint32_t>(got);
    }
    return 0;
}

// When this fails, part of the data may already be written and the file position moved; the caller
// is not told how much.
int Write(Handle handle, const void* buffer, uint32_t count) {
    const auto* bytes = static_cast<const char*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        ssize_t put = write(handle, bytes + done, count - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (put == 0)
            return EIO;  // no progress: stop instead of spinning
        done += static_cast<uint32_t>(put);
    }
    return 0;
}

int Seek(Handle handle, int64_t offset, int origin, uint64_t& position) {
    // An origin other than 1 or 2 counts from the beginning.
    int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    off_t result = lseek(handle, static_cast<off_t>(offset), whence);
    if (result < 0)
        return errno;
    position = static_cast<uint64_t>(result);
    return 0;
}

int Truncate(Handle handle, uint64_t size) {
    return ftruncate(handle, static_cast<off_t>(size)) == 0 ? 0 : errno;
}

int GetSize(Handle handle, uint64_t& size) {
    struct stat st;
    if (fstat(handle, &st) != 0)
        return errno;
    size = static_cast<uint64_t>(st.st_size);
    return 0;
}

int GetFileTime(Handle handle, uint64_t& fileTime) {
    struct stat st;
    if (fstat(handle, &st) != 0)
        return errno;
    fileTime = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return 0;
}

bool GetInfo(const char* path, EntryInfo& info) {
    // Reset first, so that a false answer leaves zeros instead of an earlier result.
    info = EntryInfo();
    std::string onDisk = ResolvePath(path);
    struct stat st;
    if (onDisk.empty() || stat(onDisk.c_str(), &st) != 0)
        return false;
    info.lastWriteTime = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    info.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    info.isFolder = S_ISDIR(st.st_mode);
    return true;
}

int ReplaceFile(const char* from, const char* to) {
    // Resolving the target as well makes the rename hit an existing file whose name differs only
    // in case, instead of leaving a second file beside it.
    return std::rename(ResolvePath(from).c_str(), ResolvePath(to).c_str()) == 0 ? 0 : errno;
}

namespace {

// Makes each missing folder of the path's parent, private to the user.
void MakeParentFolders(const std::string& path) {
    // The search starts at 1 to skip a leading slash, and the last component is never made:
    // "/a/b/c.txt" makes "/a" and then "/a/b".
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);  // an existing folder is fine; open reports the rest
}

int WriteAll(int fd, const uint8_t* bytes, uint32_t count) {
    while (count > 0) {
        const ssize_t written = write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes += written;
        count -= static_cast<uint32_t>(written);
    }
    // The bytes are flushed to disk before the caller links the file into place, so the final name
    // is not given to data that failed to reach it.
    return fsync(fd) == 0 ? 0 : errno;
}

}  // namespace

int CreatePrivateFile(const char* path, const void* bytes, uint32_t count) {
    // The path is not matched without case, so a file spelled differently does not count as
    // existing.
    const std::string target = ToSlashes(path);
    if (target.empty())
        return ENOENT;
    MakeParentFolders(target);
    // Written aside first, then linked into place: the link fails when the
    // file exists, so a second creator never replaces the first one's bytes.
    const std::string temporary = target + ".new" + std::to_string(getpid());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    int error = WriteAll(fd, static_cast<const uint8_t*>(bytes), count);
    // A failed close counts too, but does not hide an earlier error.
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && link(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    // After a successful link the data lives on under the target name; after a failure this
    // removes the leftover.
    unlink(temporary.c_str());
    return error;
}

bool ListFolder(const char* path, std::vector<FolderEntry>& entries) {
    std::string onDisk = ResolvePath(path);
    if (onDisk.empty())
        onDisk.push_back('.');
    DIR* dir = opendir(onDisk.c_str());
    if (!dir)
        return false;
    // Entry names are appended directly below, so the folder needs its slash; a path that ends in
    // one, such as "/", is left alone.
    if (onDisk.back() != '/')
        onDisk += '/';
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat st;
        if (stat((onDisk + entry->d_name).c_str(), &st) != 0)
            continue;  // a dangling link or an entry removed meanwhile
        // stat follows links, so a link to a folder is listed as a folder. Entries are added
        // behind those the caller's vector already holds, in readdir's order.
        entries.push_back({entry->d_name, S_ISDIR(st.st_mode)});
    }
    closedir(dir);
    return true;
}

uint64_t FileTimeFromUnix(int64_t seconds, int64_t nanoseconds) {
    constexpr int64_t SecondsFrom1601To1970 = 11644473600LL;
    int64_t since1601 = seconds + SecondsFrom1601To1970;
    if (since1601 < 0)
        return 0;
    // One second is 10,000,000 units of 100 ns. For 1 second and 500 ns after 1970 this gives
    // 11644473601 * 10000000 + 5 = 116444736010000005; a remainder below 100 ns is dropped.
    return static_cast<uint64_t>(since1601) * 10000000ULL + static_cast<uint64_t>(nanoseconds / 100);
}

}  // namespace Files
