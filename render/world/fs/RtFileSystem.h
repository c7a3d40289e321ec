#pragma once

#include "render/core/RwTypes.h"
#include "render/core/RwWorldServices.h"

#include <cstdint>

// The records of the engine's file-system manager (RtFSManager.h). A file
// system is a record of callbacks that its creator allocates with the
// engine's memory functions and hands to the manager, which frees it when it
// closes; its file slots belong to it and are reached by index. The manager
// uses only the fields below; the rest of a slot is the file system's.

struct RtFileSystem;

// Slot status.
enum RtFileStatus : int32_t {
    RtFileStatusFree = 1,
    RtFileStatusOpenIdle = 2,
    RtFileStatusRepositioning = 3,
    RtFileStatusOpening = 5,
};

// Result of a slot's last operation, set by the file system.
enum RtFileResult : int32_t {
    RtFileResultSuccess = 1,
    RtFileResultFailure = 2,
};

// Asynchronous operation of a slot.
enum RtFileOperation : int32_t {
    RtFileOperationOpen = 2,
    RtFileOperationReposition = 4,
};

// Open-state value of a slot once opened.
constexpr int32_t RtFileOpened = 2;

// Access flags of an open.
constexpr uint32_t RtFileAccessRead = 0x1;
constexpr uint32_t RtFileAccessWrite = 0x2;
constexpr uint32_t RtFileAccessCreate = 0x4;  // create or truncate
constexpr uint32_t RtFileAccessKeep = 0x8;    // keep the existing contents
constexpr uint32_t RtFileAccessAsync = 0x10;

using RtFileCompletionCallBack = void (*)(struct RtFile* file, void* data);

// A file slot. The engine core sees it as an RtFSFile: `fileSystem` is the
// owning file system, `openState` becomes RtFileOpened at a successful open.
struct RtFile : RtFSFile {
    int32_t asynchronous;
    int32_t status;     // RtFileStatus
    int32_t result;     // RtFileResult
    int32_t operation;  // RtFileOperation
    RtFileCompletionCallBack completion;
    void* completionData;

    RtFileSystem* Owner() const { return static_cast<RtFileSystem*>(fileSystem); }
};

// Characters of a file system's name, terminator included; longer names are cut.
constexpr int32_t RtFileSystemNameSize = 32;

struct RtFileSystem {
    RtFileSystem* next;
    int32_t maxFiles;
    int32_t state;  // 2 once initialised
    char* deviceName;  // owned; null matches any device
    int32_t asynchronous;
    // The slot of that index, null beyond the maximum.
    RtFile* (*getFile)(RtFileSystem* fileSystem, uint32_t index);
    // Called when the manager closes.
    void (*close)(RtFileSystem* fileSystem);
    void (*registerHook)(const char* name);
    void (*unregisterHook)(const char* name);
    // 1 on success.
    int32_t (*open)(RtFileSystem* fileSystem, RtFile* file, const char* name, uint32_t access);
    int32_t (*closeFile)(RtFile* file);
    // Bytes read or written.
    uint32_t (*read)(RtFile* file, void* buffer, uint32_t bytes);
    uint32_t (*write)(RtFile* file, const void* buffer, uint32_t bytes);
    // Origin 1 start, 2 current, 3 end.
    uint32_t (*seek)(RtFile* file, int64_t offset, int32_t origin);
    RwBool (*eof)(RtFile* file);
    // Bytes from the position to the end; null, or UINT32_MAX, when it cannot tell.
    uint32_t (*bytesLeft)(RtFile* file);
    RwBool (*exists)(RtFileSystem* fileSystem, const char* name);
    char name[RtFileSystemNameSize];
};

// Statuses of FileSystemInit and of the manager's error callback.
enum RtFSManagerStatus : int32_t {
    RtFSStatusSuccess = 1,
    RtFSStatusNoRoom = 2,
    RtFSStatusNoFileSystem = 4,
    RtFSStatusTooManyFileSystems = 5,
    RtFSStatusNoSuchFileSystem = 6,
    RtFSStatusNameTaken = 6,
    RtFSStatusExists = 7,
    RtFSStatusNoFreeSlot = 8,
};

// Prepares a record its creator has filled with callbacks: 1 success; 2 when
// the manager is closed or full; 6 when a file system of that name is
// registered; 7 when one with that device name is. On success the name is
// copied, every slot marked free and owned by the record, the device name
// copied (null stays null), the hooks cleared and the state set to 2.
int32_t FileSystemInit(RtFileSystem* fileSystem, int32_t maxFiles, const char* name, const char* deviceName);
