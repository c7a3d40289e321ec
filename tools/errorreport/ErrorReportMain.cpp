// QNErrorReport <product title> <product code> <version> [file...]
//
// Started by the game after a crash or a fatal error with the log file and
// the crash dumps. Tells the user where the report lies: in a message box
// where there is a display, on standard error otherwise.

#include "platform/os/win32/CodePage1252.h"
#include "platform/os/win32/MessageBox.h"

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

// The bytes that follow a UTF-8 lead byte; 0 for one that leads no sequence.
int ContinuationBytes(unsigned char lead) {
    if (lead >= 0xC2 && lead < 0xE0)
        return 1;
    if (lead >= 0xE0 && lead < 0xF0)
        return 2;
    if (lead >= 0xF0 && lead < 0xF8)
        return 3;
    return 0;
}

// The message box takes Windows-1252 text, while paths here are UTF-8: convert,
// keeping bytes that are no UTF-8 as they are.
std::string Cp1252FromUtf8(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        const int extra = ContinuationBytes(byte);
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
        out += Win32::Cp1252FromUnicode(code);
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
