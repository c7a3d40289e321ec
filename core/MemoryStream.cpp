/*
 * Keeps a byte stream in one owned block, with position <= size <= capacity holding after each
 * operation. Write and Resize get room through Reserve, the one place that allocates; reading and
 * seeking move only the position. The read-only flag stops the changing methods, except that Clear
 * and DetachBuffer drop the flag themselves.
 */
#include "core/MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace QN {

CMemoryStream::~CMemoryStream() {
    Clear();
}

void CMemoryStream::SetSize(uint32_t size) {
    Resize(size, true);
}

void CMemoryStream::SetPosition(uint32_t position) {
    m_position = std::min(position, m_size);
}

uint32_t CMemoryStream::Read(void* buffer, uint32_t count) {
    if (!buffer || count == 0 || !m_buffer)
        return 0;
    uint32_t n = std::min(count, m_size - m_position);
    std::memcpy(buffer, m_buffer.get() + m_position, n);
    m_position += n;
    return n;
}

uint32_t CMemoryStream::Seek(int32_t offset, uint32_t origin) {
    m_position = ClampedSeek(m_position, m_size, offset, origin);
    return m_position;
}

void CMemoryStream::Write(const void* buffer, uint32_t count) {
    if (!buffer || count == 0 || IsReadOnly())
        return;
    // This cut also keeps the sum below from wrapping.
    count = std::min(count, UINT32_MAX - m_position);  // sizes stay 32-bit
    if (count == 0)
        return;
    uint32_t end = m_position + count;
    if (end > m_capacity) {
        // Computed in 64 bits because doubling can pass the 32-bit range. Capacity 1024 with an
        // end of 1100 grows to 2048; an empty stream starts at 1024 or more.
        uint64_t grown = std::max<uint64_t>({uint64_t(m_capacity) * 2, MinimumGrowth, end});
        Reserve(static_cast<uint32_t>(std::min<uint64_t>(grown, UINT32_MAX)));
    }
    std::memcpy(m_buffer.get() + m_position, buffer, count);
    m_position = end;
    m_size = std::max(m_size, m_position);
}

void CMemoryStream::Reserve(uint32_t capacity) {
    if (IsReadOnly())
        return;
    capacity = std::max(capacity, m_size);
    if (capacity == m_capacity)
        return;
    if (capacity == 0) {
        m_buffer.reset();
        m_capacity = 0;
        return;
    }
    // The old block stays in place until the new one is filled, so a failed allocation leaves the
    // stream unchanged.
    auto buffer = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    if (m_size > 0)
        std::memcpy(buffer.get(), m_buffer.get(), m_size);
    m_buffer = std::move(buffer);
    m_capacity = capacity;
}

void CMemoryStream::Resize(uint32_t size, bool zeroFill) {
    if (IsReadOnly())
        return;
    if (size > m_capacity)
        Reserve(size);
    if (size > m_size && zeroFill)
        std::memset(m_buffer.get() + m_size, 0, size - m_size);
    m_size = size;
    m_position = std::min(m_position, m_size);
}

void CMemoryStream::AppendFromStream(IStream& stream, uint32_t count) {
    if (IsReadOnly() || count == 0)
        return;
    count = std::min(count, UINT32_MAX - m_size);
    uint32_t start = m_size;
    // Room is made without zero-filling, as the read overwrites it. The position never exceeds the
    // old size, so appending does not move it.
    Resize(start + count, false);
    uint32_t got = 0;
    try {
        got = stream.Read(m_buffer.get() + start, count);
    } catch (...) {
        Resize(start, false);  // a throwing source (a file stream) adds nothing
        throw;
    }
    // Keep only what came, never bytes that were not read.
    Resize(start + std::min(got, count), false);
}

std::unique_ptr<uint8_t[]> CMemoryStream::DetachBuffer() {
    // The flags go too, so a detached read-only stream can be written again.
    m_capacity = m_size = m_position = m_flags = 0;
    return std::move(m_buffer);
}

void CMemoryStream::Clear() {
    // The flags must go first, because Resize ignores a read-only stream and would leave the old
    // size and position behind.
    m_flags = 0;
    Resize(0, false);
    m_buffer.reset();
    m_capacity = 0;
}

}  // namespace QN
