/*
 * Carries stream calls to an operating-system file through one handle. The files layer reports
 * errno values, which Check turns into exceptions, while results come back through reference
 * arguments. Before a successful Open and after Close the handle is invalid, and the operations
 * return early.
 */
#include "core/FileStream.h"

#include "core/Exception.h"

namespace QN {

CFileStream::~CFileStream() {
    Close();
}

bool CFileStream::Open(const char* path, uint32_t mode) {
    Close();
    // The special mode -1 must become real flags first, because the silent-miss and creation bits
    // are tested below.
    mode = OpenMode::Resolve(mode);
    int error = 0;
    Files::Handle handle = Files::Open(path, mode, error);
    if (handle == Files::InvalidHandle) {
        uint32_t code = ErrorCodeFromErrno(error);
        bool silent = (mode & OpenMode::SilentMiss) && OpenMode::Creation(mode) == OpenMode::OpenExisting;
        // Only a not-found kind is silent: a denied access (EACCES, code 5) throws even with the
        // silent-miss bit set.
        if (silent && FileErrorKindFromCode(code) == CFileException::KindNotFound)
            return false;
        ThrowFileException(code, path);
    }
    // Handle and name are set only after success, so a failed open leaves the stream closed.
    m_handle = handle;
    m_name = path ? path : "";
    return true;
}

void CFileStream::Close() {
    Files::Close(m_handle);
    m_handle = Files::InvalidHandle;
    m_name.clear();
}

void CFileStream::Check(int error) const {
    if (error != 0)
        ThrowFileException(ErrorCodeFromErrno(error), m_name.c_str());
}

const char* CFileStream::GetName() const {
    return IsOpen() ? m_name.c_str() : nullptr;
}

uint64_t CFileStream::GetFileTime() const {
    if (!IsOpen())
        return 0;
    uint64_t time = 0;
    Check(Files::GetFileTime(m_handle, time));
    return time;
}

uint32_t CFileStream::GetSize() const {
    if (!IsOpen())
        return 0;
    uint64_t size = 0;
    Check(Files::GetSize(m_handle, size));
    return static_cast<uint32_t>(size);
}

void CFileStream::SetSize(uint32_t size) {
    if (!IsOpen())
        return;
    uint64_t position = 0;
    // The seek moves only the file pointer; Truncate then sets the length. If the seek throws, the
    // file keeps its old length.
    Check(Files::Seek(m_handle, size, 0, position));
    Check(Files::Truncate(m_handle, size));
}

uint32_t CFileStream::GetPosition() const {
    if (!IsOpen())
        return 0;
    uint64_t position = 0;
    // Moving by 0 from origin 1, the current position, reports the position without changing it.
    Check(Files::Seek(m_handle, 0, 1, position));
    return static_cast<uint32_t>(position);
}

void CFileStream::SetPosition(uint32_t position) {
    if (!IsOpen())
        return;
    uint64_t ignored = 0;
    Check(Files::Seek(m_handle, position, 0, ignored));
}

uint32_t CFileStream::Read(void* buffer, uint32_t count) {
    if (!IsOpen() || !buffer || count == 0)
        return 0;
    uint32_t done = 0;
    Check(Files::Read(m_handle, buffer, count, done));
    // Only an error throws, so the caller must compare this answer with `count` to notice a short
    // read.
    return done;
}

uint32_t CFileStream::Seek(int32_t offset, uint32_t origin) {
    if (!IsOpen())
        return 0;
    uint64_t position = 0;
    // An origin above 2 counts as 0, the start of the file: offset 10 with origin 7 seeks to byte
    // 10.
    Check(Files::Seek(m_handle, offset, origin <= 2 ? int(origin) : 0, position));
    return static_cast<uint32_t>(position);
}

void CFileStream::Write(const void* buffer, uint32_t count) {
    if (!IsOpen() || !buffer || count == 0)
        return;
    Check(Files::Write(m_handle, buffer, count));
}

}  // namespace QN
