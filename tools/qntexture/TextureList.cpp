/*
 * Reads the texture list line by line into TextureLine records, stopping at the first line that
 * doesn't parse or that Known rejects. Known checks the fields against each other and against the
 * picture sources, so a line that is accepted names a picture that can be made.
 */
#include "tools/qntexture/TextureList.h"

#include "tools/common/OutputName.h"
#include "tools/qntexture/TerrainSources.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace QNTexture {

namespace {

bool Known(const TextureLine& line) {
    static const std::vector<std::string> ddsFormats = {"dxt1", "dxt1a", "dxt5", "a8r8g8b8", "r5g6b5", "p8", "cube", "atlas"};
    const bool format = line.file == "dds"
                            ? std::find(ddsFormats.begin(), ddsFormats.end(), line.format) != ddsFormats.end()
                            : (line.file == "png" || line.file == "bmp") && line.format == "rgba";
    // Making the picture at size 4 tests the source name cheaply, and comes last so that it runs
    // only once the other checks pass.
    return format && ToolCommon::IsOutputName(line.name) && line.size >= 4 && line.size <= 1024 && !AnySource(line.source, 4).rgba.empty();
}

}  // namespace

bool ReadTextureList(const std::string& path, std::vector<TextureLine>& lines, std::string& message) {
    std::ifstream in(path);
    if (!in) {
        message = "cannot read " + path;
        return false;
    }
    std::string text;
    // Skipped lines are counted too, so the number in the message matches the file.
    for (int number = 1; std::getline(in, text); ++number) {
        if (text.empty() || text[0] == '#' || text.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        std::istringstream fields(text);
        TextureLine line;
        if (!(fields >> line.name >> line.file >> line.format >> line.source >> line.size) || !Known(line)) {
            message = path + ":" + std::to_string(number) + ": expected name, dds|png|bmp, format, source, size";
            return false;
        }
        // Lines are appended without clearing the vector, and those read before a bad line stay in
        // it.
        lines.push_back(line);
    }
    return true;
}

}  // namespace QNTexture
