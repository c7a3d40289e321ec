#pragma once

#include <cstdint>

namespace QN {
class IFormatter;
}

namespace EGL {

// The four sizes at the start of a terrain grid block.
struct CTerrainGridSizes {
    uint32_t sizeX = 0;
    uint32_t sizeY = 0;
    uint32_t totalSizeX = 0;
    uint32_t totalSizeY = 0;

    // Sizes 1 ... TerrainMaxNodes with totals of size + 2.
    bool IsValid() const;
    uint32_t NodeCount() const { return totalSizeX * totalSizeY; }
};

void WriteGridSizes(QN::IFormatter& formatter, const CTerrainGridSizes& sizes);
// Reads the sizes; throws QN::CMessageException naming the block when they are not valid.
CTerrainGridSizes ReadGridSizes(QN::IFormatter& formatter, const char* blockName);

}  // namespace EGL
