#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QNTools {

// A map's terrain in a few lines of text, one directive a line ("#" starts a comment):
//
//   size 513 257               nodes across and down (1 to 831 each)
//   layout single              "single": one stream with an "EGL_Loader" block;
//                              "split": two streams (default single)
//   height 2000                the base height of every node (default 2000)
//   slope 0.5 0                adds dx * x + dy * y
//   wave 300 64                adds amplitude * sin(2 pi x / period) * cos(2 pi y / period)
//   hill 100 100 30 800        adds a cone: centre node, radius in nodes, height
//   image heights.pgm 4        adds scale * grey value of a PGM image (P2 or P5), one
//                              pixel per node, read relative to the description's folder
//   water 10 10 40 40 2200 2   nodes x0 y0 x1 y1 (both ends included): water level and
//                              type (default 1) of the low-resolution cells covering them
//   terrain 0 0 20 20 5        the same rectangle: terrain type
//   colour 0 0 512 256 90 120 60   the same rectangle: vertex colour red green blue
//
// Heights are rounded and kept within 0 ... 65535; rectangles are clipped to the map.
struct CTerrainDescription {
    struct Rect {
        int32_t x0 = 0;
        int32_t y0 = 0;
        int32_t x1 = 0;
        int32_t y1 = 0;
    };
    struct Hill {
        double x = 0;
        double y = 0;
        double radius = 0;
        double height = 0;
    };
    struct Water {
        Rect rect;
        uint32_t level = 0;
        uint32_t type = 1;
    };
    struct TerrainArea {
        Rect rect;
        uint32_t type = 0;
    };
    struct ColourArea {
        Rect rect;
        uint32_t red = 128;
        uint32_t green = 128;
        uint32_t blue = 128;
    };

    uint32_t sizeX = 0;
    uint32_t sizeY = 0;
    bool splitLayout = false;
    double baseHeight = 2000.0;
    double slopeX = 0.0;
    double slopeY = 0.0;
    double waveAmplitude = 0.0;
    double wavePeriod = 0.0;
    std::vector<Hill> hills;
    // Grey values of the image, row by row, and its scale; empty without one.
    uint32_t imageWidth = 0;
    uint32_t imageHeight = 0;
    std::vector<uint8_t> imageGrey;
    double imageScale = 0.0;
    std::vector<Water> waters;
    std::vector<TerrainArea> terrains;
    std::vector<ColourArea> colours;

    // The height of node (x, y) from the base, slope, wave, hills and image.
    uint16_t HeightAt(int32_t x, int32_t y) const;
};

// Reads a description; false with a message naming the line when it is malformed.
// `folder` is where relative image paths start.
bool ParseTerrainDescription(const std::string& text, const std::string& folder, CTerrainDescription& out,
                             std::string& error);

// Reads a PGM image (P2 or P5, at most 8 bits per pixel); false with a message otherwise.
bool ReadPgm(const std::string& bytes, uint32_t& width, uint32_t& height, std::vector<uint8_t>& grey,
             std::string& error);

}  // namespace QNTools
