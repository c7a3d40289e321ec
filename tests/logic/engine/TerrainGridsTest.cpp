/*
 * Tests the terrain grids of a map: node heights, terrain and water cells, vertex colours, and the
 * records that note which areas were changed. The tests set values and read them back, grow grids
 * with the enlarge functions, and save and load them through binary formatters on memory streams
 * or through a temporary folder. Small helpers turn a stream into bytes and back, so a test can
 * cut or patch saved data before loading it. A stream is created outside the scope of the
 * formatter that uses it, so the formatter is released first.
 */
#include "core/ClassFactory.h"
#include "core/Exception.h"
#include "core/FieldTable.h"
#include "core/Formatter.h"
#include "core/MemoryStream.h"
#include "core/TypeHandler.h"
#include "logic/interfaces/TerrainChangeRecord.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainLowRes.h"
#include "logic/engine/TerrainVertexColors.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

// Formatters are given back with Release() and not with delete, so the unique_ptr needs its own
// deleter. It also runs while an exception unwinds, which covers the refused loads further down.
struct FormatterRelease {
    void operator()(QN::IFormatter* f) const { f->Release(); }
};
using Formatter = std::unique_ptr<QN::IFormatter, FormatterRelease>;

Formatter Writer(QN::IStream& stream) {
    return Formatter(QN::CBinaryFormatter::CreateForID(&stream, QN::IFormatter::BinaryFormatterId));
}

// Rewinds first, because writing leaves the position at the end of the stream. The position is not
// restored to where the caller had it.
std::vector<uint8_t> Bytes(QN::CMemoryStream& stream) {
    std::vector<uint8_t> bytes(stream.GetSize());
    stream.SetPosition(0);
    stream.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

// Rewinds after writing, so that a reader starts at the first byte. The caller owns the stream and
// has to keep it while a formatter works on it.
std::unique_ptr<QN::CMemoryStream> StreamOf(const std::vector<uint8_t>& bytes) {
    auto stream = std::make_unique<QN::CMemoryStream>();
    stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream->SetPosition(0);
    return stream;
}

// Scans the whole layout and returns (x, y) pairs. Comparing complete sets shows areas marked in
// excess as well as missing ones, whatever order they were marked in.
std::set<std::pair<int, int>> MarkedAreas(const EGL::CChangeRecord& record) {
    std::set<std::pair<int, int>> areas;
    for (int by = 0; by < EGL::CChangeRecord::AreasPerRow; ++by)
        for (int bx = 0; bx < EGL::CChangeRecord::AreasPerRow; ++bx)
            if (record.IsAreaChanged(bx, by))
                areas.emplace(bx, by);
    return areas;
}

// The expected areas fit cell / 32 + 2 on each axis, and a cell on a multiple of 32 also marks the
// area before it. Cell 32,0 belongs to area 3,2 and lies on a border in both directions, which
// adds 2,2, 3,1 and 2,1. Cell 33,5 lies inside area 3,2 and marks that one alone.
TEST(ChangeRecord, CellOnTwoBordersMarksFourAreas) {
    EGL::CChangeRecord record;
    record.Mark(32, 0);
    EXPECT_TRUE(record.HasChanges());
    EXPECT_EQ(MarkedAreas(record), (std::set<std::pair<int, int>>{{3, 2}, {2, 2}, {3, 1}, {2, 1}}));
    record.Clear();
    EXPECT_FALSE(record.HasChanges());
    EXPECT_TRUE(MarkedAreas(record).empty());
    record.Mark(33, 5);
    EXPECT_EQ(MarkedAreas(record), (std::set<std::pair<int, int>>{{3, 2}}));
}

// Cell 831 falls in area 831 / 32 + 2 = 27, while 840 would give 28 and is dropped without an
// error, as are the negative and the far coordinate. The last mark shows that dropped ones do not
// hinder later ones.
TEST(ChangeRecord, MarksPastTheLayoutAreDropped) {
    EGL::CChangeRecord record;
    record.Mark(840, 840);
    record.Mark(-100, 5000);
    EXPECT_TRUE(MarkedAreas(record).empty());
    record.Mark(831, 831);
    EXPECT_EQ(MarkedAreas(record), (std::set<std::pair<int, int>>{{27, 27}}));
}

// One border node on each side turns 5 x 3 into 7 x 5, so heights can be read from -1 up to and
// including the size. New nodes, border included, start at 2000, and creating them does not count
// as a change.
TEST(TerrainHiRes, NewNodesAreBorderedAndMarkedWhenSet) {
    EGL::CGLETerrainHiRes terrain(5, 3);
    EXPECT_EQ(terrain.GetTotalSizeX(), 7u);
    EXPECT_EQ(terrain.GetNodes().size(), 7u * 5u);
    EXPECT_EQ(terrain.GetHeight(-1, -1), 2000);
    EXPECT_EQ(terrain.GetHeight(5, 3), 2000);
    EXPECT_FALSE(terrain.GetChanges().HasChanges());
    terrain.SetHeight(4, 2, 1234);
    EXPECT_EQ(terrain.GetHeight(4, 2), 1234);
    // Nodes are stored row by row with the border included: (2 + 1) rows of 7, plus column 4 + 1,
    // gives index 26.
    EXPECT_EQ(terrain.GetNodes()[3 * 7 + 5], 1234);
    EXPECT_TRUE(terrain.GetChanges().HasChanges());
    EXPECT_TRUE(terrain.IsOnHiRes(4, 2));
    // Border nodes have a height but are not on the map: with a width of 5 the last column on it
    // is 4.
    EXPECT_FALSE(terrain.IsOnHiRes(5, 2));
    EXPECT_FALSE(terrain.IsOnHiRes(0, -1));
    EXPECT_NE(terrain.CastToIdentifier(EGL::TerrainDisplayInterfaceId), nullptr);
}

// The expected words fit this layout: terrain type in bits 0 to 7, water type in bits 8 to 13,
// water level in bits 14 to 29, and two top bits that belong to none of them. For a new cell that
// is 1 | 1 << 8 | 1500 << 14 = 0x01770101.
TEST(TerrainLowRes, CellWordKeepsItsTopBits) {
    EGL::CGLETerrainLowRes terrain(3, 3);
    EXPECT_EQ(terrain.GetCell(0, 0), 0x01770101u);
    EXPECT_EQ(terrain.GetTerrainType(2, 2), 1);
    EXPECT_EQ(terrain.GetWaterType(2, 2), 1);
    EXPECT_EQ(terrain.GetWaterLevel(2, 2), 1500);
    // The text is three digits of terrain type, three of water type and five of water level, so
    // 001 002 01500 gives 1 | 2 << 8 | 1500 << 14. The second argument supplies the top two bits,
    // which the text cannot carry.
    EXPECT_EQ(EGL::LowResCellFromText("00100201500", 0), 0x01770201u);
    EXPECT_EQ(EGL::LowResCellFromText("00100201500", 0xC0000000), 0xC1770201u);
    char text[16];
    // The result is the number of characters, 3 + 3 + 5, without the terminator. The top bits
    // 0xC0000000 leave no trace in the text.
    EXPECT_EQ(EGL::LowResCellToText(text, sizeof(text), 0xC1770201u), 11);
    EXPECT_STREQ(text, "00100201500");
    // Each field gets its largest value, 16, 6 and 8 bits wide. A value that spilled over would
    // damage a neighbouring field or show up in the top two bits checked below.
    terrain.SetWaterLevel(1, 1, 65535);
    terrain.SetWaterType(1, 1, 63);
    terrain.SetTerrainType(1, 1, 255);
    EXPECT_EQ(terrain.GetWaterLevel(1, 1), 65535);
    EXPECT_EQ(terrain.GetWaterType(1, 1), 63);
    EXPECT_EQ(terrain.GetTerrainType(1, 1), 255);
    EXPECT_EQ(terrain.GetCell(1, 1) & 0xC0000000u, 0u);
    EXPECT_TRUE(terrain.GetTerrainTypeChanges().IsAreaChanged(2, 2));
    EXPECT_TRUE(terrain.GetWaterLevelChanges().HasChanges());
    EXPECT_TRUE(terrain.GetWaterTypeChanges().HasChanges());
}

// New cells have terrain type 1, so setting 1 again must neither call the listener nor mark an
// area. Setting 9 reports the cell, then the old type and the new one.
TEST(TerrainLowRes, TerrainTypeChangeTellsTheListenerOnlyWhenItChanges) {
    // Declared before the terrain, so it outlives the grid that is handed its address.
    struct Listener : EGL::ITerrainTypeListener {
        std::vector<int> calls;
        void OnTerrainTypeChanged(int32_t cx, int32_t cy, uint8_t oldType, uint8_t newType) override {
            calls.insert(calls.end(), {cx, cy, oldType, newType});
        }
    } listener;
    EGL::CGLETerrainLowRes terrain(4, 4);
    terrain.SetTypeListener(&listener);
    terrain.SetTerrainType(2, 3, 1);
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_FALSE(terrain.GetTerrainTypeChanges().HasChanges());
    terrain.SetTerrainType(2, 3, 9);
    EXPECT_EQ(listener.calls, (std::vector<int>{2, 3, 1, 9}));
}

// One starting size with the size expected after growing; newX = 0 means that EnlargeHiRes returns
// null.
struct EnlargeCase {
    uint32_t sizeX;
    uint32_t sizeY;
    uint32_t newX;  // 0: no enlargement
    uint32_t newY;
};

class EnlargeHiResTest : public testing::TestWithParam<EnlargeCase> {};

TEST_P(EnlargeHiResTest, GrowsToWholeBlocksOf16) {
    const EnlargeCase& c = GetParam();
    EGL::CGLETerrainHiRes old(c.sizeX, c.sizeY);
    old.SetHeight(0, 0, 7);
    // The far corner is the node that would land elsewhere if rows were copied with the old width.
    // In the 1 x 1 case it overwrites the 7, which does no harm because no grid comes back there.
    old.SetHeight(static_cast<int32_t>(c.sizeX) - 1, static_cast<int32_t>(c.sizeY) - 1, 9);
    const auto grown = EGL::EnlargeHiRes(old);
    if (c.newX == 0) {
        EXPECT_EQ(grown, nullptr);
        return;
    }
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown->GetSizeX(), c.newX);
    EXPECT_EQ(grown->GetSizeY(), c.newY);
    EXPECT_EQ(grown->GetHeight(0, 0), 7);
    EXPECT_EQ(grown->GetHeight(static_cast<int32_t>(c.sizeX) - 1, static_cast<int32_t>(c.sizeY) - 1), 9);
    // This is the corner of the new border, which has to hold the default height and not a copied
    // value.
    EXPECT_EQ(grown->GetHeight(static_cast<int32_t>(c.newX), static_cast<int32_t>(c.newY)), 2000);
    EXPECT_TRUE(grown->IsConsistent());
}

// Sizes grow to the next 16 * n + 1: 770 becomes 785 and 20 becomes 33, while 769, 17 and 1
// already fit. 820 would need 833, which is more than the 832 refused by the block test below, so
// no grid is returned.
INSTANTIATE_TEST_SUITE_P(Sizes, EnlargeHiResTest,
                         testing::Values(EnlargeCase{769, 769, 0, 0}, EnlargeCase{770, 769, 785, 769},
                                         EnlargeCase{17, 20, 17, 33}, EnlargeCase{1, 1, 0, 0},
                                         EnlargeCase{820, 17, 0, 0}));

// Low-resolution sizes grow to 4 * n + 1, so 6 becomes 9 and 5 stays. Comparing the whole word of
// cell 5,4 covers all its fields at once, and a grid that already fits gives null.
TEST(TerrainLowRes, EnlargeKeepsEveryFieldOfExistingCells) {
    EGL::CGLETerrainLowRes old(6, 5);
    old.SetTerrainType(5, 4, 33);
    old.SetWaterType(5, 4, 7);
    old.SetWaterLevel(5, 4, 4321);
    const auto grown = EGL::EnlargeLowRes(old);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown->GetSizeX(), 9u);
    EXPECT_EQ(grown->GetSizeY(), 5u);
    EXPECT_EQ(grown->GetCell(5, 4), old.GetCell(5, 4));
    EXPECT_EQ(grown->GetCell(8, 4), EGL::CGLETerrainLowRes::NewCell);
    EXPECT_EQ(EGL::EnlargeLowRes(*grown), nullptr);
}

// A size of 9 gives 11 with the border, and GetSizeX counts that border here. Colours start as
// grey, 0x80 in every byte.
TEST(VertexColors, ByteThreeIsTheRoundedMeanAndOutsideIsGrey) {
    EGL::CTerrainVertexColors colors(9);
    EXPECT_EQ(colors.GetSizeX(), 11u);
    EXPECT_EQ(colors.GetColor(3, 3), 0x80808080u);
    // The caller's top byte, 0xEE, is thrown away and replaced by the mean of the other three: (10
    // + 20 + 31) / 3 gives 20.
    colors.SetColor(3, 4, 10 | 20 << 8 | 31 << 16 | 0xEEu << 24);
    EXPECT_EQ(colors.GetColor(3, 4), 10u | 20u << 8 | 31u << 16 | 20u << 24);
    EXPECT_TRUE(colors.GetChanges().HasChanges());
    // Valid coordinates run from -1 to 9. Outside them a write is dropped and a read gives grey;
    // inside, the colour reads back as 0x02010203, which differs from grey.
    const struct {
        int32_t x;
        int32_t y;
        bool inside;
    } rows[] = {{-1, -1, true}, {9, 9, true}, {10, 0, false}, {0, 10, false}, {-2, 0, false}};
    for (const auto& row : rows) {
        colors.SetColor(row.x, row.y, 0x00010203);
        EXPECT_EQ(colors.GetColor(row.x, row.y) != 0x80808080u, row.inside) << row.x << "," << row.y;
    }
}

// A missing file counts as success, since LoadFromFolder returns true and keeps the colours
// already there. A caller cannot tell from the result whether anything was read.
TEST(VertexColors, FolderFileRoundTripsAndAMissingFileChangesNothing) {
    QNTest::TempDir dir;
    const std::string folder = dir.Path().string();
    EGL::CTerrainVertexColors colors(16);
    colors.SetColor(2, 3, 0x00336699);
    colors.SaveToFolder(folder.c_str());
    EGL::CTerrainVertexColors loaded(16);
    EXPECT_TRUE(loaded.LoadFromFolder(folder.c_str()));
    EXPECT_EQ(loaded.GetColor(2, 3), colors.GetColor(2, 3));
    EGL::CTerrainVertexColors untouched(16);
    untouched.SetColor(1, 1, 0x00112233);
    EXPECT_TRUE(untouched.LoadFromFolder((folder + "/missing").c_str()));
    EXPECT_EQ(untouched.GetColor(1, 1), 0x00112233u | 0x22u << 24);
}

// The stream loses its last 10 bytes, so loading starts normally and fails late. The colour set
// beforehand has to survive, which means that nothing may be taken over before the whole stream
// has been read.
TEST(VertexColors, DamagedStreamLeavesTheColours) {
    EGL::CTerrainVertexColors colors(4);
    QN::CMemoryStream stream;
    colors.SaveToStream(stream);
    std::vector<uint8_t> bytes = Bytes(stream);
    bytes.resize(bytes.size() - 10);
    auto cut = StreamOf(bytes);
    EGL::CTerrainVertexColors loaded(4);
    loaded.SetColor(0, 0, 0x00050505);
    EXPECT_FALSE(loaded.LoadFromStream(*cut));
    EXPECT_EQ(loaded.GetColor(0, 0), 0x05050505u);
}

// Both blocks share one chunk and are read back in the order they were written. Saving the loaded
// grids again has to give identical bytes, which also covers stored values that the getters do not
// show.
TEST(TerrainBlocks, GridsRoundTripByteForByte) {
    EGL::CGLETerrainHiRes hi(9, 5);
    hi.SetHeight(3, 4, 4444);
    EGL::CGLETerrainLowRes lo(3, 2);
    lo.SetWaterLevel(2, 1, 999);
    QN::CMemoryStream stream;
    {
        Formatter f = Writer(stream);
        f->BeginChunk();
        hi.Save(*f);
        lo.Save(*f);
        f->EndChunk();
    }
    const std::vector<uint8_t> bytes = Bytes(stream);
    auto in = StreamOf(bytes);
    EGL::CGLETerrainHiRes hi2;
    EGL::CGLETerrainLowRes lo2;
    {
        Formatter f(QN::IFormatter::CreateFromStream(in.get()));
        hi2.Load(*f);
        lo2.Load(*f);
    }
    EXPECT_EQ(hi2.GetNodes(), hi.GetNodes());
    EXPECT_EQ(hi2.GetSizeY(), 5u);
    EXPECT_EQ(lo2.GetNodes(), lo.GetNodes());
    // Loading fills the nodes without leaving marks, so a freshly loaded map does not look edited.
    EXPECT_FALSE(hi2.GetChanges().HasChanges());
    QN::CMemoryStream again;
    {
        Formatter f = Writer(again);
        f->BeginChunk();
        hi2.Save(*f);
        lo2.Save(*f);
        f->EndChunk();
    }
    EXPECT_EQ(Bytes(again), bytes);
}

// Offsets into a chunk holding one high-resolution block: 8-byte chunk header, 12-byte block header.
constexpr size_t SizeXOffset = 8 + 12;

// Each row damages a copy of one good block, and Load has to throw for it.
TEST(TerrainBlocks, InconsistentOrTruncatedBlocksAreRefused) {
    EGL::CGLETerrainHiRes hi(4, 4);
    QN::CMemoryStream stream;
    {
        Formatter f = Writer(stream);
        f->BeginChunk();
        hi.Save(*f);
        f->EndChunk();
    }
    const std::vector<uint8_t> good = Bytes(stream);
    // The block starts with SizeX, SizeY, TotalSizeX and TotalSizeY, four bytes each. Offset + 8
    // is therefore TotalSizeX, where a size of 4 requires 6 and not 7, and offset + 4 is SizeY.
    const struct {
        const char* name;
        size_t offset;  // word to change; SIZE_MAX: cut instead
        uint32_t value;
    } rows[] = {{"TotalNotSizePlus2", SizeXOffset + 8, 7},
                {"ZeroSize", SizeXOffset, 0},
                {"HugeSize", SizeXOffset, 0x40000000},
                {"PastLimit", SizeXOffset + 4, 832},
                {"Truncated", SIZE_MAX, 0}};
    for (const auto& row : rows) {
        std::vector<uint8_t> bytes = good;
        if (row.offset == SIZE_MAX) {
            bytes.resize(bytes.size() - 20);
        } else {
            // Words are stored with the lowest byte first.
            for (int b = 0; b < 4; ++b)
                bytes[row.offset + b] = static_cast<uint8_t>(row.value >> (8 * b));
            // Eight bytes after SizeY lies TotalSizeY, which becomes 832 + 2 = 834, so this row
            // does not repeat the mismatch of the first one.
            if (row.offset == SizeXOffset + 4)  // keep the total consistent with the size
                for (int b = 0; b < 4; ++b)
                    bytes[row.offset + 8 + b] = static_cast<uint8_t>((row.value + 2) >> (8 * b));
        }
        auto in = StreamOf(bytes);
        EGL::CGLETerrainHiRes loaded(2, 2);
        EXPECT_THROW(
            {
                Formatter f(QN::IFormatter::CreateFromStream(in.get()));
                loaded.Load(*f);
            },
            QN::CMessageException)
            << row.name;
        // A failed load does not bring back the earlier 2 x 2 grid; the object stays inconsistent
        // and must not be used as a map.
        EXPECT_FALSE(loaded.IsConsistent()) << row.name;
    }
}

// Both classes have to be registered with the class factory under their ids, with the same five
// field names. The Node handler differs: a five-digit height for one grid, the packed cell text
// for the other.
TEST(TerrainFieldTables, NodeTextFormsAndRegistration) {
    const QN::CFieldInfo* hiTable = QN::GetClassFactory()->GetMemberDescription(EGL::CGLETerrainHiRes::ClassId);
    const QN::CFieldInfo* loTable = QN::GetClassFactory()->GetMemberDescription(EGL::CGLETerrainLowRes::ClassId);
    ASSERT_NE(hiTable, nullptr);
    ASSERT_NE(loTable, nullptr);
    for (const char* name : {"SizeX", "SizeY", "TotalSizeX", "TotalSizeY", "Node"}) {
        EXPECT_NE(QN::FindFieldInfo(hiTable, name), nullptr) << name;
        EXPECT_NE(QN::FindFieldInfo(loTable, name), nullptr) << name;
    }
    char text[16];
    const uint16_t height = 42;
    const QN::CFieldInfo* hiNode = QN::FindFieldInfo(hiTable, "Node");
    hiNode->typeHandler->ToText(text, sizeof(text), &height);
    EXPECT_STREQ(text, "00042");
    // FromText reads the old value as well as writing the new one: the top bit set here is still
    // there afterwards.
    uint32_t cell = 0x80000000;
    QN::FindFieldInfo(loTable, "Node")->typeHandler->FromText(&cell, "00100201500");
    EXPECT_EQ(cell, 0x81770201u);
    std::unique_ptr<QN::IObject> made(QN::GetClassFactory()->CreateObject(EGL::CGLETerrainLowRes::ClassId));
    EXPECT_NE(made, nullptr);
}

}  // namespace
