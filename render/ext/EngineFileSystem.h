#pragma once

#include "render/world/fs/RtFileSystem.h"

#include <cstdint>

namespace QN {
class IStream;
}

namespace QNRw {

// The engine's file system over the core library's file layer: the engine
// reads the same mounted folders and archives as the rest of the game. Named
// "qn" with an empty device name, it has 32 file slots in one zero-filled
// block with the record; the file-system manager frees the block when it
// closes. Each callback catches what the core layer throws (a damaged
// archive) and answers failure, so nothing crosses the manager.

constexpr uint32_t EngineFileSlots = 32;

// A slot: the manager's fields, then the core stream opened for it (null when none).
struct SEngineFile : RtFile {
    QN::IStream* stream;
};

// Null when a file system named "qn" is registered, memory is short or the
// manager refuses it.
RtFileSystem* CreateEngineFileSystem();

// The slot of that index, null from 32 on.
RtFile* FSGetFile(RtFileSystem* fileSystem, uint32_t index);
// Opens through the core file-system manager (made on first use): 1 on
// success (result 1, status 2), 3 on failure (result 2, slot free).
int32_t FSOpen(RtFileSystem* fileSystem, RtFile* file, const char* name, uint32_t access);
// Destroys the stream and frees the slot; answers 1.
int32_t FSCloseFile(RtFile* file);
// Bytes read or written; 0 unless the slot is open with a stream.
uint32_t FSRead(RtFile* file, void* buffer, uint32_t bytes);
uint32_t FSWrite(RtFile* file, const void* buffer, uint32_t bytes);
// Origin 1 start, 2 current, anything else the end; the stream's new position, 0 when not open.
uint32_t FSSeek(RtFile* file, int64_t offset, int32_t origin);
// True when not open, else when the position is at or past the size.
RwBool FSEof(RtFile* file);
// From the position to the size; 0 when not open.
uint32_t FSBytesLeft(RtFile* file);
// Files only, not folders.
RwBool FSExists(RtFileSystem* fileSystem, const char* name);

// The core open mode for the manager's access flags.
uint32_t CoreOpenMode(uint32_t access);

}  // namespace QNRw
