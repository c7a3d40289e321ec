// QNErrorReport <product title> <product code> <version> [file...]
//
// Started by the game after a crash or a fatal error with the log file and
// the crash dumps. Tells the user where the report lies: in a message box
// where there is a display, on standard error otherwise.

#include "platform/win32/MessageBox.h"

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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: QNErrorReport <product title> <product code> <version> [file...]\n");
        return 2;
    }
    std::string title = std::string(argv[1]) + " - Error report";
    Win32::ShowMessageBox(ReportText(argc, argv).c_str(), title.c_str(), Win32::MB_OK | Win32::MB_ICONSTOP);
    return 0;
}
