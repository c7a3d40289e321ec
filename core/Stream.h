#pragma once

#include "core/StreamOpenMode.h"

#include <cstdint>

namespace QN {

// A readable, writable or seekable sequence of bytes: files, memory buffers,
// files inside archives. Sizes and positions are 32-bit. Seek origins: 0
// begin, 1 current, 2 end. Only the file stream throws (QN::CFileException);
// the others answer 0 or do nothing when they cannot.
class IStream {
public:
    virtual ~IStream() = default;

    virtual bool CanRead() const = 0;
    virtual bool CanSeek() const = 0;
    virtual bool CanWrite() const = 0;
    // The stream's name (a path), or null.
    virtual const char* GetName() const = 0;
    // Last-write time as a Windows file time; 0 when unknown.
    virtual uint64_t GetFileTime() const = 0;
    virtual uint32_t GetSize() const = 0;
    virtual void SetSize(uint32_t size) = 0;
    virtual uint32_t GetPosition() const = 0;
    virtual void SetPosition(uint32_t position) = 0;
    // Reads up to `count` bytes; answers how many came.
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;
    // Answers the new position.
    virtual uint32_t Seek(int32_t offset, uint32_t origin) = 0;
    virtual void Write(const void* buffer, uint32_t count) = 0;
};

// The bytes from the stream's position to its end; 0 at or past the end.
uint32_t BytesLeft(const IStream& stream);

// The position after a seek on a stream of `size` bytes that cannot move
// outside 0 ... size. From the end, a non-negative offset gives the size. An
// unknown origin leaves the position.
uint32_t ClampedSeek(uint32_t position, uint32_t size, int32_t offset, uint32_t origin);

}  // namespace QN
