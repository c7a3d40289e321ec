/*
 * Tests the tool that turns a text description into terrain files, from parsing to use in a
 * landscape. A description is parsed, made into grids and written as bytes or files, and the
 * engine's own classes then read the result back. The same wide map with water, a hill and a
 * blocking patch serves several tests, so the expected cells further down follow from its lines.
 * The last test hands the grids to a landscape and looks for free positions at the map's edges.
 */
#include "core/Formatter.h"
#include "core/MemoryStream.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainLowRes.h"
#include "logic/engine/TerrainVertexColors.h"
#include "support/TempDir.h"
#include "tools/terrain/TerrainDescription.h"
#include "tools/terrain/TerrainWriter.h"

#include "LandscapeTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using EGL::C2DVector;
using EGL::CGrid;

// Calls Release() in place of delete, also when a read throws.
struct FormatterRelease {
    void operator()(QN::IFormatter* f) const { f->Release(); }
};
using Formatter = std::unique_ptr<QN::IFormatter, FormatterRelease>;

// Takes a string because the writer returns its bytes as one; the explicit length keeps zero bytes
// inside it. The stream is rewound for reading.
std::unique_ptr<QN::CMemoryStream> StreamOf(const std::string& bytes) {
    auto stream = std::make_unique<QN::CMemoryStream>();
    stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream->SetPosition(0);
    return stream;
}

// Reads "TerrainData.bin" in either layout, told apart by the first block's id.
void ReadTerrainData(const std::string& bytes, EGL::CGLETerrainHiRes& hi, EGL::CGLETerrainLowRes& lo) {
    // In the single layout this block encloses both grids, so it has to be opened before them and
    // closed after them with the same descriptor.
    static const QN::CBlockDesc loader(0xF7F3B2E6, 1, "EGL_Loader");
    auto stream = StreamOf(bytes);
    // A failed ASSERT leaves just this helper, which is also why it returns void and fills
    // references; the calling test carries on with grids that were not loaded.
    ASSERT_GE(bytes.size(), 16u);
    // The first block's id follows the 8-byte chunk header, lowest byte first, so 0xF7F3B2E6 has
    // E6 at index 8 and F7 at index 11. The casts matter where char is signed: 0xE6 would
    // otherwise compare as a negative number.
    const bool single = static_cast<uint8_t>(bytes[8]) == 0xE6 && static_cast<uint8_t>(bytes[11]) == 0xF7;
    if (single) {
        Formatter f(QN::IFormatter::CreateFromStream(stream.get()));
        f->ReadBlockBegin(loader, 1);
        hi.Load(*f);
        lo.Load(*f);
        f->ReadBlockEnd(loader);
    } else {
        {
            // The split layout holds two chunks one after the other. The inner scope releases the
            // first formatter, and the second is then created on the same stream, to go on where
            // the first one stopped.
            Formatter first(QN::IFormatter::CreateFromStream(stream.get()));
            hi.Load(*first);
        }
        Formatter second(QN::IFormatter::CreateFromStream(stream.get()));
        lo.Load(*second);
    }
}

// The map is 513 x 257 nodes, wider than it is high, so mixing up the two axes shows. Water covers
// rows 240 to 256, terrain type 5 covers nodes 100 to 107 both ways, and the colour covers 0 to
// 10.
const char* const EdgeMap =
    "# A wide map with water along the bottom, a blocking patch and a hill\n"
    "size 513 257\n"
    "height 2000\n"
    "wave 40 128\n"
    "hill 300 100 20 900\n"
    "water 0 240 512 256 2500 2\n"
    "terrain 100 100 107 107 5\n"
    "colour 0 0 10 10 200 100 0\n";

// A good description is followed by bad ones, each with a part of the message it must give.
// Messages name the line, counted from 1, so the reader of a long description can find the
// mistake.
TEST(TerrainWriter, ParsesDescriptionsAndRefusesBadOnes) {
    QNTools::CTerrainDescription d;
    std::string error;
    ASSERT_TRUE(QNTools::ParseTerrainDescription(EdgeMap, "", d, error)) << error;
    EXPECT_EQ(d.sizeX, 513u);
    EXPECT_EQ(d.waters.size(), 1u);
    EXPECT_EQ(d.waters[0].type, 2u);
    EXPECT_EQ(d.HeightAt(0, 0), 2000);
    // The base of 2000 and the hill's 900 come to 2900; the lower bound leaves room for the wave.
    EXPECT_GT(d.HeightAt(300, 100), 2800);
    const struct {
        const char* text;
        const char* error;
    } rows[] = {{"size 832 10\n", "size must be"},
                {"size 10 10\nwater 0 0 1 1 70000\n", "line 2"},
                {"size 10 10\nbogus 1\n", "unknown directive"},
                {"size 10 10\nlayout diagonal\n", "line 2"},
                {"height 5\n", "size must be"},
                {"size 10 10\nimage missing.pgm 1\n", "cannot read"},
                // Words after a directive's numbers, or a number cut at its point, are not left out.
                {"size 10 10\nwater 0 0 9 9 2200.5 2\n", "line 2: malformed \"water\""},
                {"size 10 10\nterrain 0 0 9 9 2.7\n", "line 2: malformed \"terrain\""},
                {"size 10 10 12\n", "line 1: malformed \"size\""},
                {"size 10 10\nhill 1 1 1 1 1\n", "line 2"},
                {"size 10 10\nheight 2000 x\n", "line 2"}};
    for (const auto& row : rows) {
        EXPECT_FALSE(QNTools::ParseTerrainDescription(row.text, "", d, error)) << row.text;
        EXPECT_NE(error.find(row.error), std::string::npos) << error;
    }
}

// Grey values are scaled to 0 to 255, multiplied by the factor after the file name and added to
// the height. Pixel 1,0 is 0x10, so 16 * 2 = 32, and pixel 2,1 is 255 * 2 = 510.
TEST(TerrainWriter, ReadsGreyscaleImages) {
    QNTest::TempDir dir;
    // The pixel data starts with a zero byte, at which a plain literal would end, so its length of
    // 6 is given.
    dir.WriteFile("h.pgm", std::string("P5\n# grey\n3 2\n255\n") + std::string("\x00\x10\x20\x30\x40\xff", 6));
    dir.WriteFile("t.pgm", "P2 2 1 15 0 15\n");
    QNTools::CTerrainDescription d;
    std::string error;
    ASSERT_TRUE(QNTools::ParseTerrainDescription("size 4 4\nheight 0\nimage h.pgm 2\n", dir.Path().string(), d, error))
        << error;
    EXPECT_EQ(d.HeightAt(1, 0), 32);
    EXPECT_EQ(d.HeightAt(2, 1), 510);
    EXPECT_EQ(d.HeightAt(3, 3), 0);  // outside the image
    ASSERT_TRUE(QNTools::ParseTerrainDescription("size 4 4\nheight 0\nimage t.pgm 1\n", dir.Path().string(), d, error));
    // The maximum in this file is 15, so the value 15 becomes 255. The same description object is
    // parsed into twice, and the 32 from the first image must not be added here.
    EXPECT_EQ(d.HeightAt(1, 0), 255);
    uint32_t w = 0;
    uint32_t h = 0;
    std::vector<uint8_t> grey;
    // Refused in turn: one byte of data where 3 x 2 needs six, the colour format P6, and a maximum
    // of 65535, which does not fit the 8-bit result.
    EXPECT_FALSE(QNTools::ReadPgm("P5 3 2 255\n\x01", w, h, grey, error));
    EXPECT_FALSE(QNTools::ReadPgm("P6 1 1 255\n\x01\x01\x01", w, h, grey, error));
    EXPECT_FALSE(QNTools::ReadPgm("P2 1 1 65535 7", w, h, grey, error));
}

// The layout changes how the blocks are packed but not what they hold, so both have to load into
// the same nodes.
TEST(TerrainWriter, BothLayoutsReadBackEqual) {
    QNTools::CTerrainDescription d;
    std::string error;
    ASSERT_TRUE(QNTools::ParseTerrainDescription(EdgeMap, "", d, error));
    const QNTools::CTerrainGrids grids = QNTools::MakeTerrainGrids(d);
    for (bool split : {false, true}) {
        EGL::CGLETerrainHiRes hi;
        EGL::CGLETerrainLowRes lo;
        ReadTerrainData(QNTools::TerrainDataBytes(grids, split), hi, lo);
        EXPECT_EQ(hi.GetNodes(), grids.hiRes->GetNodes()) << split;
        EXPECT_EQ(lo.GetNodes(), grids.lowRes->GetNodes()) << split;
        // A low-resolution cell spans 4 nodes: row 62 is node row 248, inside the water from 240
        // to 256, and cell 25,25 is node 100,100, the first corner of the terrain patch.
        EXPECT_EQ(lo.GetWaterType(10, 62), 2) << split;
        EXPECT_EQ(lo.GetTerrainType(25, 25), 5) << split;
    }
    // The colour grid takes a single size, here the map's wider side.
    EGL::CTerrainVertexColors colours(513);
    auto stream = StreamOf(QNTools::VertexColourBytes(grids));
    ASSERT_TRUE(colours.LoadFromStream(*stream));
    // Red 200, green 100, blue 0: blue in byte 0, red in byte 2.
    EXPECT_EQ(colours.GetColor(5, 5) & 0xFFFFFF, 200u << 16 | 100u << 8);
    // Column 11 is the first one past the coloured rectangle, whose limits are inclusive, so it is
    // still grey.
    EXPECT_EQ(colours.GetColor(11, 5), 0x80808080u);
}

// Goes through real files in the split layout and reads them with the engine's loaders. The final
// call shows that a folder that does not exist is reported as a failure and is not created.
TEST(TerrainWriter, WritesTheMapFiles) {
    QNTest::TempDir dir;
    QNTools::CTerrainDescription d;
    std::string error;
    ASSERT_TRUE(QNTools::ParseTerrainDescription("size 33 17\nlayout split\n", "", d, error));
    ASSERT_TRUE(QNTools::WriteTerrainFiles(d, dir.Path().string(), error)) << error;
    const std::string data = QNTest::ReadFile(dir.Path() / "TerrainData.bin");
    EGL::CGLETerrainHiRes hi;
    EGL::CGLETerrainLowRes lo;
    ReadTerrainData(data, hi, lo);
    EXPECT_EQ(hi.GetSizeY(), 17u);
    EGL::CTerrainVertexColors colours(33);
    EXPECT_TRUE(colours.LoadFromFolder(dir.Path().string().c_str()));
    EXPECT_FALSE(QNTools::WriteTerrainFiles(d, (dir.Path() / "no" / "such").string(), error));
}

// One node is 100 world units, so 513 x 257 nodes span 51200 x 25600. The blocking grid is square
// with 512 cells a side, which leaves its rows below 256 without terrain; those have to count as
// blocked.
TEST(TerrainWriter, WideLandscapeBlocksAndFindsFreePositionsAtAllEdges) {
    QNTools::CTerrainDescription d;
    std::string error;
    ASSERT_TRUE(QNTools::ParseTerrainDescription(EdgeMap, "", d, error));
    QNTools::CTerrainGrids grids = QNTools::MakeTerrainGrids(d);
    EGL::CGLELandscape landscape(33, 33);
    landscape.SetTypeBytes(LandscapeTest::TestTypeBytes());
    // The landscape takes ownership of both grids, so the local ones are empty from here on. The
    // 33 x 33 size it was created with is replaced by that of the new terrain.
    ASSERT_TRUE(landscape.SetTerrain(std::move(grids.hiRes), std::move(grids.lowRes)));
    EXPECT_EQ(landscape.GetGrid().GetSize(), 512u);
    landscape.RebuildBlocking(false);
    landscape.UpdateTerrainBlocking(0, 0, 513, 257, false);
    EXPECT_TRUE(landscape.IsPositionBlocked({1000.0f, 30000.0f}, CGrid::Blocked));  // below the map
    EXPECT_TRUE(landscape.IsPositionBlocked({0.0f, 1000.0f}, CGrid::Blocked));      // the grid's border
    EXPECT_TRUE(landscape.IsPositionBlocked({10400.0f, 10400.0f}, CGrid::Blocked));   // terrain type 5
    // Row 250 lies in the water, while the next position, in row 200, is on dry ground.
    EXPECT_TRUE(landscape.IsPositionBlocked({20000.0f, 25000.0f}, CGrid::Blocked));   // under water
    EXPECT_FALSE(landscape.IsPositionBlocked({20000.0f, 20000.0f}, CGrid::Blocked));
    const C2DVector size = landscape.GetWorldSize();
    EXPECT_EQ(size.x, 51200.0f);
    EXPECT_EQ(size.y, 25600.0f);
    // The grid is 512 x 512: the last column of nodes lies off it, the rows below the map on it.
    const C2DVector edges[] = {{0.0f, 12000.0f}, {size.x - 100.0f, 12000.0f}, {25000.0f, 0.0f}, {25000.0f, size.y}};
    // A blocked rectangle reaching 300 units each way is put on the edge itself, which forces the
    // search to move away from it. The result has to be free and, for the unmasked search, inside
    // the world. The rectangle is cleared with the same arguments, so that one edge does not
    // influence the next.
    for (const C2DVector& edge : edges) {
        landscape.SetBlockingRect(edge, {-300.0f, -300.0f}, {300.0f, 300.0f}, 0.3f, CGrid::Blocked);
        const C2DVector free = landscape.FindFreePosition(edge, CGrid::Blocked, nullptr);
        EXPECT_FALSE(landscape.IsPositionBlocked(free, CGrid::Blocked)) << edge.x << "," << edge.y;
        EXPECT_TRUE(landscape.IsInWorld(free));
        const C2DVector masked = landscape.FindFreePositionMasked(edge, 5000.0f, CGrid::Blocked);
        EXPECT_FALSE(landscape.IsPositionBlocked(masked, CGrid::Blocked)) << edge.x << "," << edge.y;
        landscape.ClearBlockingRect(edge, {-300.0f, -300.0f}, {300.0f, 300.0f}, 0.3f, CGrid::Blocked);
    }
    landscape.RebuildBlocking(false);
    // Both areas are centred on the far corner, so most of each lies off the map and has to be cut
    // off there. World 51200,25600 is node 512,256 and therefore low-resolution cell 128,64, which
    // must still be painted.
    landscape.FlattenArea({size.x, size.y}, {-500.0f, -500.0f}, {500.0f, 500.0f}, 0.5f);
    landscape.PaintTerrainType({size.x, size.y}, {-500.0f, -500.0f}, {500.0f, 500.0f}, 5, 0.5f);
    EXPECT_EQ(landscape.GetTerrainLowRes().GetTerrainType(128, 64), 5);
}

}  // namespace
