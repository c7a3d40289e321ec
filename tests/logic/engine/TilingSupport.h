#pragma once

#include "logic/engine/Landscape.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace TilingTest {

// A flat landscape with the real tiling on a grid of `grid` cells (a multiple of 16).
std::unique_ptr<EGL::CGLELandscape> MakeLandscape(uint32_t grid);

// Blocks every interior cell of rows [y0, y0 + rows.size()) whose character
// in the row text is '#' and frees those with '.', from column x0; then builds.
void BuildFromPicture(EGL::CGLELandscape& landscape, int32_t x0, int32_t y0, const std::vector<std::string>& rows);

uint16_t TileOf(EGL::CGLELandscape& landscape, int32_t x, int32_t y);
uint32_t SectorOf(EGL::CGLELandscape& landscape, int32_t x, int32_t y);
bool AreLinked(uint16_t a, uint16_t b);

// Checks the live tiling against its grid: every tiled cell has a tile,
// counts and sector sizes match the cells, links are symmetric and join
// exactly the tiles that touch. Empty when all holds, else the first fault.
std::string CheckConsistent(EGL::CGLELandscape& landscape);

// Rebuilds the tiling and answers whether the cells shared tiles and sectors
// the same way before and after, with the same sector sizes; the first fault otherwise.
std::string CompareWithRebuild(EGL::CGLELandscape& landscape);

}  // namespace TilingTest
