/*
 * Serves files from one root folder by checking a relative path, joining it to the root and
 * passing the result to COSFileSystem. JoinPath is the gate for both classes; CDirectoryFileSystem
 * puts a prefix filter in front of it through FilteredPath, while its FindFiles does its own
 * prefix test. A refused path looks like a missing file: empty info, a null stream or an invalid
 * handle.
 */
#include "core/DirectoryFileSystem.h"

#include "core/OSFileSystem.h"
#include "core/TextFunctions.h"

#include <cstring>

namespace QN {

namespace {

// True when a component of the path is "..".
bool HasParentComponent(const char* path) {
    const char* start = path;
    for (const char* p = path;; ++p) {
        // The terminator counts as a separator, so a final ".." is found too. Only a whole
        // component matches: "a\..\b" does, "a..b" does not.
        if (*p == '\\' || *p == '/' || *p == '\0') {
            if (p - start == 2 && start[0] == '.' && start[1] == '.')
                return true;
            if (*p == '\0')
                return false;
            start = p + 1;
        }
    }
}

// True when `text` begins with `prefix`, ASCII letters compared without case.
bool StartsWithNoCase(const char* text, const std::string& prefix) {
    for (size_t i = 0; i < prefix.size(); ++i) {
        // A text shorter than the prefix fails at its terminator, so nothing is read past its end.
        if (ToLowerAscii(text[i]) != ToLowerAscii(prefix[i]))
            return false;
    }
    return true;
}

// The folder with "\" separators and a trailing "\". Its case is kept: on a
// file system that tells case apart, the folder's own name must stay exact.
std::string RootFolder(const char* path) {
    std::string text = path ? path : "";
    StrReplaceChar(text.data(), '/', '\\');
    // An empty root stays empty; a lone "\" would turn relative paths into absolute ones.
    if (!text.empty() && text.back() != '\\')
        text += '\\';
    return text;
}

}  // namespace

CDirectoryFileSystemSpecialOpenFileOnly::CDirectoryFileSystemSpecialOpenFileOnly(const char* root)
    : m_root(RootFolder(root)) {}

bool CDirectoryFileSystemSpecialOpenFileOnly::JoinPath(char* out, const char* path) const {
    out[0] = '\0';
    if (!path || path[0] == '\0' || HasParentComponent(path))
        return false;
    // The sum must stay below RealPathSize to leave a byte for the terminator.
    if (m_root.size() + std::strlen(path) >= RealPathSize)
        return false;  // a cut path would name another file
    StrCopy(out, RealPathSize, m_root.c_str());
    StrAppend(out, RealPathSize, path);
    return true;
}

void CDirectoryFileSystemSpecialOpenFileOnly::FindFiles(FileNameSet&, const char*, uint32_t) {}

void CDirectoryFileSystemSpecialOpenFileOnly::GetFileInfo(SFileInfo& out, const char* path, uint32_t flags,
                                                          char* realPath) {
    out = SFileInfo();
    char full[RealPathSize];
    // Without a buffer for the real path the caller gets only the empty info, even if the file
    // exists.
    if (!realPath)
        return;
    realPath[0] = '\0';
    if (JoinPath(full, path))
        COSFileSystem::Instance().GetFileInfo(out, full, flags, realPath);
}

std::unique_ptr<IStream> CDirectoryFileSystemSpecialOpenFileOnly::OpenFile(const char*, uint32_t) {
    return nullptr;
}

bool CDirectoryFileSystemSpecialOpenFileOnly::GetFileHandle(const char* path, Files::Handle& handle,
                                                            uint32_t& size) {
    // Reset first, so a refused path leaves an invalid handle and size 0, not the caller's old
    // values.
    handle = Files::InvalidHandle;
    size = 0;
    char full[RealPathSize];
    return JoinPath(full, path) && COSFileSystem::Instance().GetFileHandle(full, handle, size);
}

CDirectoryFileSystem::CDirectoryFileSystem(const char* root, const std::set<std::string>& prefixes)
    : CDirectoryFileSystemSpecialOpenFileOnly(root) {
    for (const std::string& prefix : prefixes) {
        // An empty prefix would turn into "\" and match no ordinary relative path, so it is
        // dropped before it takes up one of the places.
        if (prefix.empty())
            continue;
        // The set is sorted, so with more than four prefixes the first four in byte order are
        // kept, not the first four given.
        if (m_prefixes.size() == MaxPrefixes)
            break;
        std::string text = prefix;
        StrToLower(text.data());
        // The separator makes the prefix end at a folder: "Maps" becomes "maps\", which does not
        // match "mapstore\a".
        text += '\\';
        if (text.size() > MaxPrefixLength)
            text.resize(MaxPrefixLength);
        m_prefixes.push_back(text);
    }
}

bool CDirectoryFileSystem::PassesFilter(const char* path) const {
    if (m_prefixes.empty())
        return true;
    for (const std::string& prefix : m_prefixes)
        if (StartsWithNoCase(path, prefix))
            return true;
    return false;
}

void CDirectoryFileSystem::FindFiles(FileNameSet& out, const char* folder, uint32_t flags) {
    if (!folder || folder[0] == '\0')
        return;
    if (!m_prefixes.empty()) {
        bool below = false;
        // The prefix's last character is left out, so that the folder itself can be listed: for
        // "maps\" only "maps" is compared. Stored prefixes are lower case, so "Maps" is refused
        // here although PassesFilter would take "Maps\a".
        for (const std::string& prefix : m_prefixes)
            below = below || std::strncmp(folder, prefix.c_str(), prefix.size() - 1) == 0;
        if (!below)
            return;
    }
    char full[RealPathSize];
    if (JoinPath(full, folder))
        COSFileSystem::Instance().FindFiles(out, full, flags);
}

bool CDirectoryFileSystem::FilteredPath(char* out, const char* path) const {
    out[0] = '\0';
    // The null test must come first, since PassesFilter reads the path. The filter sees the path
    // as given, before the root is added.
    return path && PassesFilter(path) && JoinPath(out, path);
}

void CDirectoryFileSystem::GetFileInfo(SFileInfo& out, const char* path, uint32_t flags, char* realPath) {
    out = SFileInfo();
    // The real-path buffer is optional here, unlike in the base class, and is emptied so a refused
    // path leaves no old text in it.
    if (realPath)
        realPath[0] = '\0';
    char full[RealPathSize];
    if (FilteredPath(full, path))
        COSFileSystem::Instance().GetFileInfo(out, full, flags, realPath);
}

std::unique_ptr<IStream> CDirectoryFileSystem::OpenFile(const char* path, uint32_t mode) {
    char full[RealPathSize];
    return FilteredPath(full, path) ? COSFileSystem::Instance().OpenFile(full, mode) : nullptr;
}

bool CDirectoryFileSystem::GetFileHandle(const char* path, Files::Handle& handle, uint32_t& size) {
    handle = Files::InvalidHandle;
    size = 0;
    char full[RealPathSize];
    return FilteredPath(full, path) && COSFileSystem::Instance().GetFileHandle(full, handle, size);
}

}  // namespace QN
