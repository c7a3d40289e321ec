/*
 * Turns the command line into start options. ParseCommandLine upper-cases a copy of the line, cuts
 * it at blanks outside quotes and hands each token to ApplyToken, which writes what it recognises
 * into the caller's CStartOptions. Tokens apply from left to right, so a repeated option overrides
 * its earlier value, and a field that no token names keeps what the caller put there.
 * JoinArguments prepares the input: it rebuilds from argv a line quoted so that the parser splits
 * it at the same places.
 */
#include "Main/CommandLine.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Framework {
namespace {

// Reads like "%d": blanks, an optional sign, digits. A number outside 32 bits
// counts as unreadable rather than wrapping.
bool ReadInt(const char* text, int32_t& out) {
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // reject a good number.
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
        return false;
    }
    out = static_cast<int32_t>(value);
    return true;
}

// The first comma divides the pair: "30,MY SAVE" stores 30 and MY SAVE. Without a comma neither
// field changes; with unreadable seconds only the name is set.
void SetSaveAfter(const char* value, CStartOptions& options) {
    // A quoted value ("30,MY SAVE") quotes the whole pair.
    if (*value == '"') {
        ++value;
    }
    const char* comma = std::strchr(value, ',');
    if (comma == nullptr) {
        return;
    }
    const std::string seconds(value, comma);
    ReadInt(seconds.c_str(), options.saveAfterSeconds);
    SetOptionValue(options.saveAfterName, comma + 1);
}

void SetTickRate(const char* value, CStartOptions& options) {
    char* end = nullptr;
    // A rate of 20 gives a step of 1 / 20 = 0.05.
    const double rate = std::strtod(value, &end);
    // An unreadable rate means real-time play, like a rate of 0.
    options.fixedUpdateStep = (end != value && rate > 0.0) ? 1.0 / rate : -1.0;
}

bool Contains(const char* token, const char* option) {
    return std::strstr(token, option) != nullptr;
}

// The value always starts behind the option counted from the token's start.
const char* ValueOf(const char* token, const char* option) {
    const size_t length = std::strlen(option);
    return std::strlen(token) >= length ? token + length : token + std::strlen(token);
}

void ApplyToken(const char* token, CStartOptions& options) {
    if (Contains(token, "-MAP:")) {
        SetOptionValue(options.startMap.mapName, ValueOf(token, "-MAP:"));
    }
    if (Contains(token, "-REPLAY:")) {
        SetOptionValue(options.replayName, ValueOf(token, "-REPLAY:"));
    }
    if (Contains(token, "-SAVEGAME:")) {
        SetOptionValue(options.savedGameName, ValueOf(token, "-SAVEGAME:"));
    }
    if (Contains(token, "-SAVEAFTERXSECONDS:")) {
        SetSaveAfter(ValueOf(token, "-SAVEAFTERXSECONDS:"), options);
    }
    if (Contains(token, "-AUTOSHUTDOWN:")) {
        ReadInt(ValueOf(token, "-AUTOSHUTDOWN:"), options.autoShutdownSeconds);
    }
    // The leading dash in the search text keeps "-GUIREPLAY:" from also matching "-REPLAY:" above.
    if (Contains(token, "-GUIREPLAY:")) {
        SetOptionValue(options.guiReplayName, ValueOf(token, "-GUIREPLAY:"));
    }
    if (Contains(token, "-GRABSCREENSHOTS")) {
        options.grabScreenshots = true;
    }
    if (Contains(token, "-TICKRATE:")) {
        SetTickRate(ValueOf(token, "-TICKRATE:"), options);
    }
    if (std::strcmp(token, "-HIDEGUI") == 0) {
        options.hideGui = true;
    }
    if (std::strcmp(token, "-RECORDGUI") == 0) {
        options.recordGui = true;
    }
    if (Contains(token, "-LANG:")) {
        SetOptionValue(options.language, ValueOf(token, "-LANG:"));
    }
    if (std::strncmp(token, "-EXTRA", 6) == 0 && token[6] >= '1' && token[6] <= '9') {
        // One digit counts: "-EXTRA2" gives 2, while "-EXTRA0" fails the range test and leaves the
        // number alone.
        options.extraNumber = token[6] - '0';
    }
    if (Contains(token, "-DEBUGSCRIPT")) {
        options.debugScripts = true;
    }
}

}  // namespace

void SetOptionValue(std::string& target, const char* value) {
    if (*value == '"') {
        ++value;
    }
    size_t length = std::strlen(value);
    // The length test protects the index: a value that is a single quote is already empty after
    // the skip above.
    if (length > 0 && value[length - 1] == '"') {
        --length;
    }
    target.assign(value, length);
}

void ParseCommandLine(const char* commandLine, CStartOptions& options) {
    if (commandLine == nullptr) {
        return;
    }
    // The terminating null is copied too, so the last token ends in the same branch as those
    // before it.
    std::vector<char> buffer(commandLine, commandLine + std::strlen(commandLine) + 1);
    for (char& c : buffer) {
        // toupper is undefined for negative values, which a plain char above 127 can be; hence the
        // cast.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    bool inQuotes = false;
    size_t tokenStart = 0;
    for (size_t i = 0; i < buffer.size(); ++i) {
        const char c = buffer[i];
        if (c == '"') {
            inQuotes = !inQuotes;
        }
        // The null ends a token even inside an unclosed quote. Two blanks in a row yield an empty
        // token, which matches no option.
        if ((c == ' ' && !inQuotes) || c == '\0') {
            buffer[i] = '\0';
            ApplyToken(&buffer[tokenStart], options);
            tokenStart = i + 1;
        }
    }
}

std::string JoinArguments(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            line += ' ';
        }
        const std::string arg = argv[i];
        // An argument with quotes of its own is passed on as it is, because a second pair would
        // flip the parser's quote state.
        if (arg.find(' ') == std::string::npos || arg.find('"') != std::string::npos) {
            line += arg;
            continue;
        }
        // Quote the value behind an option's colon, so that the option still
        // stands at the token's start: -MAP:"my map".
        const size_t colon = arg.find(':');
        // Reading arg[0] is valid here: the argument holds at least a blank.
        if (colon != std::string::npos && arg[0] == '-') {
            line += arg.substr(0, colon + 1) + '"' + arg.substr(colon + 1) + '"';
        } else {
            line += '"' + arg + '"';
        }
    }
    return line;
}

}  // namespace Framework
