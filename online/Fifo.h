#pragma once

#include "online/PointerList.h"

#include <cstdint>

// One block of a byte FIFO: 2048 bytes of data and the read and write
// positions; the bytes between them are its content.
class clMemoryElement : public virtual ExtAlloc::OverrideAllocOperators {
public:
    static constexpr uint32_t kBlockSize = 2048;

    uint32_t Content() const { return m_write - m_read; }
    uint32_t Room() const { return kBlockSize - m_write; }

    uint8_t m_data[kBlockSize];
    uint32_t m_read = 0;
    uint32_t m_write = 0;
};

// A byte FIFO made of 2048-byte blocks: bytes are appended and consumed
// without moving what is held.
class clFifo : public clPointerList<clMemoryElement*> {
public:
    static constexpr int32_t kMaxSize = 0x7FFFFFFF;

    // Appends the bytes; false (nothing kept) when they would pass the
    // maximum size or a block cannot be had. A count of 0 answers true.
    bool Push(const uint8_t* bytes, uint32_t count);
    // Takes `count` bytes from the front; false (nothing taken) when fewer are held.
    bool Pop(uint32_t count, uint8_t* out);
    // Copies up to `count` bytes from the front without taking them; true
    // only when `count` bytes were there.
    bool Peek(uint32_t count, uint8_t* out) const;
    void Clear() override;

    int32_t m_byteCount = 0;
    int32_t m_maxSize = kMaxSize;
};
