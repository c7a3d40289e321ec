/*
 * Stores text as a string chunk and reads one back from a stream. Writing works out the size
 * first, because the header goes out before the text and its padding. Reading finds a string
 * chunk, then moves its data through a small stack buffer into a TextSink, which hides whether the
 * characters land in the caller's buffer or in a growing heap block. The sink owns that block
 * until Finish hands it over, so an early return frees it.
 */
#include "render/core/RwStringStream.h"

#include "render/core/RwChunk.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"

#include <cstring>

namespace {

constexpr uint32_t StringHint = RwHintLifetimeObject | 0x2;
constexpr uint32_t BytePiece = 64;
constexpr uint32_t UnitPiece = 128;
constexpr uint32_t FirstAllocation = 256;

// Where the characters go: the caller's buffer, which drops what does not
// fit, or a buffer of our own that grows with what arrives.
class TextSink {
public:
    TextSink(char* buffer, uint32_t capacity) : m_text(buffer), m_capacity(capacity), m_owned(buffer == nullptr) {}

    bool Append(const char* characters, uint32_t count) {
        if (m_owned && !Reserve(count))
            return false;
        // A caller's buffer of 8 bytes that holds 5 characters has room for 8 - 1 - 5 = 2. The
        // surplus is dropped with a true result, so that the reader goes on to the chunk's end.
        const uint32_t room = m_capacity - 1 - m_length;
        const uint32_t kept = count < room ? count : room;
        std::memcpy(m_text + m_length, characters, kept);
        m_length += kept;
        return true;
    }

    // The terminated text; null when no buffer could be had.
    char* Finish() {
        // Even an empty chunk gets a buffer here, since no Append has run to allocate one.
        if (m_owned && !Reserve(0))
            return nullptr;
        m_text[m_length] = '\0';
        return Release();
    }

    char* Release() {
        char* text = m_text;
        m_text = nullptr;
        return text;
    }

    ~TextSink() {
        if (m_owned && m_text)
            RwFree(m_text);
    }

    TextSink(const TextSink&) = delete;
    TextSink& operator=(const TextSink&) = delete;

private:
    // Room for `count` more characters and a terminator.
    bool Reserve(uint32_t count) {
        // Summed in 64 bits so that a large length cannot wrap to a small number. The block starts
        // at 256 and doubles: 192 characters plus a piece of 64 need 257 bytes, which moves it to
        // 512.
        const uint64_t needed = uint64_t(m_length) + count + 1;
        if (m_text && needed <= m_capacity)
            return true;
        uint64_t capacity = m_capacity ? m_capacity : FirstAllocation;
        while (capacity < needed)
            capacity *= 2;
        // Kept apart from m_text so that after a failed growth the old block is still known and
        // the destructor frees it.
        void* grown = capacity > UINT32_MAX ? nullptr
                      : m_text            ? RwRealloc(m_text, size_t(capacity), StringHint | RwHintReallocation)
                                          : RwMalloc(size_t(capacity), StringHint);
        if (!grown) {
            RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "%llu bytes of string",
                         static_cast<unsigned long long>(capacity));
            return false;
        }
        m_text = static_cast<char*>(grown);
        m_capacity = uint32_t(capacity);
        return true;
    }

    char* m_text;
    uint32_t m_capacity;
    uint32_t m_length = 0;
    bool m_owned;
};

// Finds the next string chunk; its type and length, or false.
bool FindStringChunk(RwStream* stream, uint32_t* type, uint32_t* length) {
    uint32_t version = 0;
    while (RwStreamReadChunkHeader(stream, type, length, &version, nullptr)) {
        if (!RwChunkVersionReadable(version)) {
            RwErrorRaise(RwPluginIdEngineCore, RwErrBadVersion, "string chunk search: version 0x%x", version);
            return false;
        }
        if (*type == RwChunkString || *type == RwChunkUnicodeString)
            return true;
        if (!RwStreamSkip(stream, *length))
            return false;
    }
    return false;
}

// Reads the chunk's data in pieces, keeping every byte (type 2) or the low
// byte of every 16-bit unit (type 19).
bool ReadCharacters(RwStream* stream, uint32_t type, uint32_t length, TextSink& sink) {
    const bool units = type == RwChunkUnicodeString;
    const uint32_t pieceSize = units ? UnitPiece : BytePiece;
    char piece[UnitPiece];
    for (uint32_t done = 0; done < length;) {
        const uint32_t size = length - done < pieceSize ? length - done : pieceSize;
        if (RwStreamRead(stream, piece, size) != size)
            return false;
        done += size;
        uint32_t count = size;
        if (units) {
            count = size / 2;
            // Halving in place works because the read index 2 * i is never behind the write index
            // i. A 128-byte piece gives 64 characters; an odd last byte forms no unit and is
            // dropped.
            for (uint32_t i = 0; i < count; ++i)
                piece[i] = piece[2 * i];
        }
        if (!sink.Append(piece, count))
            return false;
    }
    return true;
}

}  // namespace

// Rounds length + 1 up to a multiple of 4: 3 characters take 4 bytes, 4 take 8, and null or empty
// text takes 4.
uint32_t RwStringStreamSize(const char* text) {
    const size_t length = text ? std::strlen(text) : 0;
    return uint32_t((length + 4) & ~size_t(3));
}

const char* RwStringStreamWrite(const char* text, RwStream* stream) {
    if (!text)
        text = "";
    const uint32_t size = RwStringStreamSize(text);
    const uint32_t length = uint32_t(std::strlen(text));
    // size - length is 1 to 4, so at least one zero follows the text and serves as its terminator.
    static constexpr uint8_t Padding[4] = {0, 0, 0, 0};
    if (!RwStreamWriteChunkHeader(stream, RwChunkString, size, RwLibraryVersion, RwLibraryBuild) ||
        !RwStreamWrite(stream, text, length) || !RwStreamWrite(stream, Padding, size - length))
        return nullptr;
    return text;
}

char* RwStringStreamRead(char* buffer, uint32_t capacity, RwStream* stream) {
    // A capacity of 0 would make the room computed in Append wrap to a huge number.
    if (buffer && capacity == 0) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrBadValue, "string buffer of 0 bytes");
        return nullptr;
    }
    uint32_t type = 0, length = 0;
    if (!FindStringChunk(stream, &type, &length))
        return nullptr;
    TextSink sink(buffer, buffer ? capacity : 0);
    if (!ReadCharacters(stream, type, length, sink))
        return nullptr;
    return sink.Finish();
}
