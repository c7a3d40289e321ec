/*
 * Answers existence and whole-file loading through the virtual calls of the file system passed in,
 * and tells absolute paths by their first two characters.
 */
#include "core/FileSystem.h"

namespace QN {

bool IFileSystem::Exists(IFileSystem& fileSystem, const char* path, uint32_t flags) {
    SFileInfo info;
    fileSystem.GetFileInfo(info, path, 0, nullptr);
    if (!info.exists)
        return false;
    // A flag rules out only its own kind: ExistsNoFolders refuses a folder but still counts a
    // file.
    return info.isFolder ? !(flags & ExistsNoFolders) : !(flags & ExistsNoFiles);
}

bool IFileSystem::LoadToMemory(IFileSystem& fileSystem, CMemoryStream& out, const char* path, uint32_t mode) {
    std::unique_ptr<IStream> stream = fileSystem.OpenFile(path, mode);
    if (!stream)
        return false;
    out.AppendFromStream(*stream, stream->GetSize());
    return true;
}

bool IsAbsolutePath(const char* path) {
    if (!path || path[0] == '\0')
        return false;
    return path[0] == '\\' || path[0] == '/' || path[1] == ':';
}

}  // namespace QN
