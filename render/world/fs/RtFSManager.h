#pragma once

#include "render/world/fs/RtFileSystem.h"

#include <cstdint>

// The engine's file-system manager: a list of registered file systems (newest
// first) and a default one. It chooses the file system that serves a name
// (the text up to and including a colon names a device, matched ignoring the
// case of A-Z; otherwise the default), hands each open file a free slot of it
// and calls its callbacks; it does no input or output itself. While it is
// open it is the engine core's file service, so FSManagerFileOpen, Read,
// Write, Seek, FileIsEOF, FileClose and FileExists (render/core) reach it.
// One lock guards the choice of a free slot and the closing of a file;
// reading, writing and seeking call the file system without it. Nothing
// throws; failures answer null, false or a status.

// No limit on the number of file systems.
constexpr int32_t RTFSMAN_UNLIMITED_NUM_FS = -1;

// Called with a status when something fails; none is installed by the game.
using RtFSManagerErrorCallBack = void (*)(int32_t status);

// `maximum` below 1 means unlimited. Answers true.
RwBool RtFSManagerOpen(int32_t maximum);
// Closes and frees every registered file system, newest first, with the
// engine's free function; restores the core's null file service.
void RtFSManagerClose();
void RtFSManagerSetErrorCallBack(RtFSManagerErrorCallBack callback);

// False when the maximum is reached or a file system of that name is registered.
RwBool RtFSManagerRegister(RtFileSystem* fileSystem);
void RtFSManagerSetDefaultFileSystem(RtFileSystem* fileSystem);
// Case-sensitive; null when none.
RtFileSystem* RtFSManagerGetFileSystemFromName(const char* name);
// The first registered whose device name equals `device` ignoring the case of A-Z; null when none.
RtFileSystem* RtFSManagerGetFileSystemFromDeviceName(const char* device);
// For each colon from the left, the text up to and including it as a device
// (a prefix of RtFSDeviceNameSize characters or more names no device); else
// the default. Null when none is registered or there is no default.
RtFileSystem* RtFSManagerGetFileSystemFromFileName(const char* name);

// Bytes of the buffer a device prefix is looked up in, terminator included.
constexpr int32_t RtFSDeviceNameSize = 100;

// Access flags of a mode text ("rb" 0x1, "wb" 0x6, "ab" 0xE, "r+" 0xB, ...).
uint32_t RtFSManagerAccessFlags(const char* mode);

// One line of at most size - 1 bytes, the line feed kept and a carriage return
// before it dropped; the next read starts after the line feed. Null when
// nothing was read (a size below 2 reads nothing).
char* FSManagerReadLine(char* buffer, uint32_t size, RtFile* file);
