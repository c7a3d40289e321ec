/*
 * Shows a text box through SDL, or prints the text to standard error when there is no display or
 * SDL fails. ShowMessageBox converts title and text from Windows-1252 to UTF-8 first, so both ways
 * out get the same strings. IsHeadless reads the environment anew on each call, and no state is
 * kept between calls.
 */
#include "platform/win32/MessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Win32 {

namespace {

// Windows-1252 bytes 0x80-0x9F; 0 where the code page has no character.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

std::string Utf8FromCp1252(const char* text) {
    std::string out;
    // Read as unsigned, because a plain char may be negative above 0x7F and would miss the ranges
    // below.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        uint32_t code = *p;
        if (code >= 0x80 && code < 0xA0)
            code = Cp1252High[code - 0x80] ? Cp1252High[code - 0x80] : '?';
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            // Three bytes are enough, as the table stays below 0x10000. Byte 0x80 becomes 0x20AC
            // and is written as E2 82 AC.
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

}  // namespace

bool IsHeadless() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // These drivers draw nothing visible, so they count as headless even when a display is set.
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0))
        return true;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as unset.
    return !(display && display[0]) && !(wayland && wayland[0]);
}

void ShowMessageBox(const char* text, const char* title, unsigned flags) {
    if (!text)
        text = "";
    if (!title)
        title = "";
    std::string utf8Text = Utf8FromCp1252(text);
    std::string utf8Title = Utf8FromCp1252(title);
    if (!IsHeadless()) {
        Uint32 kind = (flags & MB_ICONSTOP) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
        // A box that SDL cannot show falls through to standard error, so the text is not lost.
        if (SDL_ShowSimpleMessageBox(kind, utf8Title.c_str(), utf8Text.c_str(), nullptr) == 0)
            return;
    }
    std::fprintf(stderr, "%s: %s\n", utf8Title.c_str(), utf8Text.c_str());
}

}  // namespace Win32
