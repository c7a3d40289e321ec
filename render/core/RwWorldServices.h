#pragma once

#include "render/core/RwPlugin.h"
#include "render/core/RwTypes.h"

#include <cstdint>

struct RwStream;

// What the engine core needs of the world, animation and toolkit subsystem:
// its file-system manager and the plugin registries' stream operations. That
// subsystem installs the real services; until it does, null services answer
// failure (null, 0 or -1) and log once that they are not there yet. Tests
// install their own with the setters below.

// A file of the file-system manager. The engine reads only `openState`: -1
// marks a file that a stream over an already open file must refuse.
struct RtFSFile {
    void* fileSystem;
    void* data;
    int32_t openState;
};

struct RwFileSystemService {
    // Null when no file system owns the name (the part before a colon names
    // it, else the default one) or it refuses the file. Modes "rb", "wb", "ab".
    RtFSFile* (*fileOpen)(const char* name, const char* mode);
    // Whole items read or written.
    uint32_t (*read)(void* buffer, uint32_t itemSize, uint32_t count, RtFSFile* file);
    uint32_t (*write)(const void* buffer, uint32_t itemSize, uint32_t count, RtFSFile* file);
    // Origin 0 start, 1 current, 2 end; 0 on success, -1 on failure.
    int32_t (*seek)(RtFSFile* file, int64_t offset, int32_t origin);
    // Non-zero at the end of the file or when it is not open.
    RwBool (*isEOF)(RtFSFile* file);
    // Frees the file record; answers 0.
    int32_t (*fileClose)(RtFSFile* file);
    RwBool (*fileExists)(const char* name);
    // Bytes from the position to the end; UINT32_MAX when the file system
    // cannot tell. May be null (the same as cannot tell).
    uint32_t (*bytesLeft)(RtFSFile* file);
};

// Null restores the null service.
void RwSetFileSystemService(const RwFileSystemService* service);

RtFSFile* FSManagerFileOpen(const char* name, const char* mode);
uint32_t FSManagerRead(void* buffer, uint32_t itemSize, uint32_t count, RtFSFile* file);
uint32_t FSManagerWrite(const void* buffer, uint32_t itemSize, uint32_t count, RtFSFile* file);
int32_t FSManagerSeek(RtFSFile* file, int64_t offset, int32_t origin);
RwBool FSManagerFileIsEOF(RtFSFile* file);
int32_t FSManagerFileClose(RtFSFile* file);
RwBool FSManagerFileExists(const char* name);
uint32_t FSManagerBytesLeft(RtFSFile* file);

struct RwPluginStreamService {
    // Stores the three callbacks in the entry of `pluginID`: its offset, or -1.
    int32_t (*setStreamCallbacks)(RwPluginRegistry* registry, uint32_t pluginID,
                                  RwPluginDataChunkReadCallBack readCB, RwPluginDataChunkWriteCallBack writeCB,
                                  RwPluginDataChunkGetSizeCallBack getSizeCB);
    // Reads the object's extension chunk (type 3), handing each sub-chunk to
    // the read callback of the plugin of that id or skipping it, then runs the
    // always callbacks; null on a failed read, skip or callback.
    const RwPluginRegistry* (*readDataChunks)(const RwPluginRegistry* registry, RwStream* stream, void* object);
};

// Null restores the null service.
void RwSetPluginStreamService(const RwPluginStreamService* service);

int32_t RwPluginRegistrySetStreamCallbacks(RwPluginRegistry* registry, uint32_t pluginID,
                                           RwPluginDataChunkReadCallBack readCB,
                                           RwPluginDataChunkWriteCallBack writeCB,
                                           RwPluginDataChunkGetSizeCallBack getSizeCB);
const RwPluginRegistry* RwPluginRegistryReadDataChunks(const RwPluginRegistry* registry, RwStream* stream,
                                                       void* object);

// The code an error is raised with; the detail (code 2) is not kept.
inline uint32_t RwEngineErrorCode(uint32_t code, const char* = nullptr) {
    return code;
}
