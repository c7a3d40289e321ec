#pragma once

#include "core/Stream.h"

#include <cstdint>
#include <memory>

namespace QN {

// A stream on a growable buffer that it owns. Writes grow the capacity
// geometrically with a floor of 1,024 bytes; Reserve sizes it once. A
// read-only stream ignores every change. Nothing throws (an allocation
// failure passes as std::bad_alloc).
class CMemoryStream : public IStream {
public:
    CMemoryStream() = default;
    ~CMemoryStream() override;
    CMemoryStream(const CMemoryStream&) = delete;
    CMemoryStream& operator=(const CMemoryStream&) = delete;

    bool CanRead() const override { return true; }
    bool CanSeek() const override { return true; }
    bool CanWrite() const override { return !IsReadOnly(); }
    const char* GetName() const override { return nullptr; }
    uint64_t GetFileTime() const override { return 0; }
    uint32_t GetSize() const override { return m_size; }
    // Resizes, filling new bytes with zeros.
    void SetSize(uint32_t size) override;
    uint32_t GetPosition() const override { return m_position; }
    void SetPosition(uint32_t position) override;
    uint32_t Read(void* buffer, uint32_t count) override;
    uint32_t Seek(int32_t offset, uint32_t origin) override;
    void Write(const void* buffer, uint32_t count) override;

    void SetReadOnly() { m_flags |= FlagReadOnly; }
    bool IsReadOnly() const { return m_flags & FlagReadOnly; }
    // Capacity becomes max(capacity, size); 0 frees the buffer.
    void Reserve(uint32_t capacity);
    // Grows (zero-filling on request) or shrinks; the position stays within the size.
    void Resize(uint32_t size, bool zeroFill);
    // Appends up to `count` bytes read from `stream`; the size grows by what came.
    void AppendFromStream(IStream& stream, uint32_t count);
    // Hands the buffer to the caller and leaves the stream empty.
    std::unique_ptr<uint8_t[]> DetachBuffer();
    // Clears the flags and frees the buffer.
    void Clear();

    uint32_t GetCapacity() const { return m_capacity; }
    // The bytes, null when there is no buffer. Valid until the next change of capacity.
    uint8_t* GetBuffer() { return m_buffer.get(); }
    const uint8_t* GetBuffer() const { return m_buffer.get(); }

private:
    static constexpr uint32_t FlagReadOnly = 1;
    static constexpr uint32_t MinimumGrowth = 1024;

    std::unique_ptr<uint8_t[]> m_buffer;
    uint32_t m_capacity = 0;
    uint32_t m_size = 0;
    uint32_t m_position = 0;
    uint32_t m_flags = 0;
};

}  // namespace QN
