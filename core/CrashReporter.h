#pragma once

#include <cstdint>

namespace Crash {
struct Fault;
}

// The crash reporter. On a fatal fault it writes an account of the crash to
// the log (exception, module, registers, code bytes, stack dump), writes a
// dump file (see platform/os/crash/DumpFile.h) and starts the error-report tool.
// Dump files are named <folder><prefix>_YYYY-MM-DD_hh-mm-ss.dmp in local time.
namespace QN {

// Installs the fault handler; the log calls it when it is opened. Installing
// again does nothing more.
void InstallCrashHandler();
// Where dump files go: the folder (the executable's when empty) and the start
// of their names ("MiniDump" when empty).
void SetMiniDumpLocation(const char* folder, const char* prefix);
// Writes a dump file for a fault, or of the calling thread when `fault` is
// null; logs the outcome and adds the file to the error-report files.
void WriteMiniDump(const Crash::Fault* fault);
// Logs the stack of the calling thread and writes a dump file (assertions).
void DumpCurrentThreadStack();
// Logs the stack walker's line and the module list (the log header).
void LogSystemDescription();

// The text after "caused" in a crash report for an exception code.
const char* ExceptionName(uint32_t exceptionCode);
// The dump file name for a folder, prefix and local time (fields as in std::tm).
void FormatMiniDumpName(char* buffer, uint32_t size, const char* folder, const char* prefix, int year,
                        int month, int day, int hour, int minute, int second);

}  // namespace QN
