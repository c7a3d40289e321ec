#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

struct RtFSFile;

// Streams and the stream module (engine plugin 0x404). A stream carries bytes
// over one of four kinds: a file the caller opened with the file-system
// manager (it stays open at close), a file the stream opens by name, a block
// of memory, or the caller's callbacks. Records from RwStreamOpen come from
// the module's free list and go back at close. Errors: 5 end of stream, 13 bad
// access, 14 bad kind (module codes); 0x80000002 open failed, 0x80000013 out
// of memory, 0x8000001a read failed, 0x8000001c write failed. A read answers
// the bytes it got: callers compare them with what they asked for.

enum RwStreamKind : int32_t {
    RwStreamKindFile = 1,
    RwStreamKindFileName = 2,
    RwStreamKindMemory = 3,
    RwStreamKindCustom = 4,
};

enum RwStreamAccess : int32_t {
    RwStreamAccessRead = 1,
    RwStreamAccessWrite = 2,
    RwStreamAccessAppend = 3,
};

// A block of memory: its start and its length in bytes.
struct RwMemory {
    uint8_t* start;
    uint32_t length;
};

// The caller's callbacks; `data` is handed to each. Read answers the bytes
// read, write and skip a value above 0 on success.
struct RwStreamCustom {
    void (*close)(void* data);
    uint32_t (*read)(void* data, void* buffer, uint32_t length);
    RwBool (*write)(void* data, const void* buffer, uint32_t length);
    RwBool (*skip)(void* data, uint32_t length);
    void* data;
};

struct RwStreamMemory {
    uint32_t position;  // bytes from the start
    uint32_t length;    // bytes valid when reading; capacity when writing
    uint8_t* buffer;
};

struct RwStream {
    int32_t kind;
    int32_t access;
    union {
        RtFSFile* file;
        RwStreamMemory memory;
        RwStreamCustom custom;
    };
    RwBool owned;
};

// `data`: an RtFSFile (kind 1), a file name (2), an RwMemory (3) or an
// RwStreamCustom (4). Null on failure.
RwStream* RwStreamOpen(int32_t kind, int32_t access, const void* data);
// A written memory stream hands its buffer and the bytes written to `memory`,
// whose caller then frees the buffer with RwFree; without `memory` the buffer
// of a stream opened for writing is freed. 0 for an unknown kind.
RwBool RwStreamClose(RwStream* stream, RwMemory* memory);
// The bytes read.
uint32_t RwStreamRead(RwStream* stream, void* buffer, uint32_t length);
RwStream* RwStreamWrite(RwStream* stream, const void* buffer, uint32_t length);
RwStream* RwStreamSkip(RwStream* stream, uint32_t length);

// What a stream can still deliver: RwStreamUnknownLength when it cannot tell.
constexpr uint32_t RwStreamUnknownLength = UINT32_MAX;
// The bytes a read stream holds from its position to its end: the rest of a
// memory block or of a file; RwStreamUnknownLength for callbacks and for a
// file system that cannot tell. A length or count read from the stream is
// measured with this, never with a length the stream itself claims.
uint32_t RwStreamBytesLeft(const RwStream* stream);
// Whether `count` records of at least `bytesEach` bytes can still be read:
// a count is checked with it before it sizes an allocation or a loop.
bool RwStreamHolds(const RwStream* stream, uint64_t count, uint64_t bytesEach);

// Registers the stream module on the engine; false on failure.
bool RwStreamPluginAttach();
