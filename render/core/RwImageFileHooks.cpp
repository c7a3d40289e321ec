/*
 * Screens file names by inspecting their text, then asks the file-system manager whether the name
 * exists, so a refused name never gets that far.
 */
#include "render/core/RwImageFileHooks.h"

#include "core/FileSystemMgr.h"
#include "render/core/RwImage.h"

#include <cstring>

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/' || c == ':';
}

}  // namespace

bool RwImageFileNameIsSafe(const char* name, size_t maxLength) {
    // The bounded scan stops one byte past the limit, so an overlong name is not read to its end.
    if (!name || strnlen(name, maxLength + 1) > maxLength)
        return false;
    const char* component = name;
    for (const char* c = name;; ++c) {
        if (*c == '\0' || IsSeparator(*c)) {
            // Only an exact ".." counts: in "a/../b" the component starts at 2 and ends at 4,
            // while "a..b" passes.
            if (c - component == 2 && component[0] == '.' && component[1] == '.')
                return false;
            if (*c == '\0')
                return true;
            component = c + 1;
        }
    }
}

int32_t RwMountedFileExists(const char* fileName) {
    if (!RwImageFileNameIsSafe(fileName, RwImageMaxNameLength) || QN::IsAbsolutePath(fileName))
        return 0;
    QN::CFileSystemMgr* manager = QN::CFileSystemMgr::Instance();
    if (!manager)
        return 0;
    try {
        return QN::IFileSystem::Exists(*manager, fileName, QN::IFileSystem::ExistsNoFolders) ? 1 : 0;
    } catch (...) {
        // A file system that cannot answer has no such file; engine calls throw nothing.
        return 0;
    }
}
