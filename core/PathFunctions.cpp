/*
 * Works on path texts in place or by pointers into them, without allocating. The const SplitPath
 * does the one scan that the mutable overload, GetPathDirectory and GetPathFileName all build on.
 * IsRelativeDataPath walks the components on its own and changes nothing.
 */
#include "core/PathFunctions.h"

#include "core/TextFunctions.h"

#include <cstring>

namespace QN {

bool IsPathSeparator(char c) {
    return c == '\\' || c == '/' || c == ':';
}

void PathAddBackslash(char* path, size_t size) {
    if (!path || size == 0)
        return;
    const void* end = std::memchr(path, '\0', size);
    if (!end)
        return;  // not terminated inside the buffer
    const size_t length = static_cast<size_t>(static_cast<const char*>(end) - path);
    // The added separator and the terminator need length + 2 bytes: "abc" fits a buffer of 5,
    // "abcd" does not.
    if (length == 0 || length + 2 > size || IsPathSeparator(path[length - 1]))
        return;
    path[length] = '\\';
    path[length + 1] = '\0';
}

void NormalizePath(char* path) {
    StrToLower(path);
    StrReplaceChar(path, '/', '\\');
}

void SplitPath(const char* path, const char** name, const char** extension) {
    const char* nameStart = path;
    const char* dot = nullptr;
    const char* p = path;
    if (p) {
        for (; *p; ++p) {
            if (IsPathSeparator(*p)) {
                nameStart = p + 1;
                // A dot in a folder name is not an extension, so each separator forgets it:
                // "a.b\c" has none.
                dot = nullptr;
            } else if (*p == '.') {
                dot = p;
            }
        }
    }
    if (name)
        *name = nameStart;
    // Without a dot, p stands at the terminator, or is null for a null path. The extension is thus
    // never before the name, which GetPathFileName's subtraction relies on.
    if (extension)
        *extension = dot ? dot : p;
}

void SplitPath(char* path, char** name, char** extension) {
    const char* constName = nullptr;
    const char* constExtension = nullptr;
    SplitPath(static_cast<const char*>(path), &constName, &constExtension);
    if (name)
        *name = const_cast<char*>(constName);
    if (extension)
        *extension = const_cast<char*>(constExtension);
}

void GetPathDirectory(char* dst, size_t size, const char* path) {
    if (!path) {
        StrCopy(dst, size, nullptr);
        return;
    }
    const char* name = nullptr;
    SplitPath(path, &name, nullptr);
    // For "data\maps\x.dat" the length is 10, giving "data\maps\"; a bare name gives length 0.
    StrCopy(dst, size, path, static_cast<size_t>(name - path));
}

void GetPathFileName(char* dst, size_t size, const char* path) {
    if (!path) {
        StrCopy(dst, size, nullptr);
        return;
    }
    const char* name = nullptr;
    const char* extension = nullptr;
    SplitPath(path, &name, &extension);
    StrCopy(dst, size, name, static_cast<size_t>(extension - name));
}

bool IsRelativeDataPath(const char* path) {
    if (!path || path[0] == '\0' || path[0] == '\\' || path[0] == '/' || std::strchr(path, ':'))
        return false;
    const char* component = path;
    while (true) {
        const char* end = component + std::strcspn(component, "\\/");
        // Only a component of exactly two dots is refused: "a\..\b" fails, "a\..b" passes.
        if (end - component == 2 && component[0] == '.' && component[1] == '.')
            return false;
        if (*end == '\0')
            return true;
        // After a trailing separator the next component is empty, which passes and ends the walk.
        component = end + 1;
    }
}

}  // namespace QN
