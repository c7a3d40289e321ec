#pragma once

#include <cstdint>

// The error module. It keeps the first error raised since the pending error was
// last read; later errors are dropped until RwErrorGet resets it. Codes with
// bit 31 set are common codes and are always kept with plugin id 0; other codes
// are module codes kept with the raising module's plugin id (1 for the engine
// core). Errors are recorded only while the engine is started or stopped but
// still open: before the first start and after RwEngineClose nothing is kept and
// RwErrorGet answers the no-error value. Every raised error is logged once.
struct RwError {
    uint32_t pluginID;
    uint32_t errorCode;
};

// The plugin id of the engine core.
constexpr uint32_t RwPluginIdEngineCore = 1;

// Module codes of the engine core (plugin id 1).
constexpr uint32_t RwErrRaster = 2;
constexpr uint32_t RwErrEndOfStream = 5;
constexpr uint32_t RwErrResourceArena = 12;
constexpr uint32_t RwErrStreamAccess = 13;
constexpr uint32_t RwErrStreamKind = 14;
constexpr uint32_t RwErrTexture = 22;
constexpr uint32_t RwErrDriverRequest = 24;
constexpr uint32_t RwErrZeroLengthVector = 25;

// Common codes (kept with plugin id 0).
constexpr uint32_t RwErrNoError = 0x80000000;
constexpr uint32_t RwErrBadState = 0x80000001;
constexpr uint32_t RwErrFileOpen = 0x80000002;
constexpr uint32_t RwErrBadValue = 0x80000003;
constexpr uint32_t RwErrBadVersion = 0x80000004;
constexpr uint32_t RwErrImageDepth = 0x80000008;
constexpr uint32_t RwErrConversion = 0x80000009;
constexpr uint32_t RwErrImageSize = 0x8000000a;
constexpr uint32_t RwErrRasterFormat = 0x8000000c;
constexpr uint32_t RwErrRasterType = 0x8000000d;
constexpr uint32_t RwErrRasterLock = 0x8000000e;
constexpr uint32_t RwErrRasterUnlock = 0x80000011;
constexpr uint32_t RwErrNoMemory = 0x80000013;
constexpr uint32_t RwErrNullArgument = 0x80000016;
constexpr uint32_t RwErrPluginRegistration = 0x80000017;
constexpr uint32_t RwErrNotStarted = 0x80000018;
constexpr uint32_t RwErrStreamRead = 0x8000001a;
constexpr uint32_t RwErrStreamWrite = 0x8000001c;
constexpr uint32_t RwErrNameTooLong = 0x8000001e;

// Records `error` unless an error is pending; answers `error`.
const RwError* RwErrorSet(const RwError* error);
// Copies the pending error into `error`, resets it to the no-error value and
// answers `error`.
RwError* RwErrorGet(RwError* error);

// Raises `code` for the module `pluginID`: logs it once with the detail
// (printf-style, may be null) and records it with RwErrorSet.
void RwErrorRaise(uint32_t pluginID, uint32_t code, const char* detailFormat, ...)
    __attribute__((format(printf, 3, 4)));

// Registers the error module on the engine (plugin 0x40F); false on failure.
bool RwErrorPluginAttach();
