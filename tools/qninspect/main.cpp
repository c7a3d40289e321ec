// qninspect: prints the structure of a block-format file, of binary object
// stream segments or of script globals (saved-game parts, replays, GUI
// replays, "GDB.bin"), for debugging.
//
//   qninspect [--mode 0|1|2] <file>
//
// --mode gives the object streams' reference mode; without it each segment is
// read with objects inline (mode 2), or else keyed (modes 0 and 1). Exit
// codes: 0 read in full, 1 damaged, 2 bad arguments or
// an unreadable file.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <vector>

#include "Inspector.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: qninspect [--mode 0|1|2] <file>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<uint32_t> mode;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mode") == 0 && i + 1 < argc) {
            const char* value = argv[++i];
            if (std::strlen(value) != 1 || value[0] < '0' || value[0] > '2') {
                return Usage();
            }
            mode = static_cast<uint32_t>(value[0] - '0');
        } else if (!path && argv[i][0] != '-') {
            path = argv[i];
        } else {
            return Usage();
        }
    }
    if (!path) {
        return Usage();
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "qninspect: cannot open \"%s\"\n", path);
        return 2;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() > 0xFFFFFFFFu) {
        std::fprintf(stderr, "qninspect: \"%s\" is too large\n", path);
        return 2;
    }
    QNInspect::CInspector inspector(std::move(bytes), std::cout, mode);
    return inspector.Run() ? 0 : 1;
}
