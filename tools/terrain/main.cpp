// qnterrain: writes a map's "TerrainData.bin" and "MapVertexColors.bin" from a text description.
#include "tools/terrain/TerrainDescription.h"
#include "tools/terrain/TerrainWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Reads the whole description, parses it, then writes both files into the map folder. Returns 2
// for a wrong argument count, 1 when reading, parsing or writing fails, and 0 on success.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: qnterrain <description.txt> <map folder>\n"
                     "writes TerrainData.bin and MapVertexColors.bin into the folder;\n"
                     "tools/terrain/TerrainDescription.h describes the description's lines\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "qnterrain: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    QNTools::CTerrainDescription description;
    std::string error;
    // Image paths resolve against the description's own folder: "maps/a.txt" gives "maps", and a
    // bare file name gives an empty folder.
    const std::string folder = std::filesystem::path(argv[1]).parent_path().string();
    if (!QNTools::ParseTerrainDescription(text, folder, description, error)) {
        std::fprintf(stderr, "qnterrain: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // The result is not checked here, because a folder that could not be made shows up as a failed
    // file write just below.
    std::error_code ignored;
    std::filesystem::create_directories(argv[2], ignored);
    if (!QNTools::WriteTerrainFiles(description, argv[2], error)) {
        std::fprintf(stderr, "qnterrain: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
