#pragma once

#include "platform/os/crash/Fault.h"

// Writes a crash dump of our own format: the registers, the stack memory and
// the code bytes of the faulting (or calling) thread and the module list.
// Nothing else of the process's memory is written.
//
// Format (version 1). Little-endian; every field has the width given.
//   header   8 bytes "QNDUMP\0\0", uint32 version (1), uint32 section count
//   section  uint32 kind, uint32 0, uint64 byte size of the body, the body
// Section kinds and bodies:
//   1 fault      uint32 exception code, int32 signal, int32 signal code,
//                uint32 flags (bit 0 a data address is known, bit 1 it was a
//                write), uint64 instruction address, uint64 data address,
//                uint64 time (seconds since 1970, UTC), uint32 process id,
//                uint32 thread id                                  (48 bytes)
//                Written only for a fault.
//   2 registers  uint64 rax rbx rcx rdx rsi rdi rbp rsp r8 r9 r10 r11 r12
//                r13 r14 r15 rip eflags, uint16 cs ss ds es fs gs,
//                4 bytes 0                                        (160 bytes)
//   3 memory     uint64 start address, then the bytes read from it; one
//                section for the stack (from the stack pointer, at most
//                64 KiB) and one for the code (from 64 bytes before the
//                instruction pointer, 256 bytes), each cut at the first
//                unreadable page
//   4 modules    uint32 count, then per module: uint64 base, uint64 size,
//                uint32 time stamp, uint32 path length, the path's bytes
namespace Crash {

// Writes the dump to a new file at `path`; `fault` may be null (a dump taken
// on request). Uses no heap and is safe to call from the fault handler.
// False when the file could not be created or written completely.
bool WriteDumpFile(const char* path, const Fault* fault, const Registers& registers);

// Whether a file exists at the path.
bool FileExists(const char* path);

}  // namespace Crash
