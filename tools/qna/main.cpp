// qna: packs a folder into a ".qna" archive, lists an archive, extracts one.
#include "tools/qna/QnaReader.h"
#include "tools/qna/QnaWriter.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr const char* Usage =
    "usage: qna pack [--store | --pack] [--protect] [--key HEX32] <folder> <archive.qna>\n"
    "       qna list [--key HEX32] <archive.qna>\n"
    "       qna extract [--key HEX32] <archive.qna> <folder>\n"
    "\n"
    "pack     every file below <folder> (paths relative to it, stored lower case)\n"
    "         --store  store every file as it is\n"
    "         --pack   pack every file with zlib (default: pack when it saves space,\n"
    "                  store sound files, which the game streams)\n"
    "         --protect  encipher the directory with the game's key\n"
    "         --key    encipher the directory with this 128-bit key (32 hex digits)\n"
    "list     one line per entry: kind, size, path\n"
    "extract  every entry below <folder>\n";

// The value of a hex digit; -1 for any other character.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Eight digits make one word, highest digit first: a key that starts with "0000001F" gives key[0]
// = 31. On a bad digit the words before it have already been stored in `key`, so the caller must
// not use it after false.
bool ParseKey(const char* text, QN::Qna::Key& key) {
    if (std::strlen(text) != 32)
        return false;
    for (size_t word = 0; word < 4; ++word) {
        uint32_t value = 0;
        for (size_t i = 0; i < 8; ++i) {
            int digit = HexDigit(text[word * 8 + i]);
            if (digit < 0)
                return false;
            // For "1F" the value goes from 0 to 1 and then to 1 * 16 + 15 = 31.
            value = value << 4 | uint32_t(digit);
        }
        key[word] = value;
    }
    return true;
}

// Exit code 2 means the call was wrong; Fail uses 1 for an operation that went wrong.
int ShowUsage() {
    std::fputs(Usage, stderr);
    return 2;
}

int Fail(const char* message) {
    std::fprintf(stderr, "qna: %s\n", message);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return ShowUsage();
    std::string command = argv[1];
    QnaTool::SPackOptions options;
    std::vector<std::string> operands;
    // Options and operands may be mixed in any order after the command. If both --store and --pack
    // are given, the later one wins. Options are not tied to a command, so "list --store" is
    // accepted and the setting has no effect. A lone "-" counts as an operand.
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--store")
            options.packing = QnaTool::Packing::StoreAll;
        else if (arg == "--pack")
            options.packing = QnaTool::Packing::PackAll;
        else if (arg == "--protect")
            options.protect = true;
        else if (arg == "--key" && i + 1 < argc) {
            // The increment consumes the key's argument. When --key comes last, the condition
            // above fails and the leading '-' leads to the usage text.
            if (!ParseKey(argv[++i], options.key))
                return Fail("the key must be 32 hex digits");
            // A key implies --protect, since BuildArchive looks at the key only when protection is
            // on.
            options.protect = true;
        } else if (arg.size() > 1 && arg[0] == '-')
            return ShowUsage();
        else
            operands.push_back(arg);
    }
    try {
        // The operand count is part of each test, so a known command with too few or too many
        // operands ends at the usage text as well.
        if (command == "pack" && operands.size() == 2) {
            QnaTool::PackFolder(operands[0], operands[1], options);
        } else if (command == "list" && operands.size() == 1) {
            // The size shown is the one the archive records, which for a packed file is its
            // unpacked size.
            for (const auto& entry : QnaTool::ListArchive(operands[0], options.key))
                std::printf("%-6s %10" PRIu32 " %s\n",
                            entry.isFolder ? "folder" : entry.packed ? "packed" : "stored", entry.size,
                            entry.path.c_str());
        } else if (command == "extract" && operands.size() == 2) {
            QnaTool::ExtractArchive(operands[0], operands[1], options.key);
        } else {
            return ShowUsage();
        }
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    return 0;
}
