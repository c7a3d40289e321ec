/*
 * Serves the file system interface straight from the operating system through the Files layer,
 * keeping no state between calls. Lookups report a miss through their results: an untouched set, a
 * cleared info record, a null stream or an invalid handle.
 */
#include "core/OSFileSystem.h"

#include "core/FileStream.h"
#include "core/TextFunctions.h"

#include <vector>

namespace QN {

namespace {

constexpr size_t MaxListedName = 509;

}  // namespace

COSFileSystem& COSFileSystem::Instance() {
    static COSFileSystem instance;
    return instance;
}

void COSFileSystem::FindFiles(FileNameSet& out, const char* folder, uint32_t flags) {
    std::vector<Files::FolderEntry> entries;
    if (!Files::ListFolder(folder, entries))
        return;
    for (Files::FolderEntry& entry : entries) {
        // Each kind of entry is tested against its own exclusion flag, so setting both flags lists
        // nothing.
        if (entry.isFolder ? (flags & FindNoFolders) : (flags & FindNoFiles))
            continue;
        if (entry.name.size() > MaxListedName)
            entry.name.resize(MaxListedName);
        // Lower-casing comes before the insert, so the set holds only the lower-case form.
        StrToLower(entry.name.data());
        out.insert(entry.name);
    }
}

void COSFileSystem::GetFileInfo(SFileInfo& out, const char* path, uint32_t, char* realPath) {
    // Both outputs are reset before the lookup, so a failed one leaves nothing from an earlier
    // call.
    out = SFileInfo();
    if (realPath)
        realPath[0] = '\0';
    Files::EntryInfo info;
    if (!path || path[0] == '\0' || !Files::GetInfo(path, info))
        return;
    out.lastWriteTime = info.lastWriteTime;
    out.size = static_cast<uint32_t>(info.size);
    out.exists = true;
    out.isFolder = info.isFolder;
    if (realPath)
        StrCopy(realPath, RealPathSize, path);
}

std::unique_ptr<IStream> COSFileSystem::OpenFile(const char* path, uint32_t mode) {
    auto stream = std::make_unique<CFileStream>();
    if (!stream->Open(path, OpenMode::Resolve(mode)))
        return nullptr;
    return stream;
}

bool COSFileSystem::GetFileHandle(const char* path, Files::Handle& handle, uint32_t& size) {
    // The outputs hold the failure values until everything has succeeded; the handle is then the
    // caller's to close.
    handle = Files::InvalidHandle;
    size = 0;
    if (!path || path[0] == '\0')
        return false;
    int error = 0;
    Files::Handle opened = Files::Open(path, OpenMode::ReadExisting | OpenMode::SequentialScan, error);
    uint64_t fullSize = 0;
    if (opened == Files::InvalidHandle)
        return false;
    if (Files::GetSize(opened, fullSize) != 0) {
        // The caller never sees this handle on failure, so it has to be closed here.
        Files::Close(opened);
        return false;
    }
    handle = opened;
    size = static_cast<uint32_t>(fullSize);
    return true;
}

}  // namespace QN
