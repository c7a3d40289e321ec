/*
 * Writes and reads the four sizes that start a terrain grid block, and rejects sizes the grids
 * cannot work with before a loader allocates nodes from them.
 */
#include "logic/engine/TerrainGridIO.h"

#include "core/Exception.h"
#include "core/Formatter.h"
#include "logic/engine/TerrainHiRes.h"

namespace EGL {

// The upper limit also keeps NodeCount() from overflowing: at most 833 * 833 = 693889 nodes. A 33
// x 33 grid must have totals of 35 x 35.
bool CTerrainGridSizes::IsValid() const {
    return sizeX >= 1 && sizeY >= 1 && sizeX <= TerrainMaxNodes && sizeY <= TerrainMaxNodes &&
           totalSizeX == sizeX + 2 && totalSizeY == sizeY + 2;
}

// The order is part of the stored format and must match ReadGridSizes.
void WriteGridSizes(QN::IFormatter& formatter, const CTerrainGridSizes& sizes) {
    formatter.WriteUInt32(sizes.sizeX);
    formatter.WriteUInt32(sizes.sizeY);
    formatter.WriteUInt32(sizes.totalSizeX);
    formatter.WriteUInt32(sizes.totalSizeY);
}

CTerrainGridSizes ReadGridSizes(QN::IFormatter& formatter, const char* blockName) {
    CTerrainGridSizes sizes;
    sizes.sizeX = formatter.ReadUInt32();
    sizes.sizeY = formatter.ReadUInt32();
    sizes.totalSizeX = formatter.ReadUInt32();
    sizes.totalSizeY = formatter.ReadUInt32();
    if (!sizes.IsValid())
        QN::ThrowMessageException("Invalid terrain size %u x %u (total %u x %u) in block %s!", sizes.sizeX,
                                  sizes.sizeY, sizes.totalSizeX, sizes.totalSizeY, blockName);
    return sizes;
}

}  // namespace EGL
