#pragma once

#include <cstddef>
#include <cstdint>

// The program's one log file. Text is assembled into lines of at most 1,024
// characters, indented by levels of four blanks (bytes 7 and 8 raise and lower
// the level), tabs expand to multiples of four columns, runs of empty lines
// collapse to one and bytes outside 32-127 are dropped; each line ends in
// "\r\n" and is written at once. Lines logged before the first InitLog or
// CloseLogFile (up to 64 KB) are kept in memory: LogProgramHeader writes them
// right after the header, and when the log cannot be opened they go to
// standard error.
// Text logged after CloseLogFile is dropped. Nothing here throws.
//
// The same place holds the start-up facts every error report needs: the
// version text, the error-report flags and the development-machine flag.
namespace QN {

// Bit 0 of the error-report flags: reports are suppressed.
constexpr uint32_t SuppressErrorReports = 1;

// Keeps bit 0 of `flags` as the suppress flag and opens the log at `path`
// ("\" or "/" separators; the executable's path with ".log" when null or
// empty), truncating it. When it cannot be created, logging goes to nowhere.
void InitLog(const char* path, uint32_t flags);
// Closes the log file (writing the kept early lines first if no header did);
// later writes are dropped.
void CloseLogFile();
// Writes the lines kept from before the log opened into the log and forgets them.
void WriteEarlyLogLines();
// Appends text to the log; null or empty does nothing.
void LogWrite(const char* text);
// printf-style; at most 32,767 characters.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The level argument is ignored.
void LogEx(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogWriteEx(int level, const char* text);
void IncreaseLogIndent();
void DecreaseLogIndent();

// Logs "Local time is hh:mm:ss..." between empty lines.
void LogLocalTime();
// Logs "<program> version <version>[ (<config> config)]" between empty
// lines, then the lines kept from before the log opened; a null program name
// gives the executable's file name.
void LogProgramHeader(const char* programName, const char* configName, const char* unused);

// The version text "major.minor(2).build(4)[letter]" of the build, at most 15
// characters, into a sized buffer.
void GetVersionString(char* buffer, size_t size);
// The version text of the given parts: the revision 1-26 gives the suffix
// "a"-"z", above 26 "?", 0 none.
void FormatVersionText(char* buffer, size_t size, uint32_t major, uint32_t minor, uint32_t build,
                       uint32_t revision);
// The executable's full path into a sized buffer; empty on failure.
void GetModuleFileName(char* buffer, size_t size);

// Answers `flags` with bit 0 replaced by the local machine's DWORD
// "SuppressErrorReportsEx" below productKey\Development, when it exists.
uint32_t ReadSuppressErrorReports(const char* productKey, uint32_t flags);
// Sets the development-machine flag when the local machine's DWORD
// "DevelopmentMachine" below productKey\Development equals the key of this
// computer's name (DevelopmentMachineKey).
void InitDevelopmentMachineFlag(const char* productKey);
bool IsDevelopmentMachine();
// The value that marks a computer as a development machine: the 32-bit FNV-1a
// hash of its name in lower case.
uint32_t DevelopmentMachineKey(const char* computerName);

// The path of the open log file (as given to InitLog); empty when none.
const char* GetLogFilePath();

}  // namespace QN
