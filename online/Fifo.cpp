/*
 * Queues bytes in a list of fixed-size blocks. Push fills the last block and then new ones, Pop
 * drains from the front and drops each block it empties, and Peek reads along the same path
 * without moving anything. m_byteCount must match the unread bytes in the blocks, as Pop checks it
 * before walking them.
 */
#include "online/Fifo.h"

#include <algorithm>
#include <cstring>

bool clFifo::Push(const uint8_t* bytes, uint32_t count) {
    if (count == 0)
        return true;
    // The first test guards the cast: with a maximum of 10 and 12 held, -2 would become
    // 4294967294.
    if (m_byteCount > m_maxSize || count > static_cast<uint32_t>(m_maxSize - m_byteCount))
        return false;
    // Blocks come first, so that a failed allocation keeps nothing.
    uint32_t room = empty() ? 0 : back()->Room();
    size_t added = 0;
    // 5000 bytes pushed into an empty FIFO take three blocks, filled with 2048, 2048 and 904.
    while (room < count) {
        clMemoryElement* block = new clMemoryElement;
        if (!block) {
            for (; added > 0; --added)
                PopBack();
            return false;
        }
        push_back(block);
        ++added;
        room += clMemoryElement::kBlockSize;
    }
    // Starts at the first new block, or one earlier if the old last block still has room.
    auto it = end();
    std::advance(it, -static_cast<long>(added));
    if (it != begin() && (*std::prev(it))->Room() > 0)
        --it;
    uint32_t done = 0;
    for (; done < count; ++it) {
        clMemoryElement* block = *it;
        const uint32_t piece = std::min(block->Room(), count - done);
        std::memcpy(block->m_data + block->m_write, bytes + done, piece);
        block->m_write += piece;
        done += piece;
    }
    m_byteCount += static_cast<int32_t>(count);
    return true;
}

bool clFifo::Pop(uint32_t count, uint8_t* out) {
    if (count > static_cast<uint32_t>(m_byteCount))
        return false;
    uint32_t done = 0;
    while (done < count) {
        clMemoryElement* block = front();
        const uint32_t piece = std::min(block->Content(), count - done);
        if (out)
            std::memcpy(out + done, block->m_data + block->m_read, piece);
        block->m_read += piece;
        done += piece;
        // Dropping drained blocks at once means the next pass finds content at the front.
        if (block->m_read == block->m_write)
            PopFront();
    }
    m_byteCount -= static_cast<int32_t>(count);
    return true;
}

// Bytes are copied even when the answer is false, and unlike in Pop `out` must not be null.
bool clFifo::Peek(uint32_t count, uint8_t* out) const {
    uint32_t done = 0;
    for (auto it = begin(); it != end() && done < count; ++it) {
        const clMemoryElement* block = *it;
        const uint32_t piece = std::min(block->Content(), count - done);
        std::memcpy(out + done, block->m_data + block->m_read, piece);
        done += piece;
    }
    return done == count;
}

void clFifo::Clear() {
    // Qualified, since a plain Clear() would call itself.
    clPointerList<clMemoryElement*>::Clear();
    m_byteCount = 0;
}
