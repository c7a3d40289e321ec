/*
 * Writes a crash dump into a new file: a magic, a version and a section count, then sections for
 * the fault if there is one, the registers, the stack, the code around the instruction pointer and
 * the modules. Everything goes through one Writer, whose first failure turns later writes into
 * no-ops, so the steps run unchecked and WriteDumpFile asks for the result once at the end. The
 * code here uses fixed buffers and direct file calls, with no heap allocation of its own.
 */
#include "platform/os/crash/DumpFile.h"

#include "platform/os/crash/Memory.h"
#include "platform/os/crash/Modules.h"

#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Crash {

namespace {

constexpr uint32_t Version = 1;
constexpr uint32_t KindFault = 1;
constexpr uint32_t KindRegisters = 2;
constexpr uint32_t KindMemory = 3;
constexpr uint32_t KindModules = 4;
constexpr size_t StackBytes = 64 * 1024;
constexpr uint64_t CodeBefore = 64;
// Counted from the start of the window: 64 bytes before the instruction pointer and 192 from it
// onward.
constexpr size_t CodeBytes = 256;

void EncodeLittle(uint64_t value, int width, unsigned char* bytes) {
    for (int i = 0; i < width; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Little-endian writes into the open file; remembers the first failure.
class Writer {
public:
    explicit Writer(int fd) : m_fd(fd) {}

    void Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        while (m_ok && size > 0) {
            // May take fewer bytes than asked; the loop goes on with the rest, and m_offset counts
            // only what was written.
            ssize_t written = write(m_fd, p, size);
            if (written <= 0) {
                m_ok = false;
                return;
            }
            p += written;
            size -= static_cast<size_t>(written);
            m_offset += static_cast<uint64_t>(written);
        }
    }
    void U16(uint16_t v) { Little(v, 2); }
    void U32(uint32_t v) { Little(v, 4); }
    void U64(uint64_t v) { Little(v, 8); }

    // Starts a section whose size is filled in by EndSection.
    void BeginSection(uint32_t kind) {
        U32(kind);
        U32(0);
        // There is one such offset, so sections cannot nest: each must end before the next begins.
        m_sizeOffset = m_offset;
        U64(0);
    }
    void EndSection() {
        if (!m_ok)
            return;
        unsigned char bytes[8];
        // The 8 bytes of the size field are not counted. A register section with its size field at
        // 24 ends at 192, giving 192 - 24 - 8 = 160.
        EncodeLittle(m_offset - m_sizeOffset - 8, 8, bytes);
        // pwrite leaves the file position alone, so the next section still continues at the end.
        m_ok = pwrite(m_fd, bytes, 8, static_cast<off_t>(m_sizeOffset)) == 8;
    }
    bool Ok() const { return m_ok; }

private:
    void Little(uint64_t v, int width) {
        unsigned char bytes[8];
        EncodeLittle(v, width, bytes);
        Bytes(bytes, static_cast<size_t>(width));
    }

    int m_fd;
    bool m_ok = true;
    uint64_t m_offset = 0;
    uint64_t m_sizeOffset = 0;
};

void WriteFault(Writer& w, const Fault& fault) {
    w.BeginSection(KindFault);
    w.U32(fault.exceptionCode);
    w.U32(static_cast<uint32_t>(fault.signal));
    w.U32(static_cast<uint32_t>(fault.signalCode));
    w.U32((fault.hasAccess ? 1u : 0u) | (fault.isWrite ? 2u : 0u));
    w.U64(fault.address);
    w.U64(fault.dataAddress);
    w.U64(static_cast<uint64_t>(time(nullptr)));
    w.U32(static_cast<uint32_t>(getpid()));
    w.U32(static_cast<uint32_t>(syscall(SYS_gettid)));
    w.EndSection();
}

void WriteRegisters(Writer& w, const Registers& r) {
    w.BeginSection(KindRegisters);
    // Values carry no names in the file, so their order is part of the format.
    const uint64_t values[] = {r.rax, r.rbx, r.rcx, r.rdx, r.rsi, r.rdi, r.rbp, r.rsp, r.r8,
                               r.r9,  r.r10, r.r11, r.r12, r.r13, r.r14, r.r15, r.rip, r.eflags};
    for (uint64_t v : values)
        w.U64(v);
    const uint16_t segments[] = {r.cs, r.ss, r.ds, r.es, r.fs, r.gs};
    for (uint16_t v : segments)
        w.U16(v);
    // Pads the six 16-bit segments from 12 to 16 bytes.
    w.U32(0);
    w.EndSection();
}

void WriteMemory(Writer& w, uint64_t start, size_t size) {
    // Static to keep 64 KiB off the stack; calls share it, so two dumps must not run at once.
    static unsigned char buffer[StackBytes];
    if (size > sizeof buffer)
        size = sizeof buffer;
    // May be less than requested; the section then holds just the bytes obtained, and its size
    // shows how many.
    size_t got = ReadMemory(start, buffer, size);
    w.BeginSection(KindMemory);
    w.U64(start);
    w.Bytes(buffer, got);
    w.EndSection();
}

void WriteModule(const Module& module, void* user) {
    auto* w = static_cast<Writer*>(user);
    uint32_t length = static_cast<uint32_t>(strlen(module.path));
    w->U64(module.base);
    w->U64(module.size);
    w->U32(module.timeStamp);
    w->U32(length);
    w->Bytes(module.path, length);
}

void CountModule(const Module&, void* user) {
    ++*static_cast<uint32_t*>(user);
}

}  // namespace

bool WriteDumpFile(const char* path, const Fault* fault, const Registers& registers) {
    // O_EXCL makes the call fail if the path exists, so an earlier dump is not overwritten.
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    Writer w(fd);
    w.Bytes("QNDUMP\0\0", 8);
    w.U32(Version);
    // Must match the sections written below: registers, stack, code and modules, plus the fault
    // when given.
    w.U32(fault ? 5 : 4);
    if (fault)
        WriteFault(w, *fault);
    WriteRegisters(w, registers);
    WriteMemory(w, registers.rsp, StackBytes);
    // Avoids wrapping below zero: 0x401000 starts at 0x400FC0, but 0x10 starts at 0.
    uint64_t codeStart = registers.rip > CodeBefore ? registers.rip - CodeBefore : 0;
    WriteMemory(w, codeStart, CodeBytes);

    uint32_t count = 0;
    // The count precedes the entries, so the modules are listed twice instead of being stored;
    // both passes must see the same modules.
    ListModules(CountModule, &count);
    w.BeginSection(KindModules);
    w.U32(count);
    ListModules(WriteModule, &w);
    w.EndSection();

    bool ok = w.Ok();
    // close comes first in the expression so that the descriptor is released even after a failed
    // write.
    ok = close(fd) == 0 && ok;
    return ok;
}

bool FileExists(const char* path) {
    struct stat info;
    return stat(path, &info) == 0;
}

}  // namespace Crash
