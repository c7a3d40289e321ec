#include "core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace QN {

namespace {

constexpr uint32_t MaxLine = 1024;
constexpr uint32_t IndentBytes = 256;

struct LogState {
    uint32_t indent = 0;
    bool blankWritten = false;
    uint32_t length = 0;
    // The pending line lives behind a run of blanks, so an indented line is
    // written from up to 256 bytes before it without copying.
    char blanks[IndentBytes];
    char line[MaxLine + 8];
    FILE* file = nullptr;

    LogState() { std::memset(blanks, ' ', sizeof blanks); }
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
        if (length > MaxLine + 3)
            length = MaxLine + 3;
        uint32_t indent = s.indent > 64 ? 64 : s.indent;
        start -= indent * 4;
        length += indent * 4;
    } else {
        if (s.blankWritten)
            return;
        s.blankWritten = true;
    }
    if (s.file) {
        std::fwrite(start, 1, length, s.file);
        std::fwrite("\r\n", 1, 2, s.file);
        std::fflush(s.file);
    }
}

}  // namespace

void InitLog(const char* path, uint32_t) {
    LogState& s = State();
    if (s.file)
        std::fclose(s.file);
    s.file = (path && path[0]) ? std::fopen(path, "wb") : nullptr;
}

void CloseLogFile() {
    LogState& s = State();
    if (s.file)
        std::fclose(s.file);
    s.file = nullptr;
}

void LogWrite(const char* text) {
    if (!text)
        return;
    LogState& s = State();
    for (const signed char* p = reinterpret_cast<const signed char*>(text); *p; ++p) {
        signed char c = *p;
        if (c == 7) {
            ++s.indent;
        } else if (c == 8) {
            if (s.indent > 0)
                --s.indent;
        } else if (c == 9) {
            if (s.length < MaxLine) {
                uint32_t blanks = 4 - s.length % 4;
                std::memset(s.line + s.length, ' ', blanks);
                s.length += blanks;
            }
        } else if (c == 10) {
            FinishLine(s);
        } else if (c >= 32 && s.length < MaxLine) {
            s.line[s.length++] = static_cast<char>(c);
        }
    }
}

void LogWriteEx(int, const char* text) {
    LogWrite(text);
}

void Log(const char* format, ...) {
    static char text[32768];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    LogWrite(text);
}

void LogEx(int, const char* format, ...) {
    static char text[32768];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    LogWrite(text);
}

void IncreaseLogIndent() {
    ++State().indent;
}

void DecreaseLogIndent() {
    LogState& s = State();
    if (s.indent > 0)
        --s.indent;
}

}  // namespace QN
