#include "platform/os/win32/CodePage1252.h"

namespace Win32 {

namespace {

// Bytes 0x80-0x9F; 0 where the code page has no character. The other bytes
// are the code points of the same value.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

}  // namespace

uint32_t UnicodeFromCp1252(unsigned char byte) {
    if (byte < 0x80 || byte >= 0xA0)
        return byte;
    const char16_t code = Cp1252High[byte - 0x80];
    return code ? code : '?';
}

char Cp1252FromUnicode(uint32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return static_cast<char>(code);
    for (int i = 0; i < 32; ++i) {
        if (Cp1252High[i] == code)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

}  // namespace Win32
