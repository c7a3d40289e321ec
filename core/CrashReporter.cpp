/*
 * Turns a fatal fault into a log account, a dump file and a launch of the error-report tool.
 * InstallCrashHandler hooks OnFault and OnTerminate; until it succeeds, WriteMiniDump returns at
 * once and the stack dumps are left out. OnFault logs the report, writes the dump, then calls
 * StartErrorReport, while a stack overflow takes its own path with the dump first.
 * DumpCurrentThreadStack uses the same frame logging and dump writing for a process that goes on
 * running. The state they share, g_crash, holds the install flag, the terminate flag and the dump
 * location.
 */
#include "core/CrashReporter.h"

#include "core/ErrorReport.h"
#include "core/Log.h"
#include "core/TextFunctions.h"
#include "platform/os/crash/DumpFile.h"
#include "platform/os/crash/Fault.h"
#include "platform/os/crash/Memory.h"
#include "platform/os/crash/Modules.h"
#include "platform/os/crash/StackWalk.h"
#include "platform/os/win32/ErrorBox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>

namespace QN {

namespace {

constexpr uint32_t CodeAccessViolation = 0xC0000005;
constexpr uint32_t CodeStackOverflow = 0xC00000FD;
constexpr uint32_t CodeAbort = 0x40000015;
constexpr uint32_t CodeCxxException = 0xE06D7363;
// Callers capture one frame more than they show, so that LogFrames can tell a stack that ends here
// from one that was cut.
constexpr int CrashFrames = 16;
constexpr int AssertFrames = 24;
constexpr size_t PathSize = 4096;

struct CrashState {
    bool installed;  // the fault handler is in place; stack dumps and dump files work
    bool terminating;  // std::terminate is ending the process (an uncaught C++ exception)
    char dumpFolder[PathSize];
    char dumpPrefix[256];
    std::terminate_handler previousTerminate;
};

CrashState g_crash = {false, false, "", "", nullptr};

// A 64-bit value as printf's %llx takes it.
constexpr unsigned long long Ull(uint64_t value) {
    return value;
}

// The text carries its own article because LogFaultPlace puts it straight between "caused" and
// "exception".
struct ExceptionText {
    uint32_t code;
    const char* text;
};

constexpr ExceptionText ExceptionTexts[] = {
    {0x40010005, "a control-c"},
    {0x40010008, "a control-break"},
    {0x80000002, "a datatype misalignment"},
    {0x80000003, "a breakpoint"},
    {0xC0000005, "an access violation"},
    {0xC0000006, "an in page error"},
    {0xC0000017, "a no memory"},
    {0xC000001D, "an illegal instruction"},
    {0xC0000025, "a noncontinuable"},
    {0xC0000026, "an invalid disposition"},
    {0xC000008C, "a array bounds exceeded"},
    {0xC000008D, "a float denormal operand"},
    {0xC000008E, "a float divide by zero"},
    {0xC000008F, "a float inexact result"},
    {0xC0000090, "a float invalid operation"},
    {0xC0000091, "a float overflow"},
    {0xC0000092, "a float stack check"},
    {0xC0000093, "a float underflow"},
    {0xC0000094, "an integer divide by zero"},
    {0xC0000095, "an integer overflow"},
    {0xC0000096, "a privileged instruction"},
    {0xC00000FD, "a stack overflow"},
    {0xC0000142, "a DLL initialization failed"},
    {0xE06D7363, "a Microsoft C++"},
};

std::tm LocalTime() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // std::localtime answers a pointer to storage that later calls reuse, so the fields are copied
    // out. When it answers null the zeroed fields stay.
    if (std::tm* t = std::localtime(&now))
        local = *t;
    return local;
}

// One frame of a stack dump: code segment, program counter, the first four
// stack parameters (the words at the frame address, 0 where unreadable) and
// the symbol text.
void FrameText(const Crash::StackFrame& frame, uint16_t cs, char* text, size_t size) {
    uint64_t params[4] = {};
    if (frame.cfa)
        Crash::ReadMemory(frame.cfa, params, sizeof params);
    // The text before the symbol takes at most 100 characters: 4 + 1 + 16 for the address, four
    // 18-character parameters and 7 spaces. With 899 symbol characters that makes 999, which fits
    // the 1024 bytes LogFrames passes.
    char symbol[900];  // leaves room for what comes before it
    Crash::DescribeAddress(frame.pc, symbol, sizeof symbol);
    std::snprintf(text, size, "%04x:%08llx  0x%08llX 0x%08llX 0x%08llX 0x%08llX  %s", cs, Ull(frame.pc),
                  Ull(params[0]), Ull(params[1]), Ull(params[2]), Ull(params[3]), symbol);
}

// The first `shown` of `count` captured frames, one a line after `indent`;
// "<...>" marks frames left out.
void LogFrames(const Crash::StackFrame* frames, int count, int shown, uint16_t cs, const char* indent) {
    char text[1024];
    for (int i = 0; i < count && i < shown; ++i) {
        FrameText(frames[i], cs, text, sizeof text);
        Log("%s%s\n", indent, text);
    }
    // Works only if the caller captured more than `shown`: with 17 captured and 16 shown, the
    // marker is printed.
    if (count > shown)
        Log("%s<...>\n", indent);
}

void LogCodeBytes(uint64_t pc) {
    unsigned char bytes[64];
    size_t got = Crash::ReadMemory(pc, bytes, sizeof bytes);
    Log("\n\n  CS:EIP memory dump:\n\n");
    for (size_t i = 0; i < sizeof bytes; ++i) {
        if (i % 16 == 0)
            Log("    %08llx  ", Ull(pc + i));
        if (i < got)
            Log("%02x ", bytes[i]);
        else
            Log("?? ");
        if (i % 16 == 15)
            Log("\n");
    }
    Log("\n\n");
}

void LogRegisters(const Crash::Registers& r) {
    Log("\n\n  Registers:\n\n");
    Log("    RAX=%016llx CS=%04x RIP=%016llx EFLGS=%08llx\n", Ull(r.rax), r.cs, Ull(r.rip), Ull(r.eflags));
    Log("    RBX=%016llx SS=%04x RSP=%016llx RBP=%016llx\n", Ull(r.rbx), r.ss, Ull(r.rsp), Ull(r.rbp));
    Log("    RCX=%016llx DS=%04x RSI=%016llx FS=%04x\n", Ull(r.rcx), r.ds, Ull(r.rsi), r.fs);
    Log("    RDX=%016llx ES=%04x RDI=%016llx GS=%04x\n", Ull(r.rdx), r.es, Ull(r.rdi), r.gs);
    Log("    R8 =%016llx R9 =%016llx R10=%016llx R11=%016llx\n", Ull(r.r8), Ull(r.r9), Ull(r.r10), Ull(r.r11));
    Log("    R12=%016llx R13=%016llx R14=%016llx R15=%016llx\n", Ull(r.r12), Ull(r.r13), Ull(r.r14), Ull(r.r15));
    Log("\n");
}

// The executable and the module the fault happened in, the data access of an
// access violation and the faulting address's symbol. Static buffers: this
// may run on the small alternate stack of a stack overflow.
void LogFaultPlace(const Crash::Fault& fault) {
    static char exe[PathSize];
    if (Crash::ExecutablePath(exe, sizeof exe) == 0)
        std::snprintf(exe, sizeof exe, "Unknown");
    uint32_t exeStamp = Crash::FileTimeStamp(exe);

    static Crash::Module module;
    // Without a module the three fields printed below are set by hand; the buffer is static and
    // could still hold an earlier result.
    if (!Crash::FindModule(fault.address, module)) {
        std::snprintf(module.path, sizeof module.path, "Unknown");
        module.base = 0;
        module.timeStamp = 0;
    }
    const uint16_t cs = fault.registers.cs;
    Log("\n\n  %s (time stamp 0x%08x) caused %s exception in\n"
        "  module %s (time stamp 0x%08x, base address 0x%08llx) at %04x:%08llx.\n\n",
        exe, exeStamp, ExceptionName(fault.exceptionCode), module.path, module.timeStamp, Ull(module.base), cs,
        Ull(fault.address));

    // The access direction and data address are printed only when the fault carries them, which
    // `hasAccess` tells; the exception code alone is not enough.
    if (fault.exceptionCode == CodeAccessViolation && fault.hasAccess)
        Log("\n\n  %s location 0x%08llx caused an access violation.\n\n", fault.isWrite ? "Write to" : "Read from",
            Ull(fault.dataAddress));

    char symbol[1024];
    if (g_crash.installed && Crash::DescribeAddress(fault.address, symbol, sizeof symbol))
        Log("\n\n  %04x:%08llx  %s\n\n", cs, Ull(fault.address), symbol);
}

void LogFaultStack(const Crash::Fault& fault) {
    Log("\n\n  Stack dump:\n\n");
    if (!g_crash.installed) {
        Log("    <Symbol handler not initialized>\n");
        return;
    }
    // One spare entry beyond the 16 shown lets LogFrames detect a longer stack. The walk starts at
    // the fault address, not at this function.
    Crash::StackFrame frames[CrashFrames + 1];
    int count = Crash::CaptureStackFrom(fault.address, frames, CrashFrames + 1);
    LogFrames(frames, count, CrashFrames, fault.registers.cs, "    ");
}

// The dated error line, then exception, module, registers, code bytes and stack.
void LogExceptionReport(const Crash::Fault& fault) {
    char lineStart[64];
    FormatErrorLineStart(lineStart, sizeof lineStart);
    Log("\n\n%sException 0x%08x at 0x%08llx!\n\n", lineStart, fault.exceptionCode, Ull(fault.address));
    LogFaultPlace(fault);
    LogRegisters(fault.registers);
    LogCodeBytes(fault.address);
    LogFaultStack(fault);
}

// The dump is written before the log report here, the reverse of OnFault's order for other faults.
// EndReport is called on every path, also when nothing was reported.
void StackOverflowReport(const Crash::Fault& fault) {
    if (Crash::BeginReport() && g_crash.installed) {
        WriteMiniDump(&fault);
        LogExceptionReport(fault);
        Win32::ShowErrorBox("Stack Overflow", Win32::ErrorBoxIcon::Stop);
    }
    Crash::EndReport();
}

void OnFault(const Crash::Fault& original) {
    // Works on a copy, since the exception code may be replaced while the caller's fault is const.
    Crash::Fault fault = original;
    // An uncaught C++ exception ends in abort; name it as such.
    if (fault.exceptionCode == CodeAbort && g_crash.terminating)
        fault.exceptionCode = CodeCxxException;

    if (fault.exceptionCode == CodeStackOverflow) {
        StackOverflowReport(fault);
    } else {
        LogExceptionReport(fault);
        WriteMiniDump(&fault);
    }
    // Must come last: WriteMiniDump adds the dump to the file list, and the tool gets the list as
    // it stands at its launch.
    StartErrorReport();
}

void OnTerminate() {
    // Set before the previous handler runs, because that handler normally ends the process itself
    // and does not come back.
    g_crash.terminating = true;
    if (g_crash.previousTerminate)
        g_crash.previousTerminate();
    // A terminate handler must not return, so this ends the process when there was no previous
    // handler or it did return.
    std::abort();
}

// The dump folder as an operating-system path ending in a separator.
void DumpFolder(char* buffer, size_t size) {
    if (g_crash.dumpFolder[0]) {
        StrCopy(buffer, size, g_crash.dumpFolder);
    } else {
        // Keeps everything up to the last slash: "/opt/game/bin/app" gives "/opt/game/bin/".
        // Without a slash the folder is empty and the dump name is relative to the current
        // directory.
        Crash::ExecutablePath(buffer, size);
        char* slash = std::strrchr(buffer, '/');
        if (slash)
            slash[1] = '\0';
        else
            buffer[0] = '\0';
    }
    // Done before the test for a trailing separator, so "dumps\" becomes "dumps/" and gets no
    // second one.
    StrReplaceChar(buffer, '\\', '/');
    size_t length = std::strlen(buffer);
    // An empty folder stays empty, as a lone "/" would mean the root. The size test keeps room for
    // both the separator and the terminator.
    if (length > 0 && buffer[length - 1] != '/' && length + 1 < size) {
        buffer[length] = '/';
        buffer[length + 1] = '\0';
    }
}

}  // namespace

// Searches the table in order. The answer is a string literal, so it is never null and needs no
// freeing.
const char* ExceptionName(uint32_t exceptionCode) {
    for (const ExceptionText& entry : ExceptionTexts) {
        if (entry.code == exceptionCode)
            return entry.text;
    }
    return "an unknown";
}

// The folder is put directly before the prefix, so it must already end in a separator. Month, day
// and time are padded to two digits (3 becomes "03"), which makes names with the same prefix sort
// by time.
void FormatMiniDumpName(char* buffer, uint32_t size, const char* folder, const char* prefix, int year, int month,
                        int day, int hour, int minute, int second) {
    std::snprintf(buffer, size, "%s%s_%d-%02d-%02d_%02d-%02d-%02d.dmp", folder ? folder : "",
                  prefix && prefix[0] ? prefix : "MiniDump", year, month, day, hour, minute, second);
}

void InstallCrashHandler() {
    // Once installed, a second call must stop here: std::set_terminate would hand back OnTerminate
    // as the previous handler, and OnTerminate would then call itself without end.
    if (g_crash.installed)
        return;
    g_crash.installed = Crash::InstallFaultHandler(OnFault);
    g_crash.previousTerminate = std::set_terminate(OnTerminate);
}

// Both texts are copied into fixed buffers, so later dumps need no heap for them. Empty texts are
// kept as they are; DumpFolder and FormatMiniDumpName put in the defaults when a dump is written.
void SetMiniDumpLocation(const char* folder, const char* prefix) {
    StrCopy(g_crash.dumpFolder, sizeof g_crash.dumpFolder, folder);
    StrCopy(g_crash.dumpPrefix, sizeof g_crash.dumpPrefix, prefix);
}

void WriteMiniDump(const Crash::Fault* fault) {
    if (!g_crash.installed)
        return;
    // The path buffers take over 8 KB, too much for the small stack a stack overflow is handled
    // on. Being static, they are shared by all calls.
    static char folder[PathSize];
    static char path[PathSize + 64];
    DumpFolder(folder, sizeof folder);
    std::tm t = LocalTime();
    // std::tm counts years from 1900 and months from 0.
    FormatMiniDumpName(path, sizeof path, folder, g_crash.dumpPrefix, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                       t.tm_hour, t.tm_min, t.tm_sec);
    // A second dump in the same second gets a numbered name instead of replacing the first.
    size_t stem = std::strlen(path) - 4;
    for (int n = 2; n < 100 && Crash::FileExists(path); ++n)
        std::snprintf(path + stem, sizeof path - stem, "_%d.dmp", n);

    // A fault brings the registers of the moment it happened; without one, those of this call are
    // taken.
    Crash::Registers registers;
    if (fault)
        registers = fault->registers;
    else
        Crash::CaptureRegisters(registers);
    if (Crash::WriteDumpFile(path, fault, registers))
        Log("\n\nMinidump successfully written.\n\n");
    else
        Log("\n\nError while writing minidump!\n\n");
    AddErrorReportFile(path);
}

void DumpCurrentThreadStack() {
    if (Crash::BeginReport() && g_crash.installed) {
        Crash::StackFrame frames[AssertFrames + 1];
        // Asks for 25 frames to show 24, so that a longer stack gets its "<...>" line.
        int count = Crash::CaptureStack(frames, AssertFrames + 1);
        Crash::Registers registers;
        Crash::CaptureRegisters(registers);
        if (count == 0) {
            Log("Stack dump not available.\n");
        } else {
            Log("\n\nStack dump:\n\n");
            LogFrames(frames, count, AssertFrames, registers.cs, "  ");
        }
        Log("\n");
        // Null stands for no fault: the dump describes the calling thread as it is now.
        WriteMiniDump(nullptr);
    }
    Crash::EndReport();
}

void LogSystemDescription() {
    Log("\n\nStack walker (C library %s unwinder, dump files version 1) loaded.\n\n", Crash::RuntimeVersion());
    Log("\n\n");
    int count = Crash::ListModules(
        [](const Crash::Module& m, void*) {
            // The stamp is read as seconds since the epoch and shown in UTC, unlike the dump
            // names, which use local time.
            std::time_t stamp = m.timeStamp;
            std::tm utc{};
            if (std::tm* t = std::gmtime(&stamp))
                utc = *t;
            Log("0x%08llx (0x%08llx) %s (%u.%u.%u.%u, 0x%08x, %04u/%02u/%02u %02u:%02u)\n",
                Ull(m.base), Ull(m.size), m.path, 0u, 0u, 0u, 0u, m.timeStamp, utc.tm_year + 1900u, utc.tm_mon + 1u,
                static_cast<unsigned>(utc.tm_mday), static_cast<unsigned>(utc.tm_hour),
                static_cast<unsigned>(utc.tm_min));
        },
        nullptr);
    // A negative count means the list could not be read; zero modules is not treated as a failure.
    if (count < 0)
        Log("\n\nFailed to get module snapshot!\n\n");
    Log("\n\n");
}

}  // namespace QN
