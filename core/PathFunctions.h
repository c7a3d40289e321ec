#pragma once

#include <cstddef>

// Path texts: "\" and "/" separate components and ":" ends a drive prefix.
// The canonical relative path of the file systems and archives is lower case
// with "\" separators. Buffers follow the rules of TextFunctions.h.
namespace QN {

// True for "\", "/" and ":".
bool IsPathSeparator(char c);
// Appends "\" unless the path is empty, already ends in a separator, or the
// buffer has no room for one more character.
void PathAddBackslash(char* path, size_t size);
// Lower-cases in place, then turns every "/" into "\"; null is allowed.
void NormalizePath(char* path);
// Points `name` at the text after the last separator (the start when there is
// none) and `extension` at the last "." inside the name, or at the end of the
// text when the name has none. Either out pointer may be null.
void SplitPath(const char* path, const char** name, const char** extension);
void SplitPath(char* path, char** name, char** extension);
// Copies everything before the name, the last separator included.
void GetPathDirectory(char* dst, size_t size, const char* path);
// Copies the name without its extension.
void GetPathFileName(char* dst, size_t size, const char* path);
// Whether a path that a script or a data file names stays within the mounted
// data: not empty, relative (no leading "\" or "/", no ":") and without a
// ".." component. False for null.
bool IsRelativeDataPath(const char* path);

}  // namespace QN
