/*
 * Collects text into one pending line and writes it when a newline comes. The logging functions
 * end in LogWrite, which fills the line, and FinishLine sends it to the open file or, before
 * InitLog has run, to a capped memory buffer. After InitLog the buffered lines reach the file only
 * through WriteEarlyLogLines or CloseLogFile, so lines logged in between stand ahead of them. The
 * line, the indent level and the file are shared by all callers through State.
 */
#include "core/Log.h"

#include "core/CrashReporter.h"
#include "core/ErrorReport.h"
#include "core/PlatformUtils.h"
#include "core/TextFunctions.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace QN {

namespace {

constexpr uint32_t MaxLine = 1024;
constexpr uint32_t IndentBytes = 256;
// Tied to the blanks: 64 levels of 4 columns are exactly IndentBytes, so a fully indented line
// still starts inside them.
constexpr uint32_t MaxIndent = 64;
constexpr size_t MaxPath = 1024;
// Most bytes of lines kept from before the log opened.
constexpr size_t MaxEarlyBytes = 64 * 1024;
// Control bytes in logged text that raise and lower the indent level.
constexpr signed char IndentUp = 7;
constexpr signed char IndentDown = 8;

struct LogState {
    LogState() {
        std::memset(blanks, ' ', sizeof blanks);
        SetErrorAdditionalInfo("");
    }

    uint32_t indent = 0;
    bool blankWritten = false;
    uint32_t length = 0;
    // The pending line lives behind a run of blanks, so an indented line is
    // written from up to 256 bytes before it without copying.
    char blanks[IndentBytes];
    char line[MaxLine + 8] = {};
    FILE* file = nullptr;
    char path[MaxPath] = {};
    // Lines logged before the log first opened, each ending in "\r\n", until they are written.
    std::string early;
    bool opened = false;  // InitLog has run
};

LogState& State() {
    static LogState state;
    return state;
}

void FinishLine(LogState& s) {
    uint32_t length = s.length;
    s.length = 0;
    const char* start = s.line;
    if (length > 0) {
        s.blankWritten = false;
        if (length > MaxLine)
            length = MaxLine;
        uint32_t indent = s.indent > MaxIndent ? MaxIndent : s.indent;
        // At level 2 the write starts 8 bytes earlier, inside the blanks, and is 8 longer.
        start -= indent * 4;
        length += indent * 4;
    } else {
        // A run of empty lines comes out as a single one.
        if (s.blankWritten)
            return;
        s.blankWritten = true;
    }
    if (s.file) {
        std::fwrite(start, 1, length, s.file);
        std::fwrite("\r\n", 1, 2, s.file);
        std::fflush(s.file);
    } else if (!s.opened && s.early.size() + length + 2 <= MaxEarlyBytes) {
        s.early.append(start, length);
        s.early += "\r\n";
    }
}

void LogFormatted(const char* format, va_list args) {
    static char text[32768];
    if (!format)
        return;
    // Text too long for the buffer is cut and still logged, since vsnprintf then answers the full
    // length; only a formatting error is negative.
    if (std::vsnprintf(text, sizeof text, format, args) < 0) {
        LogWrite("\n\nExceptions during string formating!\n\n");
        return;
    }
    LogWrite(text);
}

}  // namespace

void InitLog(const char* path, uint32_t flags) {
    LogState& s = State();
    SetErrorReportsSuppressed((flags & SuppressErrorReports) != 0);
    if (s.file)
        std::fclose(s.file);
    s.file = nullptr;
    char given[MaxPath];
    if (path && path[0]) {
        StrCopy(given, sizeof given, path);
    } else {
        GetModuleFileName(given, sizeof given);
        char* slash = std::strrchr(given, '/');
        // The dot counts as an extension only behind the last slash: /a/b.c/run becomes
        // /a/b.c/run.log, and /a/run.bin becomes /a/run.log.
        char* dot = std::strrchr(given, '.');
        if (dot && (!slash || dot > slash))
            *dot = 0;
        StrAppend(given, sizeof given, ".log");
    }
    char system[MaxPath];
    ToSystemPath(given, system, sizeof system);
    // Keeps the caller's errno, whatever fopen does to it.
    int savedErrno = errno;
    s.file = std::fopen(system, "wb");
    errno = savedErrno;
    s.opened = true;
    if (!s.file && !s.early.empty()) {
        // Nowhere else to tell why things went wrong before the log.
        std::fwrite(s.early.data(), 1, s.early.size(), stderr);
        s.early.clear();
    }
    StrCopy(s.path, sizeof s.path, s.file ? given : "");
    if (s.file)
        AddErrorReportFile(system);
    InstallCrashHandler();
}

void WriteEarlyLogLines() {
    LogState& s = State();
    if (s.file && !s.early.empty()) {
        std::fwrite(s.early.data(), 1, s.early.size(), s.file);
        std::fflush(s.file);
    }
    s.early.clear();
    s.early.shrink_to_fit();
}

void CloseLogFile() {
    WriteEarlyLogLines();
    LogState& s = State();
    s.opened = true;  // from now on nothing is kept
    if (s.file)
        std::fclose(s.file);
    s.file = nullptr;
    s.path[0] = 0;
}

void LogWrite(const char* text) {
    if (!text)
        return;
    LogState& s = State();
    for (const signed char* p = reinterpret_cast<const signed char*>(text); *p; ++p) {
        signed char c = *p;
        // The indent is applied when the line ends, so a change in mid-line moves the whole line.
        if (c == IndentUp) {
            ++s.indent;
        } else if (c == IndentDown) {
            if (s.indent > 0)
                --s.indent;
        } else if (c == '\t') {
            if (s.length < MaxLine) {
                // Tab stops lie every 4 columns: from 5, 3 blanks reach 8. MaxLine is a multiple
                // of 4, so the last stop is MaxLine itself.
                uint32_t blanks = 4 - s.length % 4;
                std::memset(s.line + s.length, ' ', blanks);
                s.length += blanks;
            }
        } else if (c == '\n') {
            FinishLine(s);
        } else if (c >= 32 && s.length < MaxLine) {
            // Bytes from 0x80 up are negative as signed char, so they are left out like control
            // bytes such as carriage return.
            s.line[s.length++] = static_cast<char>(c);
        }
    }
}

void LogWriteEx(int, const char* text) {
    LogWrite(text);
}

void Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogFormatted(format, args);
    va_end(args);
}

void LogEx(int, const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogFormatted(format, args);
    va_end(args);
}

void IncreaseLogIndent() {
    // Not capped here; FinishLine limits only what is written, so 70 increases need 70 decreases.
    ++State().indent;
}

void DecreaseLogIndent() {
    LogState& s = State();
    if (s.indent > 0)
        --s.indent;
}

const char* GetLogFilePath() {
    return State().path;
}

}  // namespace QN
