#include "platform/os/crash/StackWalk.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <unwind.h>

namespace Crash {

namespace {

constexpr int MaxWalk = 256;

const char* BaseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

struct WalkState {
    StackFrame* frames;
    int max;
    int count;
};

_Unwind_Reason_Code WalkOne(_Unwind_Context* context, void* data) {
    auto* state = static_cast<WalkState*>(data);
    int beforeInstruction = 0;
    uint64_t pc = _Unwind_GetIPInfo(context, &beforeInstruction);
    if (pc == 0)
        return _URC_END_OF_STACK;
    state->frames[state->count].pc = pc;
    state->frames[state->count].cfa = _Unwind_GetCFA(context);
    return ++state->count == state->max ? _URC_END_OF_STACK : _URC_NO_REASON;
}

// Every frame from this function's own outwards.
__attribute__((noinline)) int Walk(StackFrame* frames, int max) {
    WalkState state{frames, max, 0};
    if (max > 0)
        _Unwind_Backtrace(WalkOne, &state);
    // The unwinder pairs a frame's program counter with its callee's frame
    // address (the stack pointer at the call); a frame's own is the next one's.
    for (int i = 0; i < state.count; ++i)
        frames[i].cfa = i + 1 < state.count ? frames[i + 1].cfa : 0;
    return state.count;
}

// Copies raw[first..count) into frames, at most max; answers the number copied.
int CopyFrames(const StackFrame* raw, int first, int count, StackFrame* frames, int max) {
    int out = 0;
    for (int i = first; i < count && out < max; ++i)
        frames[out++] = raw[i];
    return out;
}

}  // namespace

void WarmUpStackWalk() {
    StackFrame frames[4];
    Walk(frames, 4);
}

__attribute__((noinline)) int CaptureStack(StackFrame* frames, int max) {
    // Left out: Walk, this function and the one that asks for the dump.
    constexpr int Skip = 3;
    StackFrame raw[MaxWalk];
    int count = Walk(raw, MaxWalk);
    return CopyFrames(raw, Skip, count, frames, max);
}

int CaptureStackFrom(uint64_t pc, StackFrame* frames, int max) {
    if (max <= 0)
        return 0;
    StackFrame raw[MaxWalk];
    int count = Walk(raw, MaxWalk);
    int start = -1;
    for (int i = 0; i < count; ++i) {
        if (raw[i].pc == pc) {
            start = i;
            break;
        }
    }
    if (start < 0) {
        frames[0] = {pc, 0};
        return 1;
    }
    return CopyFrames(raw, start, count, frames, max);
}

bool DescribeAddress(uint64_t address, char* text, size_t size) {
    if (size == 0)
        return false;
    text[0] = '\0';
    Dl_info info;
    if (address == 0 || dladdr(reinterpret_cast<void*>(address), &info) == 0)
        return false;
    if (info.dli_sname && info.dli_saddr) {
        uint64_t displacement = address - reinterpret_cast<uint64_t>(info.dli_saddr);
        std::snprintf(text, size, "%s+%u", info.dli_sname, static_cast<unsigned>(displacement));
    } else if (info.dli_fname && info.dli_fbase) {
        uint64_t offset = address - reinterpret_cast<uint64_t>(info.dli_fbase);
        std::snprintf(text, size, "%s+0x%" PRIx64, BaseName(info.dli_fname), offset);
    }
    return text[0] != '\0';
}

}  // namespace Crash
