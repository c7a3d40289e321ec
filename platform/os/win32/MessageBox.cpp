/*
 * Shows modal boxes through SDL after converting their Windows-1252 texts to the UTF-8 that SDL
 * expects. The environment is checked on each call to decide whether a box is tried.
 * ShowMessageBox falls back to standard error, also when SDL fails, while ShowChoiceBox answers
 * -1.
 */
#include "platform/os/win32/MessageBox.h"

#include "platform/os/win32/CodePage1252.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Win32 {

namespace {

// Three bytes are enough, because the code page reaches no higher than U+2122. Byte 0x80 becomes
// U+20AC and is written as E2 82 AC.
std::string Utf8FromCp1252(const char* text) {
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const uint32_t code = UnicodeFromCp1252(*p);
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

}  // namespace

// A dummy or offscreen driver decides even when a display is named; a display variable that is set
// but empty counts as unset.
bool IsHeadless() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0))
        return true;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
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
        if (SDL_ShowSimpleMessageBox(kind, utf8Title.c_str(), utf8Text.c_str(), nullptr) == 0)
            return;
    }
    std::fprintf(stderr, "%s: %s\n", utf8Title.c_str(), utf8Text.c_str());
}

int ShowChoiceBox(const char* text, const char* title, const char* const* labels, int count) {
    if (IsHeadless() || labels == nullptr || count <= 0 || count > 8)
        return -1;
    std::string utf8Text = Utf8FromCp1252(text ? text : "");
    std::string utf8Title = Utf8FromCp1252(title ? title : "");
    // These strings must live until the SDL call returns, since the buttons point into them. A
    // fixed array never moves them, and its size is why count stops at 8.
    std::string utf8Labels[8];
    SDL_MessageBoxButtonData buttons[8] = {};
    for (int i = 0; i < count; ++i) {
        utf8Labels[i] = Utf8FromCp1252(labels[i] ? labels[i] : "");
        buttons[i].buttonid = i;
        buttons[i].text = utf8Labels[i].c_str();
    }
    SDL_MessageBoxData data = {};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.title = utf8Title.c_str();
    data.message = utf8Text.c_str();
    data.numbuttons = count;
    data.buttons = buttons;
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0)
        return -1;
    // Closing the box without choosing a button leaves SDL's -1, which is passed on.
    return pressed >= 0 && pressed < count ? pressed : -1;
}

}  // namespace Win32
