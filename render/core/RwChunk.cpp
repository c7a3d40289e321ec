/*
 * Converts between chunk headers in a stream and their decoded fields, finds a chunk by type, and
 * moves arrays of floats and integers. Headers go through a byte buffer word by word, while the
 * array functions take memory as it lies. After a successful search the stream stands at the
 * chunk's data, which the caller reads next.
 */
#include "render/core/RwChunk.h"

#include "render/core/RwError.h"

#include <cstring>

namespace {

constexpr uint32_t WritePiece = 256;

// The casts come before the shifts because a byte of 0x80 or more, shifted by 24 as an int, would
// overflow.
uint32_t ReadWord(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void WriteWord(uint8_t* bytes, uint32_t word) {
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(word >> (8 * i));
}

}  // namespace

// Version 0x37002 with build 45 gives 0x470 << 22, whose top bit falls off and leaves 0x1C000000;
// adding 0x20000 and 0x2D makes 0x1C02002D. Bits 6 and 7 of the version are not stored.
uint32_t RwChunkVersionWord(uint32_t version, uint32_t build) {
    return (((version + 0x10000u) >> 8) << 22) | ((version & 0x3Fu) << 16) | (build & 0xFFFFu);
}

// The constant 0x30000 restores what the packing dropped: 0x1C02002D yields 0x7000 and 2, hence
// 0x37002. The short form turns 0x350 into 0x35000.
void RwChunkDecodeVersionWord(uint32_t word, uint32_t* version, uint32_t* build) {
    if (word > 0xFFFFu) {
        *version = 0x30000u + ((word >> 14) & 0x3FF00u) + ((word >> 16) & 0x3Fu);
        *build = word & 0xFFFFu;
    } else {
        *version = word << 8;
        *build = 0;
    }
}

bool RwChunkVersionReadable(uint32_t version) {
    return version >= RwOldestReadableVersion && version <= RwLibraryVersion;
}

RwBool RwStreamReadChunkHeader(RwStream* stream, uint32_t* type, uint32_t* length, uint32_t* version,
                               uint32_t* build) {
    uint8_t bytes[RwChunkHeaderSize];
    // The outputs are stored only after a full header, so a failed read leaves them untouched.
    if (RwStreamRead(stream, bytes, RwChunkHeaderSize) != RwChunkHeaderSize) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrStreamRead, "chunk header");
        return 0;
    }
    uint32_t decodedVersion = 0, decodedBuild = 0;
    RwChunkDecodeVersionWord(ReadWord(bytes + 8), &decodedVersion, &decodedBuild);
    if (type)
        *type = ReadWord(bytes);
    if (length)
        *length = ReadWord(bytes + 4);
    if (version)
        *version = decodedVersion;
    if (build)
        *build = decodedBuild;
    return 1;
}

RwStream* RwStreamWriteChunkHeader(RwStream* stream, uint32_t type, uint32_t length, uint32_t version,
                                   uint32_t build) {
    uint8_t bytes[RwChunkHeaderSize];
    WriteWord(bytes, type);
    WriteWord(bytes + 4, length);
    WriteWord(bytes + 8, RwChunkVersionWord(version, build));
    return RwStreamWrite(stream, bytes, RwChunkHeaderSize);
}

RwBool RwStreamFindChunk(RwStream* stream, uint32_t type, uint32_t* length, uint32_t* version) {
    uint32_t foundType = 0, foundLength = 0, foundVersion = 0;
    // Each pass consumes at least a header, so the search ends with the stream.
    while (RwStreamReadChunkHeader(stream, &foundType, &foundLength, &foundVersion, nullptr)) {
        if (foundType == type) {
            if (!RwChunkVersionReadable(foundVersion)) {
                RwErrorRaise(RwPluginIdEngineCore, RwErrBadVersion, "chunk type %u version 0x%x", type,
                             foundVersion);
                return 0;
            }
            if (length)
                *length = foundLength;
            if (version)
                *version = foundVersion;
            return 1;
        }
        // Skipping the whole data keeps the search among sibling chunks; chunks nested in a
        // skipped one are not examined.
        if (!RwStreamSkip(stream, foundLength))
            return 0;
    }
    return 0;
}

RwStream* RwStreamWriteReal(RwStream* stream, const float* values, uint32_t length) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(values);
    uint8_t piece[WritePiece];
    for (uint32_t done = 0; done < length;) {
        // 600 bytes go out as 256, 256 and 88; a failure leaves the earlier pieces written.
        const uint32_t size = length - done < WritePiece ? length - done : WritePiece;
        std::memcpy(piece, bytes + done, size);
        if (!RwStreamWrite(stream, piece, size))
            return nullptr;
        done += size;
    }
    return stream;
}

RwStream* RwStreamWriteInt32(RwStream* stream, const int32_t* values, uint32_t length) {
    return RwStreamWrite(stream, values, length);
}

RwStream* RwStreamReadInt32(RwStream* stream, int32_t* values, uint32_t length) {
    const uint32_t got = RwStreamRead(stream, values, length);
    // A partial read also answers null, but raises nothing here and may have changed part of the
    // values.
    if (got == 0 && length != 0)
        RwErrorRaise(RwPluginIdEngineCore, RwErrStreamRead, "integers");
    return got == length ? stream : nullptr;
}
