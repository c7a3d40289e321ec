// QNErrorReport <product title> <product code> <version> [file...]
//
// Started by the game after a crash or a fatal error with the log file and
// the crash dumps. Tells the user where the report lies: in a message box
// where there is a display, on standard error otherwise.

#include "platform/win32/MessageBox.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

std::string ReportText(int argc, char** argv) {
    std::string text = std::string(argv[1]) + " (" + argv[2] + ", version " + argv[3] +
                       ") has ended because of an error.\n";
    if (argc <= 4)
        return text + "No report files were written.\n";
    text += "The error report lies in these files:\n";
    for (int i = 4; i < argc; ++i) {
        std::error_code error;
        bool present = std::filesystem::is_regular_file(argv[i], error);
        text += std::string("  ") + argv[i] + (present ? "\n" : " (missing)\n");
    }
    return text + "Please send them with a short description of what happened.\n";
}

// Windows-1252 bytes 0x80-0x9F; 0 where the code page has no character.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

char Cp1252FromCode(uint32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return static_cast<char>(code);
    for (int i = 0; i < 32; ++i) {
        if (Cp1252High[i] == code)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

// The message box takes Windows-1252 text, while paths here are UTF-8: convert,
// keeping bytes that are no UTF-8 as they are.
std::string Cp1252FromUtf8(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        int extra = byte >= 0xF0 && byte < 0xF8 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC2 && byte < 0xE0 ? 1 : 0;
        if (byte >= 0xF8)
            extra = 0;
        uint32_t code = extra == 0 ? byte : byte & (0x3F >> extra);
        bool valid = byte < 0x80 || extra > 0;
        for (int k = 1; valid && k <= extra; ++k) {
            auto next = i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
            valid = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3F);
        }
        if (!valid) {
            out += text[i++];
            continue;
        }
        out += Cp1252FromCode(code);
        i += 1 + extra;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: QNErrorReport <product title> <product code> <version> [file...]\n");
        return 2;
    }
    std::string text = ReportText(argc, argv);
    std::string title = std::string(argv[1]) + " - Error report";
    // Headless, the paths go out as the bytes they are, so that they can be copied.
    if (Win32::IsHeadless()) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        return 0;
    }
    Win32::ShowMessageBox(Cp1252FromUtf8(text).c_str(), Cp1252FromUtf8(title).c_str(),
                          Win32::MB_OK | Win32::MB_ICONSTOP);
    return 0;
}
