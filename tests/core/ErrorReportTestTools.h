#pragma once

#include "support/TempDir.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace QNTest {

// A stand-in for the error-report tool: a script that appends each of its
// arguments on a line of its own, then "--", to `argsFile`.
inline std::filesystem::path WriteFakeReportTool(const TempDir& dir, const std::filesystem::path& argsFile) {
    std::filesystem::path tool = dir.WriteFile(
        "fake tool/QNErrorReport",
        "#!/bin/sh\n{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo --; } >> '" + argsFile.string() + "'\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    return tool;
}

// The argument lists the fake tool recorded, one per start.
inline std::vector<std::vector<std::string>> ToolStarts(const std::filesystem::path& argsFile) {
    std::vector<std::vector<std::string>> starts(1);
    std::string text = ReadFile(argsFile);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            break;
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line == "--")
            starts.emplace_back();
        else
            starts.back().push_back(line);
    }
    starts.pop_back();
    return starts;
}

// Waits until the fake tool has finished a start (generously: a loaded
// machine under the sanitizers may be slow to start a shell).
inline std::vector<std::vector<std::string>> WaitForToolStarts(const std::filesystem::path& argsFile) {
    for (int i = 0; i < 600; ++i) {
        if (!ToolStarts(argsFile).empty())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Give a wrong second start the time to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return ToolStarts(argsFile);
}

}  // namespace QNTest
