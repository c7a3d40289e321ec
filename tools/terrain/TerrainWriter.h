#pragma once

#include "tools/terrain/TerrainDescription.h"

#include <memory>
#include <string>
#include <vector>

namespace EGL {
class CGLETerrainHiRes;
class CGLETerrainLowRes;
class CTerrainVertexColors;
}

namespace QN {
class IStream;
}

namespace QNTools {

// The three grids of a described map.
struct CTerrainGrids {
    std::unique_ptr<EGL::CGLETerrainHiRes> hiRes;
    std::unique_ptr<EGL::CGLETerrainLowRes> lowRes;
    std::unique_ptr<EGL::CTerrainVertexColors> colours;

    CTerrainGrids();
    ~CTerrainGrids();
    CTerrainGrids(CTerrainGrids&&) noexcept;
    CTerrainGrids& operator=(CTerrainGrids&&) noexcept;
};

// High resolution sizeX x sizeY nodes; low resolution sizeX / 4 + 1 by
// sizeY / 4 + 1 cells (as for a new map); colours of the high-resolution size.
CTerrainGrids MakeTerrainGrids(const CTerrainDescription& description);

// "TerrainData.bin": one block-format stream with an "EGL_Loader" block
// holding both terrain blocks, or (split) two streams, one per terrain.
void WriteTerrainData(QN::IStream& stream, const EGL::CGLETerrainHiRes& hiRes,
                      const EGL::CGLETerrainLowRes& lowRes, bool splitLayout);
// The same into a byte string.
std::string TerrainDataBytes(const CTerrainGrids& grids, bool splitLayout);
// "MapVertexColors.bin" into a byte string.
std::string VertexColourBytes(const CTerrainGrids& grids);

// Writes folder/TerrainData.bin and folder/MapVertexColors.bin; false with a message when a file fails.
bool WriteTerrainFiles(const CTerrainDescription& description, const std::string& folder, std::string& error);

}  // namespace QNTools
