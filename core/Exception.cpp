/*
 * Turns failures into exceptions whose text the catcher fetches with GetMessage. System errors
 * pass through two mappings: an errno value becomes a Windows-style code, and that code becomes
 * the file-error kind that picks the wording.
 */
#include "core/Exception.h"

#include "core/TextFunctions.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace QN {

bool CException::GetMessage(char*, size_t) const {
    return false;
}

CMessageException::CMessageException(const char* message, const char* sourceFile, uint32_t line)
    : CException(sourceFile, line), m_message(StrDup(message)) {}

// The text is duplicated because each object frees its own in the destructor; a shared pointer
// would be freed twice.
CMessageException::CMessageException(const CMessageException& other)
    : CException(other), m_message(StrDup(other.m_message)) {}

CMessageException::~CMessageException() {
    Free(m_message);
}

bool CMessageException::GetMessage(char* buffer, size_t size) const {
    // Null and empty text both count as no message, and the caller's buffer is then left
    // untouched.
    if (!m_message || m_message[0] == '\0')
        return false;
    StrCopy(buffer, size, m_message);
    return true;
}

CFileException::CFileException(uint32_t kind, const char* fileName) : m_kind(kind) {
    StrCopy(m_fileName, sizeof m_fileName, fileName);
}

bool CFileException::GetMessage(char* buffer, size_t size) const {
    char text[1032];
    switch (m_kind) {
    case KindNotFound:
        std::snprintf(text, sizeof text, "File \"%s\" not found!", m_fileName);
        break;
    case KindInvalid:
        std::snprintf(text, sizeof text, "File \"%s\" is invalid!", m_fileName);
        break;
    // Unspecified and system-call errors share this wording; only GetKind tells them apart.
    default:
        std::snprintf(text, sizeof text, "A file error occurred (\"%s\")!", m_fileName);
        break;
    }
    StrCopy(buffer, size, text);
    return true;
}

bool CInvalidIDException::GetMessage(char* buffer, size_t size) const {
    StrCopy(buffer, size, "Invalid ID!");
    return true;
}

uint32_t FileErrorKindFromCode(uint32_t errorCode) {
    switch (errorCode) {
    case 0:
        return CFileException::KindUnspecified;
    case 2:
    case 3:
    case 6:
    case 18:
    case 107:
        return CFileException::KindNotFound;
    default:
        return CFileException::KindSystem;
    }
}

// The code chosen here decides the later kind: ENOENT gives 2 and so KindNotFound, while EACCES
// gives 5 and so KindSystem.
uint32_t ErrorCodeFromErrno(int errnoValue) {
    switch (errnoValue) {
    case 0:
        return 0;
    case ENOENT:
        return 2;   // file not found
    case ENOTDIR:
        return 3;   // path not found
    case EBADF:
        return 6;   // invalid handle
    case EACCES:
    case EPERM:
        return 5;   // access denied
    default:
        // An unlisted errno still needs a nonzero code, since 0 would end up as KindUnspecified
        // instead of KindSystem.
        return 1;
    }
}

void ThrowMessageException(const char* format, ...) {
    // Starts empty so that a null format still throws, with a text for which GetMessage answers
    // false.
    char text[4096] = "";
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    throw CMessageException(text, nullptr, 0);
}

void ThrowFileException(uint32_t errorCode, const char* fileName) {
    throw CFileException(FileErrorKindFromCode(errorCode), fileName);
}

}  // namespace QN
