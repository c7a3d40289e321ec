#pragma once

#include <string>
#include <vector>

namespace QNTexture {

// One line of the sample texture list:
//   name  file  format  source  size
// name: folder components of letters, digits, "_" and "-" separated by "\";
// file "dds", "png" or "bmp"; format for DDS "dxt1", "dxt1a" (transparent
// texels kept), "dxt5", "a8r8g8b8" (with mip levels), "atlas" (a8r8g8b8 of
// one level), "r5g6b5", "p8", "cube"; for PNG and BMP "rgba". Lines starting with '#' and blank lines are skipped.
struct TextureLine {
    std::string name;
    std::string file;
    std::string format;
    std::string source;
    unsigned size = 0;
};

// The lines of the list; false with a message on the first bad line.
bool ReadTextureList(const std::string& path, std::vector<TextureLine>& lines, std::string& message);

}  // namespace QNTexture
