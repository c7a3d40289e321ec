/*
 * Walks the loader's list of loaded objects with dl_iterate_phdr, either handing each module to a
 * visitor or stopping at the one whose segments hold an address. Both walks fill a Module through
 * Describe, which takes the address range from the program headers and the time stamp from the
 * file on disk. Their state is a small struct on the caller's stack, passed through the loader's
 * void pointer.
 */
#include "platform/os/crash/Modules.h"

#include <cstring>
#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Crash {

namespace {

// Cuts text that does not fit and still terminates it: with a 1024-byte buffer, a 2000-byte path
// keeps its first 1023 bytes.
void CopyText(char* buffer, size_t size, const char* text) {
    if (size == 0)
        return;
    size_t length = std::strlen(text);
    if (length >= size)
        length = size - 1;
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

// Calls `visit(start, end)` for each segment of the module that is loaded
// into memory; stops early when it answers true, and answers that.
template <class Visit>
bool ForEachLoadedSegment(const dl_phdr_info* info, Visit visit) {
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        const uint64_t start = info->dlpi_addr + ph.p_vaddr;
        if (ph.p_type == PT_LOAD && visit(start, start + ph.p_memsz))
            return true;
    }
    return false;
}

void Describe(const dl_phdr_info* info, Module& module) {
    uint64_t low = UINT64_MAX, high = 0;
    // Answering false keeps the walk going over all segments. Segments at 0x1000-0x2000 and
    // 0x3000-0x4500 give base 0x1000 and size 0x3500, the gap included.
    ForEachLoadedSegment(info, [&](uint64_t start, uint64_t end) {
        low = start < low ? start : low;
        high = end > high ? end : high;
        return false;
    });
    // Without a loaded segment, low is still UINT64_MAX; the loader's address then serves as base
    // and the size becomes 0.
    module.base = low == UINT64_MAX ? info->dlpi_addr : low;
    module.size = high > module.base ? high - module.base : 0;
    // The executable has an empty name in the loader's list.
    if (info->dlpi_name && info->dlpi_name[0])
        CopyText(module.path, sizeof module.path, info->dlpi_name);
    else
        ExecutablePath(module.path, sizeof module.path);
    module.timeStamp = FileTimeStamp(module.path);
}

struct ListState {
    ModuleVisitor visit;
    void* user;
    int count;
};

int ListOne(dl_phdr_info* info, size_t, void* data) {
    auto* state = static_cast<ListState*>(data);
    static Module module;  // static: lists are made in the fault handler, on a small stack
    Describe(info, module);
    // The next module overwrites this record, so a visitor must copy what it wants to keep.
    state->visit(module, state->user);
    ++state->count;
    return 0;
}

struct FindState {
    uint64_t address;
    Module* out;
    bool found;
};

int FindOne(dl_phdr_info* info, size_t, void* data) {
    auto* state = static_cast<FindState*>(data);
    const uint64_t address = state->address;
    // The end is exclusive, and an address in a gap between two segments does not match, even
    // though the range Describe reports covers it.
    state->found = ForEachLoadedSegment(
        info, [address](uint64_t start, uint64_t end) { return address >= start && address < end; });
    if (state->found)
        Describe(info, *state->out);
    // A nonzero answer ends dl_iterate_phdr; going on would let the next module overwrite the
    // found flag.
    return state->found ? 1 : 0;
}

}  // namespace

int ListModules(ModuleVisitor visit, void* user) {
    ListState state{visit, user, 0};
    dl_iterate_phdr(ListOne, &state);
    return state.count > 0 ? state.count : -1;
}

bool FindModule(uint64_t address, Module& out) {
    FindState state{address, &out, false};
    dl_iterate_phdr(FindOne, &state);
    return state.found;
}

size_t ExecutablePath(char* buffer, size_t size) {
    if (size == 0)
        return 0;
    // readlink writes no terminator, so one byte is held back for it; a failure ends as empty
    // text.
    ssize_t length = readlink("/proc/self/exe", buffer, size - 1);
    if (length < 0)
        length = 0;
    buffer[length] = '\0';
    return static_cast<size_t>(length);
}

uint32_t FileTimeStamp(const char* path) {
    struct stat info;
    if (!path || !path[0] || stat(path, &info) != 0)
        return 0;
    return static_cast<uint32_t>(info.st_mtime);
}

const char* RuntimeVersion() {
    return gnu_get_libc_version();
}

}  // namespace Crash
