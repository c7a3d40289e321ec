#include "platform/os/crash/Memory.h"

#include <cerrno>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

namespace Crash {

namespace {

constexpr uint64_t PageSize = 4096;

// The bytes from `address` to the end of its page, at most `left`.
size_t BytesToPageEnd(uint64_t address, size_t left) {
    const size_t chunk = PageSize - address % PageSize;
    return chunk < left ? chunk : left;
}

// Raw system calls: the kernel checks the source, and no interposed wrapper
// inspects memory that may be unreadable. syscall() reads every argument as a
// long: an int passed through its "..." leaves the upper half unset (clang
// passes the seventh on the stack), and the kernel refuses the flags.
ssize_t ReadOwnMemory(uint64_t address, void* buffer, size_t size) {
    iovec local{buffer, size};
    iovec remote{reinterpret_cast<void*>(address), size};
    return syscall(SYS_process_vm_readv, static_cast<long>(getpid()), &local, 1L, &remote, 1L, 0L);
}

// Where process_vm_readv is not allowed: pass the bytes through a pipe.
size_t ReadThroughPipe(uint64_t address, unsigned char* buffer, size_t size) {
    int fds[2];
    if (syscall(SYS_pipe2, fds, 0L) != 0)
        return 0;
    size_t done = 0;
    while (done < size) {
        size_t chunk = BytesToPageEnd(address + done, size - done);
        ssize_t written = syscall(SYS_write, static_cast<long>(fds[1]), reinterpret_cast<void*>(address + done), chunk);
        if (written <= 0)
            break;
        ssize_t got = syscall(SYS_read, static_cast<long>(fds[0]), buffer + done, static_cast<size_t>(written));
        if (got != written)
            break;
        done += static_cast<size_t>(got);
    }
    syscall(SYS_close, static_cast<long>(fds[0]));
    syscall(SYS_close, static_cast<long>(fds[1]));
    return done;
}

}  // namespace

size_t ReadMemory(uint64_t address, void* buffer, size_t size) {
    auto* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < size) {
        // Page by page, so that a readable start is kept before an unreadable page.
        size_t chunk = BytesToPageEnd(address + done, size - done);
        ssize_t got = ReadOwnMemory(address + done, out + done, chunk);
        if (got < 0 && (errno == EPERM || errno == ENOSYS))
            return done + ReadThroughPipe(address + done, out + done, size - done);
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
        if (static_cast<size_t>(got) < chunk)
            break;
    }
    return done;
}

}  // namespace Crash
