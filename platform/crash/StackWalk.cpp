/*
 * Turns the calling thread's stack into program counters with backtrace, and an address into text
 * with dladdr. WarmUpStackWalk belongs before any walk inside a signal handler, since the first
 * backtrace call may load the unwinder library and allocate. Capturing and naming are separate
 * steps, so stored counters can be described later.
 */
#include "platform/crash/StackWalk.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>

namespace Crash {

namespace {

constexpr int MaxWalk = 256;

const char* BaseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

}  // namespace

void WarmUpStackWalk() {
    void* frames[4];
    backtrace(frames, 4);
}

int CaptureStack(uint64_t* frames, int max) {
    void* raw[MaxWalk];
    int count = backtrace(raw, MaxWalk);
    int out = 0;
    // The first two frames are inside the C library's walker and this function.
    for (int i = 2; i < count && out < max; ++i)
        frames[out++] = reinterpret_cast<uint64_t>(raw[i]);
    return out;
}

int CaptureStackFrom(uint64_t pc, uint64_t* frames, int max) {
    if (max <= 0)
        return 0;
    void* raw[MaxWalk];
    int count = backtrace(raw, MaxWalk);
    int start = -1;
    for (int i = 0; i < count; ++i) {
        if (reinterpret_cast<uint64_t>(raw[i]) == pc) {
            start = i;
            break;
        }
    }
    // The match is exact, so a pc that is no frame of this walk, such as a jump to a bad address,
    // still gives a list of one entry.
    if (start < 0) {
        frames[0] = pc;
        return 1;
    }
    int out = 0;
    for (int i = start; i < count && out < max; ++i)
        frames[out++] = reinterpret_cast<uint64_t>(raw[i]);
    return out;
}

bool DescribeAddress(uint64_t address, char* text, size_t size) {
    if (size == 0)
        return false;
    text[0] = '\0';
    Dl_info info;
    if (address == 0 || dladdr(reinterpret_cast<void*>(address), &info) == 0)
        return false;
    if (info.dli_sname && info.dli_saddr) {
        // The displacement is printed in decimal and the module offset in hex: 16 bytes into a
        // symbol reads "name+16", and 16 bytes into a module without one "module+0x10".
        uint64_t displacement = address - reinterpret_cast<uint64_t>(info.dli_saddr);
        std::snprintf(text, size, "%s+%u", info.dli_sname, static_cast<unsigned>(displacement));
    } else if (info.dli_fname && info.dli_fbase) {
        uint64_t offset = address - reinterpret_cast<uint64_t>(info.dli_fbase);
        std::snprintf(text, size, "%s+0x%" PRIx64, BaseName(info.dli_fname), offset);
    }
    return text[0] != '\0';
}

}  // namespace Crash
