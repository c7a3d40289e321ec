/*
 * Forwards stream calls to a stream that the file-system manager opens and this object owns.
 */
#include "core/FileStreamEx.h"

#include "core/FileSystemMgr.h"

namespace QN {

bool CFileStreamEx::Open(const char* path, uint32_t mode) {
    // Releasing first means the old stream is gone even when OpenFile throws; the object then
    // counts as closed.
    m_stream.reset();
    m_stream = CFileSystemMgr::CreateInstance()->OpenFile(path, mode);
    return m_stream != nullptr;
}

bool CFileStreamEx::Open(const char* path, uint32_t creation, uint32_t access, uint32_t sharing) {
    return Open(path, creation | access | sharing);
}

void CFileStreamEx::SetSize(uint32_t size) {
    if (m_stream)
        m_stream->SetSize(size);
}

void CFileStreamEx::SetPosition(uint32_t position) {
    if (m_stream)
        m_stream->SetPosition(position);
}

uint32_t CFileStreamEx::Read(void* buffer, uint32_t count) {
    // An answer of 0 can also mean that nothing is open, which IsOpen tells apart.
    return m_stream ? m_stream->Read(buffer, count) : 0;
}

uint32_t CFileStreamEx::Seek(int32_t offset, uint32_t origin) {
    return m_stream ? m_stream->Seek(offset, origin) : 0;
}

void CFileStreamEx::Write(const void* buffer, uint32_t count) {
    if (m_stream)
        m_stream->Write(buffer, count);
}

}  // namespace QN
