/*
 * Gives files, memory blocks and caller callbacks one interface for reading, writing and skipping.
 * RwStreamOpen takes a zeroed record from the module's free list and OpenByKind fills the union
 * member that belongs to the kind; later calls switch on that kind to pick the same member again.
 * Memory streams opened for writing grow through GrowMemory, and RwStreamClose decides who ends up
 * with the buffer. The free list exists between StreamOpen and StreamClose, so streams can be
 * opened only while the engine module is open.
 */
#include "render/core/RwStream.h"

#include "render/core/RwCoreModules.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwWorldServices.h"

#include <cstring>

namespace {

constexpr uint32_t StreamsPerBlock = 16;
constexpr uint32_t StreamListHint = RwHintLifetimeEngine | RwPluginIdStreams;
constexpr uint32_t StreamHint = RwHintLifetimeObject | RwPluginIdStreams;
constexpr uint32_t BufferHint = RwHintLifetimeObject | RwPluginIdStreams;
// Smallest step, in bytes, by which a memory stream's buffer grows, so that many small writes do
// not each cost a reallocation.
constexpr uint32_t MemoryGrowth = 512;

struct StreamGlobals {
    RwFreeList* freeList;
};

int32_t g_streamOffset = -1;

// Looks the block up on each call, since it belongs to the current engine instance.
StreamGlobals* StreamState() {
    return static_cast<StreamGlobals*>(RwEnginePluginBlock(g_streamOffset));
}

void* StreamOpen(void* instance, int32_t offset, int32_t) {
    auto* globals = reinterpret_cast<StreamGlobals*>(static_cast<char*>(instance) + offset);
    globals->freeList = RwFreeListCreate(sizeof(RwStream), StreamsPerBlock, 0, StreamListHint);
    // Returning null reports the failure to the engine; the pointer stays null, which StreamClose
    // accepts.
    if (!globals->freeList) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "stream free list");
        return nullptr;
    }
    return instance;
}

void* StreamClose(void* instance, int32_t offset, int32_t) {
    auto* globals = reinterpret_cast<StreamGlobals*>(static_cast<char*>(instance) + offset);
    if (globals->freeList)
        RwFreeListDestroy(globals->freeList);
    globals->freeList = nullptr;
    return instance;
}

void RaiseBadKind(const RwStream* stream) {
    RwErrorRaise(RwPluginIdEngineCore, RwErrStreamKind, "stream kind %d", stream->kind);
}

void RaiseEndOfStream() {
    RwErrorRaise(RwPluginIdEngineCore, RwErrEndOfStream, nullptr);
}

// An unknown access value is turned away before the file system is touched, so no file is created
// or truncated for it.
bool OpenFileName(RwStream* stream, const char* name) {
    const char* mode = stream->access == RwStreamAccessRead    ? "rb"
                       : stream->access == RwStreamAccessWrite ? "wb"
                       : stream->access == RwStreamAccessAppend ? "ab"
                                                                : nullptr;
    if (!mode) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrStreamAccess, "stream access %d", stream->access);
        return false;
    }
    stream->file = FSManagerFileOpen(name, mode);
    if (!stream->file) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrFileOpen, "%s", name);
        return false;
    }
    return true;
}

// Sets the starting position for the access. For a block of 100 bytes, reading starts at 0 with
// 100 valid bytes and appending starts at 100 with no room left, so the first non-empty append
// reallocates.
bool OpenMemory(RwStream* stream, const RwMemory* memory) {
    switch (stream->access) {
    case RwStreamAccessRead:
        stream->memory = {0, memory->length, memory->start};
        return true;
    case RwStreamAccessWrite:
        // memory is not looked at for writing, so it may be null; the buffer is made by the first
        // write.
        stream->memory = {0, 0, nullptr};
        return true;
    case RwStreamAccessAppend:
        // The stream works on the caller's own block and may pass it to RwRealloc. It must
        // therefore come from the matching allocator, and the caller's old pointer may be stale
        // after a write.
        stream->memory = {memory->length, memory->length, memory->start};
        return true;
    default:
        RwErrorRaise(RwPluginIdEngineCore, RwErrStreamAccess, "stream access %d", stream->access);
        return false;
    }
}

bool OpenByKind(RwStream* stream, const void* data) {
    switch (stream->kind) {
    case RwStreamKindFile: {
        auto* file = static_cast<RtFSFile*>(const_cast<void*>(data));
        if (!file || file->openState == -1) {
            RwErrorRaise(RwPluginIdEngineCore, RwErrFileOpen, "a file that is not open");
            return false;
        }
        stream->file = file;
        return true;
    }
    case RwStreamKindFileName:
        return OpenFileName(stream, static_cast<const char*>(data));
    case RwStreamKindMemory:
        return OpenMemory(stream, static_cast<const RwMemory*>(data));
    case RwStreamKindCustom:
        // The callback table is copied, so the caller's struct may go away after opening; what its
        // data pointer refers to must outlive the stream.
        stream->custom = *static_cast<const RwStreamCustom*>(data);
        return true;
    default:
        RaiseBadKind(stream);
        return false;
    }
}

// Makes room for `length` more bytes after the position.
bool GrowMemory(RwStream* stream, uint32_t length) {
    RwStreamMemory& memory = stream->memory;
    if (!memory.buffer) {
        memory.buffer = static_cast<uint8_t*>(RwMalloc(MemoryGrowth, BufferHint));
        if (!memory.buffer) {
            RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "%u bytes of stream buffer", MemoryGrowth);
            return false;
        }
        memory.length = MemoryGrowth;
    }
    // Written as a subtraction because position + length could wrap in 32 bits. It relies on
    // position never exceeding memory.length.
    if (memory.length - memory.position >= length)
        return true;
    // Grows by the request or by 512, whichever is larger. At position 500 of 512, a write of 100
    // finds 12 bytes free and gives 1024; a first write of 2000 gives 512 + 2000 = 2512. The sum
    // is 64 bits wide so that a result beyond 32 bits is refused rather than wrapped.
    const uint64_t capacity = uint64_t(memory.length) + (length >= MemoryGrowth ? length : MemoryGrowth);
    void* grown = capacity > UINT32_MAX ? nullptr
                                        : RwRealloc(memory.buffer, size_t(capacity), BufferHint | RwHintReallocation);
    if (!grown) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "%llu bytes of stream buffer",
                     static_cast<unsigned long long>(capacity));
        return false;
    }
    // The stream's buffer and capacity change only after success, so a failed growth leaves both
    // fields as they were.
    memory.buffer = static_cast<uint8_t*>(grown);
    memory.length = uint32_t(capacity);
    return true;
}

}  // namespace

RwStream* RwStreamOpen(int32_t kind, int32_t access, const void* data) {
    auto* stream = static_cast<RwStream*>(g_rwEngineInstance->freeListAlloc(StreamState()->freeList, StreamHint));
    if (!stream) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "stream");
        return nullptr;
    }
    // Free-list memory may hold an earlier stream's bytes; clearing it leaves unused union bytes
    // at zero.
    std::memset(static_cast<void*>(stream), 0, sizeof(RwStream));
    stream->kind = kind;
    stream->access = access;
    // Marks the record as coming from the free list, which is what RwStreamClose checks before
    // giving it back.
    stream->owned = 1;
    // The error has already been raised by the opener, so only the record needs returning.
    if (!OpenByKind(stream, data)) {
        g_rwEngineInstance->freeListFree(StreamState()->freeList, stream);
        return nullptr;
    }
    return stream;
}

// What gets released depends on who supplied it: a file opened by name is closed, while a file
// handed in by the caller is left open.
RwBool RwStreamClose(RwStream* stream, RwMemory* memory) {
    switch (stream->kind) {
    case RwStreamKindFile:
        break;
    case RwStreamKindFileName:
        FSManagerFileClose(stream->file);
        break;
    case RwStreamKindMemory:
        if (stream->access != RwStreamAccessRead && memory) {
            memory->start = stream->memory.buffer;
            // The position, not the capacity, is the number of bytes written: seven writes of 100
            // leave a capacity of 1024 but report 700.
            memory->length = stream->memory.position;
        } else if (stream->access == RwStreamAccessWrite) {
            // Nobody takes the buffer the stream grew.
            RwFree(stream->memory.buffer);
        }
        break;
    case RwStreamKindCustom:
        // close may be null. The other three callbacks are called without such a test, so they
        // must be set for the operations the stream is used for.
        if (stream->custom.close)
            stream->custom.close(stream->custom.data);
        break;
    default:
        RaiseBadKind(stream);
        return 0;
    }
    if (stream->owned)
        g_rwEngineInstance->freeListFree(StreamState()->freeList, stream);
    return 1;
}

uint32_t RwStreamRead(RwStream* stream, void* buffer, uint32_t length) {
    switch (stream->kind) {
    case RwStreamKindFile:
    case RwStreamKindFileName: {
        // With an element size of 1 the answer is a byte count, which can be compared directly
        // with length.
        const uint32_t got = FSManagerRead(buffer, 1, length, stream->file);
        // A short read raises an error but still returns what arrived, so the bytes in buffer
        // remain usable.
        if (got < length) {
            if (FSManagerFileIsEOF(stream->file))
                RaiseEndOfStream();
            else
                RwErrorRaise(RwPluginIdEngineCore, RwErrStreamRead, nullptr);
        }
        return got;
    }
    case RwStreamKindMemory: {
        RwStreamMemory& memory = stream->memory;
        uint32_t got = length;
        // A request past the end is cut to what is left: at position 90 of 100, asking for 20
        // copies 10, moves to 100 and raises end of stream.
        if (got > memory.length - memory.position) {
            got = memory.length - memory.position;
            RaiseEndOfStream();
        }
        if (got)
            std::memcpy(buffer, memory.buffer + memory.position, got);
        memory.position += got;
        return got;
    }
    case RwStreamKindCustom:
        return stream->custom.read(stream->custom.data, buffer, length);
    default:
        RaiseBadKind(stream);
        return 0;
    }
}

// Answers the stream itself on success and null on failure. There is no count of partly written
// bytes.
RwStream* RwStreamWrite(RwStream* stream, const void* buffer, uint32_t length) {
    switch (stream->kind) {
    case RwStreamKindFile:
    case RwStreamKindFileName:
        if (FSManagerWrite(buffer, 1, length, stream->file) < length) {
            RwErrorRaise(RwPluginIdEngineCore, RwErrStreamWrite, nullptr);
            return nullptr;
        }
        return stream;
    case RwStreamKindMemory:
        if (!GrowMemory(stream, length))
            return nullptr;
        // The destination is worked out after GrowMemory, which may have moved the buffer. A
        // length of 0 skips the copy, so buffer may then be null.
        if (length)
            std::memcpy(stream->memory.buffer + stream->memory.position, buffer, length);
        stream->memory.position += length;
        return stream;
    case RwStreamKindCustom:
        return stream->custom.write(stream->custom.data, buffer, length) > 0 ? stream : nullptr;
    default:
        RaiseBadKind(stream);
        return nullptr;
    }
}

RwStream* RwStreamSkip(RwStream* stream, uint32_t length) {
    // Returns before the kind is examined, so a skip of 0 succeeds for any stream and calls no
    // callback.
    if (length == 0)
        return stream;
    switch (stream->kind) {
    case RwStreamKindFile:
    case RwStreamKindFileName:
        if (FSManagerSeek(stream->file, length, 1) != 0) {
            if (FSManagerFileIsEOF(stream->file))
                RaiseEndOfStream();
            return nullptr;
        }
        return stream;
    case RwStreamKindMemory: {
        RwStreamMemory& memory = stream->memory;
        // Added in 64 bits: at position 10, a length of 4294967295 would wrap to 9 in 32 bits and
        // look like a valid move.
        if (uint64_t(memory.position) + length <= memory.length) {
            memory.position += length;
            return stream;
        }
        // An overlong skip still moves to the end, so a following read of one or more bytes gets
        // nothing and raises end of stream again.
        memory.position = memory.length;
        RaiseEndOfStream();
        return nullptr;
    }
    case RwStreamKindCustom:
        return stream->custom.skip(stream->custom.data, length) > 0 ? stream : nullptr;
    default:
        RaiseBadKind(stream);
        return nullptr;
    }
}

uint32_t RwStreamBytesLeft(const RwStream* stream) {
    switch (stream->kind) {
    case RwStreamKindFile:
    case RwStreamKindFileName:
        return stream->access == RwStreamAccessRead ? FSManagerBytesLeft(stream->file) : RwStreamUnknownLength;
    case RwStreamKindMemory:
        // For a written stream length is capacity, which says nothing about bytes that could be
        // read.
        if (stream->access != RwStreamAccessRead)
            return RwStreamUnknownLength;
        return stream->memory.position < stream->memory.length ? stream->memory.length - stream->memory.position : 0;
    default:
        return RwStreamUnknownLength;
    }
}

// Divides instead of multiplying, so a huge count cannot overflow: with 100 bytes left and 12
// each, 8 records fit and 9 do not. A bytesEach of 0 accepts any count. An unknown length enters
// as 4294967295, so it still caps the count, at 357913941 for 12 bytes each.
bool RwStreamHolds(const RwStream* stream, uint64_t count, uint64_t bytesEach) {
    const uint64_t left = RwStreamBytesLeft(stream);
    return bytesEach == 0 || count <= left / bytesEach;
}

bool RwStreamPluginAttach() {
    g_streamOffset = RwEngineRegisterPlugin(sizeof(StreamGlobals), RwPluginIdStreams, StreamOpen, StreamClose);
    return g_streamOffset >= 0;
}
