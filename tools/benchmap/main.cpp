// qnbenchmap: writes the eight-player benchmark map (2,400 entities once its
// building sites are placed) into a map folder.
#include "tools/benchmap/BenchMap.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr,
                     "usage: qnbenchmap <map folder>\n"
                     "writes TerrainData.bin, MapVertexColors.bin, MapData.xml and Info.xml;\n"
                     "tools/benchmap/BenchMap.h describes the villages\n");
        return 2;
    }
    std::string error;
    if (!QNTools::WriteBenchMap(argv[1], error)) {
        std::fprintf(stderr, "qnbenchmap: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
