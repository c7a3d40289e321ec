#pragma once

#include <cstddef>
#include <cstdint>

namespace QN {

// Base of the core library's exceptions. The catcher asks for the message
// with GetMessage; the base writes nothing and answers false.
class CException {
public:
    CException(const char* sourceFile = nullptr, uint32_t line = 0)
        : m_sourceFile(sourceFile), m_line(line) {}
    virtual ~CException() = default;

    // Writes the message into a buffer of `size` bytes (always terminated); false when there is none.
    virtual bool GetMessage(char* buffer, size_t size) const;

    const char* SourceFile() const { return m_sourceFile; }
    uint32_t Line() const { return m_line; }

private:
    const char* m_sourceFile;  // not owned, may be null
    uint32_t m_line;
};

// An exception carrying its own copy of a text.
class CMessageException : public CException {
public:
    CMessageException(const char* message, const char* sourceFile = nullptr, uint32_t line = 0);
    CMessageException(const CMessageException& other);
    CMessageException& operator=(const CMessageException&) = delete;
    ~CMessageException() override;

    bool GetMessage(char* buffer, size_t size) const override;
    const char* Message() const { return m_message; }

private:
    char* m_message;  // owned heap copy, null when made from null
};

// A failed file operation. Kinds: 0 unspecified, 1 system call failed,
// 2 not found, 3 not in the expected format.
class CFileException : public CException {
public:
    enum Kind : uint32_t { KindUnspecified = 0, KindSystem = 1, KindNotFound = 2, KindInvalid = 3 };
    static constexpr size_t FileNameSize = 272;

    CFileException(uint32_t kind, const char* fileName);

    bool GetMessage(char* buffer, size_t size) const override;
    uint32_t GetKind() const { return m_kind; }
    const char* FileName() const { return m_fileName; }

private:
    uint32_t m_kind;
    char m_fileName[FileNameSize];
};

// Thrown by the ID managers; its message is "Invalid ID!".
class CInvalidIDException : public CException {
public:
    bool GetMessage(char* buffer, size_t size) const override;
};

// The file-error kind for a Windows error code (2, 3, 6, 18 and 107 mean not found).
uint32_t FileErrorKindFromCode(uint32_t errorCode);
// The Windows-style error code that stands for a POSIX errno value.
uint32_t ErrorCodeFromErrno(int errnoValue);

// Formats printf-style (at most 4,095 characters) and throws CMessageException.
[[noreturn]] void ThrowMessageException(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Throws CFileException with the kind derived from a Windows-style error code.
[[noreturn]] void ThrowFileException(uint32_t errorCode, const char* fileName);

}  // namespace QN
