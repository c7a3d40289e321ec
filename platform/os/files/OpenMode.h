#pragma once

#include <cstdint>

// The open-mode word of files, and of the core library's file streams and file
// systems above them (as QN::OpenMode): creation in the low four bits, then
// access, sharing, hints and the silent-miss bit.
namespace Files::OpenMode {

constexpr uint32_t OpenOrCreate = 0;      // 4 acts the same
constexpr uint32_t CreateAlways = 1;      // create or truncate
constexpr uint32_t CreateNew = 2;         // fails when the file exists
constexpr uint32_t OpenExisting = 3;      // 6 to 15 act the same
constexpr uint32_t TruncateExisting = 5;
constexpr uint32_t CreationMask = 0xF;

constexpr uint32_t Read = 0x10;
constexpr uint32_t Write = 0x20;
constexpr uint32_t ShareRead = 0x100;
constexpr uint32_t ShareWrite = 0x200;
constexpr uint32_t WriteThrough = 0x1000;
constexpr uint32_t RandomAccess = 0x2000;
constexpr uint32_t SequentialScan = 0x4000;
constexpr uint32_t SilentMiss = 0x10000;  // a missing file answers false/null instead of throwing

constexpr uint32_t ReadExisting = 0x113;
constexpr uint32_t ReadExistingSilent = 0x10113;
constexpr uint32_t WriteNew = 0x121;
constexpr uint32_t ReadWriteNew = 0x131;
constexpr uint32_t Default = 0xFFFFFFFF;  // -1: stands for ReadExisting

// The mode with -1 replaced by ReadExisting.
constexpr uint32_t Resolve(uint32_t mode) { return mode == Default ? ReadExisting : mode; }

// The creation disposition, with 6 to 15 folded onto OpenExisting and 4 onto OpenOrCreate.
constexpr uint32_t Creation(uint32_t mode) {
    uint32_t creation = mode & CreationMask;
    if (creation == 4)
        return OpenOrCreate;
    return creation >= 6 ? OpenExisting : creation;
}

}  // namespace Files::OpenMode
