/*
 * Serves one stored file as a window of the shared archive stream. SetPosition, Seek and Read move
 * only the window's own position, and Read turns that into an archive offset just before it reads.
 */
#include "core/QNArchiveFileStream.h"

#include "core/Exception.h"

#include <algorithm>

namespace QN {

CQNArchiveFileStream::CQNArchiveFileStream(CFileStream& archive, uint32_t dataOffset, uint32_t size,
                                           const char* name, uint64_t lastWriteTime)
    : m_archive(archive), m_dataOffset(dataOffset), m_size(size), m_name(name ? name : ""),
      m_lastWriteTime(lastWriteTime) {}

void CQNArchiveFileStream::SetSize(uint32_t) {
    throw CFileException(CFileException::KindUnspecified, "");
}

void CQNArchiveFileStream::SetPosition(uint32_t position) {
    m_position = std::min(position, m_size);
}

uint32_t CQNArchiveFileStream::Read(void* buffer, uint32_t count) {
    // The position never passes the size, so the subtraction cannot wrap. With size 100 and
    // position 90, a request for 50 bytes becomes 10.
    count = std::min(count, m_size - m_position);
    if (!buffer || count == 0)
        return 0;
    m_archive.SetPosition(m_dataOffset + m_position);
    uint32_t got = m_archive.Read(buffer, count);
    m_position += got;
    return got;
}

uint32_t CQNArchiveFileStream::Seek(int32_t offset, uint32_t origin) {
    m_position = ClampedSeek(m_position, m_size, offset, origin);
    return m_position;
}

void CQNArchiveFileStream::Write(const void*, uint32_t) {
    throw CFileException(CFileException::KindUnspecified, "");
}

}  // namespace QN
