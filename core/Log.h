#pragma once

#include <cstddef>
#include <cstdint>

// The program's one log file. Text is assembled into lines of at most 1,024
// characters, indented by levels of four blanks (bytes 7 and 8 raise and lower
// the level), tabs expand to multiples of four columns, runs of empty lines
// collapse to one and bytes outside 32-127 are dropped. Text logged before
// InitLog is assembled and dropped. Nothing here throws.
namespace QN {

// Opens the log at `path` (the executable's path with ".log" when empty);
// bit 0 of `flags` suppresses error reports.
void InitLog(const char* path, uint32_t flags);
void CloseLogFile();
// Appends text to the log; null or empty does nothing.
void LogWrite(const char* text);
// printf-style; at most 32,767 characters.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The level argument is ignored.
void LogEx(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogWriteEx(int level, const char* text);
void IncreaseLogIndent();
void DecreaseLogIndent();

}  // namespace QN
