#pragma once

#include <cstddef>
#include <cstdint>

// The modules (executable and shared libraries) loaded into the process.
namespace Crash {

struct Module {
    uint64_t base;       // load address of its first segment
    uint64_t size;       // bytes from the base to the end of its last segment
    uint32_t timeStamp;  // modification time of its file (seconds since 1970), 0 without a file
    char path[1024];     // full path; the executable's resolved path
};

// Calls `visit` for each loaded module in load order; answers the count, or
// -1 when the list cannot be had.
using ModuleVisitor = void (*)(const Module& module, void* user);
int ListModules(ModuleVisitor visit, void* user);

// The module that holds an address; false when none does.
bool FindModule(uint64_t address, Module& out);

// The executable's full path (empty text on failure); answers its length.
size_t ExecutablePath(char* buffer, size_t size);

// The modification time of a file, 0 when it cannot be had.
uint32_t FileTimeStamp(const char* path);

// The version of the C library that walks stacks and loads modules.
const char* RuntimeVersion();

}  // namespace Crash
