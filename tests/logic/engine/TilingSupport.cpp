/*
 * Builds small landscapes for the tiling tests and checks the tiling the engine makes of them. One
 * check walks the grid cell by cell, collects what the tiles, links and sectors ought to be and
 * compares that with what the tiling reports. The other records the present tiling, rebuilds it
 * from scratch and asks whether both divide the cells in the same way. Tiles and links are read
 * through static CTiling calls that take no landscape, so the landscape passed in has to be the
 * one whose tiling is live. Checks answer with a text, empty on success.
 */
#include "TilingSupport.h"

#include "logic/engine/Grid.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/Tiling.h"

#include <map>
#include <set>

namespace TilingTest {

using EGL::CGLELandscape;
using EGL::CGrid;
using EGL::CTiling;

namespace {

// Read together with DirY, the entries go once round a cell through its eight neighbours: index 0
// is -1,1 and index 3 is 1,0.
constexpr int32_t DirX[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int32_t DirY[8] = {1, 1, 1, 0, -1, -1, -1, 0};

std::string Where(const char* what, int32_t x, int32_t y) {
    return std::string(what) + " at " + std::to_string(x) + "," + std::to_string(y);
}

// Answers whether a map a -> b read cell by cell stays one to one.
class CBijection {
public:
    // emplace leaves an existing entry alone, so the stored partner can be compared with the new
    // one. After 1 -> 7, adding 1 -> 8 fails in the forward map and adding 2 -> 7 fails in the
    // backward one. Repeating a known pair succeeds.
    bool Add(uint32_t a, uint32_t b) {
        const auto [it, added] = m_forward.emplace(a, b);
        const auto [back, addedBack] = m_backward.emplace(b, a);
        return it->second == b && back->second == a;
    }
    const std::map<uint32_t, uint32_t>& Forward() const { return m_forward; }

private:
    std::map<uint32_t, uint32_t> m_forward;
    std::map<uint32_t, uint32_t> m_backward;
};

}  // namespace

// A grid of n cells needs n + 1 nodes along each side. The tiling is built at once, so the checks
// can run on the result directly.
std::unique_ptr<CGLELandscape> MakeLandscape(uint32_t grid) {
    auto landscape = std::make_unique<CGLELandscape>(grid + 1, grid + 1);
    landscape->BuildTiling();
    return landscape;
}

// Characters other than '#' and '.' leave a cell as it was, and rows may differ in length. The
// flags are all set before the single build at the end, because changing them here does not update
// the tiles.
void BuildFromPicture(CGLELandscape& landscape, int32_t x0, int32_t y0, const std::vector<std::string>& rows) {
    CGrid& grid = landscape.GetGrid();
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const int32_t x = x0 + static_cast<int32_t>(c);
            const int32_t y = y0 + static_cast<int32_t>(r);
            if (rows[r][c] == '#')
                grid.SetFlags(x, y, CGrid::Blocked);
            else if (rows[r][c] == '.')
                grid.ClearFlags(x, y, CGrid::Blocked);
        }
    landscape.BuildTiling();
}

uint16_t TileOf(CGLELandscape& landscape, int32_t x, int32_t y) {
    return landscape.GetTileIndex(x, y);
}

// The checks below treat sector 0 as no sector.
uint32_t SectorOf(CGLELandscape& landscape, int32_t x, int32_t y) {
    return landscape.GetTiling().GetTileSector(TileOf(landscape, x, y));
}

// Searches the list of a alone, so it answers for one direction. CheckConsistent asks for both
// orders of a pair and so covers the symmetry.
bool AreLinked(uint16_t a, uint16_t b) {
    const uint16_t* links = CTiling::GetLinks(a);
    for (uint32_t k = 0; k < CTiling::GetLinkCount(a); ++k)
        if (links[k] == b)
            return true;
    return false;
}

// Works in two steps: the cells are walked first to gather counts and touching pairs, then the
// tiles, links and sectors are held against them. It stops at the first difference.
std::string CheckConsistent(CGLELandscape& landscape) {
    const int32_t size = static_cast<int32_t>(landscape.GetGrid().GetSize());
    std::map<uint16_t, uint32_t> counts;
    std::map<uint32_t, int> sectorCells;
    std::set<std::pair<uint16_t, uint16_t>> touching;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const uint16_t tile = TileOf(landscape, x, y);
            // The outermost ring of the grid carries no tiles. That also lets the neighbour loop
            // below do without bounds checks.
            const bool interior = x > 0 && y > 0 && x < size - 1 && y < size - 1;
            const bool tiled = interior && !landscape.GetGrid().TestFlags(x, y, CGrid::Blocked) &&
                               landscape.GetTerrainHiRes().IsOnHiRes(x, y) && !landscape.IsOffCell(x, y);
            if (tiled != CTiling::IsUsable(tile))
                return Where(tiled ? "untiled cell" : "tile on a blocked cell", x, y);
            if (!tiled)
                continue;
            ++counts[tile];
            ++sectorCells[CTiling::GetTile(tile).sector];
            // The centre packs x into the low 16 bits and y into the high 16, so these shifts give
            // both divided by 16. A centre of 37,50 lies in block 2,3; cell 40,49 is in it too,
            // but 48,50 is in block 3,3 and would fail. No tile may cross a block border.
            if ((CTiling::GetTile(tile).centre >> 4 & 0xFFF) != static_cast<uint32_t>(x >> 4) ||
                (CTiling::GetTile(tile).centre >> 20) != static_cast<uint32_t>(y >> 4))
                return Where("tile outside its centre's block", x, y);
            for (int d = 0; d < 8; ++d) {
                const uint16_t other = TileOf(landscape, x + DirX[d], y + DirY[d]);
                // The pair is stored as seen from this cell; the neighbour adds the reverse pair
                // when its own turn comes.
                if (CTiling::IsUsable(other) && other != tile)
                    touching.emplace(tile, other);
            }
        }
    for (const auto& [tile, count] : counts) {
        if (CTiling::GetTile(tile).Count() != count)
            return "tile " + std::to_string(tile) + " counts " + std::to_string(CTiling::GetTile(tile).Count()) +
                   " for " + std::to_string(count) + " cells";
        const uint32_t centre = CTiling::GetTile(tile).centre;
        // The centre has to be a cell of the tile itself, which a plain average would not ensure
        // for a bent shape.
        if (TileOf(landscape, static_cast<int32_t>(centre & 0xFFFF), static_cast<int32_t>(centre >> 16)) != tile)
            return "tile " + std::to_string(tile) + " has its centre off its cells";
        if (CTiling::GetTile(tile).sector == 0)
            return "tile " + std::to_string(tile) + " without a sector";
        const uint16_t* links = CTiling::GetLinks(tile);
        // Every link needs a touching pair here, and the loop further down asks for a link for
        // every pair. Both are needed to show that the two sets are equal.
        for (uint32_t k = 0; k < CTiling::GetLinkCount(tile); ++k) {
            if (!touching.count({tile, links[k]}))
                return "link " + std::to_string(tile) + "-" + std::to_string(links[k]) + " joins no touching tiles";
            if (CTiling::GetTile(links[k]).sector != CTiling::GetTile(tile).sector)
                return "linked tiles in two sectors";
        }
    }
    for (const auto& [a, b] : touching)
        if (!AreLinked(a, b))
            return "touching tiles " + std::to_string(a) + " and " + std::to_string(b) + " not linked";
    // The size of a sector is its number of cells, not of tiles.
    for (const auto& [sector, cells] : sectorCells)
        if (landscape.GetTiling().GetSectorSize(sector) != cells)
            return "sector " + std::to_string(sector) + " of " + std::to_string(cells) + " cells has size " +
                   std::to_string(landscape.GetTiling().GetSectorSize(sector));
    return {};
}

// Leaves the landscape with the rebuilt tiling, so a test that wants to go on with the earlier one
// cannot do so afterwards.
std::string CompareWithRebuild(CGLELandscape& landscape) {
    const int32_t size = static_cast<int32_t>(landscape.GetGrid().GetSize());
    // Copied before the rebuild, which writes new indices into the landscape's own tile grid and
    // makes the old sector sizes unavailable.
    std::vector<uint16_t> tiles;
    std::vector<uint32_t> sectors;
    std::map<uint32_t, int> sizes;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            tiles.push_back(TileOf(landscape, x, y));
            sectors.push_back(SectorOf(landscape, x, y));
            sizes[sectors.back()] = landscape.GetTiling().GetSectorSize(sectors.back());
        }
    landscape.GetTiling().Rebuild(landscape.GetTileGrid().data());
    // A rebuild may number tiles and sectors differently, so the numbers are not compared
    // directly. If two cells shared tile 5 and both now have 9, that is fine; 9 and 10 would mean
    // the tile was split.
    CBijection sameTile;
    CBijection sameSector;
    // Advances with the inner loop in the same row order in which the copies were filled.
    size_t i = 0;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x, ++i) {
            if (!sameTile.Add(tiles[i], TileOf(landscape, x, y)))
                return Where("cells share tiles differently", x, y);
            if (!sameSector.Add(sectors[i], SectorOf(landscape, x, y)))
                return Where("cells share sectors differently", x, y);
        }
    // The forward map gives the new number for each old sector, so their sizes can be compared; 0
    // is left out because it is no sector.
    for (const auto& [before, after] : sameSector.Forward())
        if (before != 0 && sizes[before] != landscape.GetTiling().GetSectorSize(after))
            return "sector sizes differ: " + std::to_string(sizes[before]) + " against " +
                   std::to_string(landscape.GetTiling().GetSectorSize(after));
    return CheckConsistent(landscape);
}

}  // namespace TilingTest
