#pragma once

#include "render/core/RwStream.h"
#include "render/core/RwTypes.h"

#include <cstdint>

// The chunk format: every engine file is a tree of chunks, each a 12-byte
// header of little-endian words (type, data length without the header,
// library version word) followed by its data, which may itself be chunks.
// The version word packs a library version V and a build B:
//   (((V + 0x10000) >> 8) << 22) | ((V & 0x3F) << 16) | (B & 0xFFFF);
// a word of at most 0xFFFF, from older libraries, is V >> 8 with build 0.
// Readers accept V from 0x35000 to 0x37002; writers write 0x37002 build 45.

constexpr uint32_t RwChunkStruct = 1;
constexpr uint32_t RwChunkString = 2;
constexpr uint32_t RwChunkExtension = 3;
constexpr uint32_t RwChunkCamera = 5;
constexpr uint32_t RwChunkTexture = 6;
constexpr uint32_t RwChunkMatrix = 13;
constexpr uint32_t RwChunkFrameList = 14;
constexpr uint32_t RwChunkLight = 18;
constexpr uint32_t RwChunkUnicodeString = 19;
constexpr uint32_t RwChunkAtomic = 20;
constexpr uint32_t RwChunkGeometryList = 26;

constexpr uint32_t RwLibraryVersion = 0x37002;
constexpr uint32_t RwLibraryBuild = 45;
constexpr uint32_t RwOldestReadableVersion = 0x35000;
constexpr uint32_t RwChunkHeaderSize = 12;

// A decoded chunk header.
struct RwChunkHeaderInfo {
    uint32_t type;
    uint32_t length;
    uint32_t version;
    uint32_t buildNum;
};

uint32_t RwChunkVersionWord(uint32_t version, uint32_t build);
void RwChunkDecodeVersionWord(uint32_t word, uint32_t* version, uint32_t* build);
bool RwChunkVersionReadable(uint32_t version);

// Stores the wanted fields (each may be null); 0 and 0x8000001a after a short read.
RwBool RwStreamReadChunkHeader(RwStream* stream, uint32_t* type, uint32_t* length, uint32_t* version,
                               uint32_t* build);
RwStream* RwStreamWriteChunkHeader(RwStream* stream, uint32_t type, uint32_t length, uint32_t version,
                                   uint32_t build);
// Skips chunks of other types (their versions unchecked) up to one of `type`,
// leaving the stream after its header. Non-zero when found with a readable
// version; a found chunk of another version raises 0x80000004 and answers 0.
RwBool RwStreamFindChunk(RwStream* stream, uint32_t type, uint32_t* length, uint32_t* version);

// Write `length` bytes of floats or integers as they lie in memory; null when a write failed.
RwStream* RwStreamWriteReal(RwStream* stream, const float* values, uint32_t length);
RwStream* RwStreamWriteInt32(RwStream* stream, const int32_t* values, uint32_t length);
// Reads `length` bytes of integers; null after a short read (0x8000001a when nothing came).
RwStream* RwStreamReadInt32(RwStream* stream, int32_t* values, uint32_t length);
