/*
 * Checks grids that pack one bit per cell into 32-bit words: their sizing, clipped runs, filled
 * circles, merging and read-only views, also when fewer words are present than the sizes call for.
 * Circles are compared with a slow reference that marks single cells by the same midpoint steps.
 * The remaining tests create the grid and map classes through the class factory, and save and load
 * map properties in a temporary folder, where a failed load must leave the object as it was.
 */
#include "core/ClassFactory.h"
#include "logic/engine/C2DBitArray.h"
#include "logic/engine/MapProps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using EGL::C2DArray1Bit;

// Looks only at columns below sizeX, so bits set in the padding of a row do not show here and need
// a check of the words themselves.
std::vector<uint32_t> SetCells(const C2DArray1Bit& grid, uint32_t y) {
    std::vector<uint32_t> cells;
    for (uint32_t x = 0; x < grid.sizeX; ++x) {
        if (grid.Get(x, y))
            cells.push_back(x);
    }
    return cells;
}

// Both ends are included: Range(0, 5) gives six cells.
std::vector<uint32_t> Range(uint32_t first, uint32_t last) {
    std::vector<uint32_t> cells;
    for (uint32_t x = first; x <= last; ++x)
        cells.push_back(x);
    return cells;
}

TEST(BitGrid, SizingRoundsRowsToWordsAndBufferToEvenWords) {
    // 100 cells round up to 128, which is 4 words a row. Ten rows take 40 words or 160 bytes,
    // already an even number of words.
    const C2DArray1Bit grid(100, 10);
    EXPECT_EQ(grid.sizeXEx, 128u);
    EXPECT_EQ(grid.valueArray.size(), 40u);
    EXPECT_EQ(grid.bufferSize, 160u);

    const EGL::C2DArray4Bit empty;
    EXPECT_EQ(empty.valueArray.size(), 0u);
    EGL::CSectorUpdateHandler sectors;
    sectors.Resize(3, 3);  // 9 words + 1 = 10
    EXPECT_EQ(sectors.valueArray.size(), 10u);
    EXPECT_EQ(sectors.bufferSize, 40u);
}

TEST(BitGrid, SetRunClipsToTheRow) {
    struct Row {
        int32_t x, y, length;
        std::vector<uint32_t> cells;
    };
    // A run covers x to x + length inclusive, so length 0 sets one cell and 30 with length 40 sets
    // 30 to 70. Starting at -5, length 10 leaves 0 to 5, while length 4 ends at -1 and sets
    // nothing.
    const std::vector<Row> rows = {
        {-5, 0, 10, Range(0, 5)}, {95, 0, 10, Range(95, 99)}, {30, 0, 40, Range(30, 70)},
        {100, 0, 3, {}},          {-5, 0, 4, {}},             {0, 10, 5, {}},
        {0, -1, 5, {}},           {7, 0, 0, {7}},
    };
    for (const Row& row : rows) {
        C2DArray1Bit grid(100, 10);
        grid.SetRun(row.x, row.y, row.length);
        // A row off the grid cannot be read back, so row 0 stands in for it. The count of nonzero
        // words below then shows that no other row was touched.
        const uint32_t y = row.y >= 0 && row.y < 10 ? static_cast<uint32_t>(row.y) : 0;
        EXPECT_EQ(SetCells(grid, y), row.cells) << row.x << " " << row.y << " " << row.length;
        size_t setWords = 0;
        for (uint32_t word : grid.valueArray)
            setWords += word != 0;
        if (row.cells.empty()) {
            EXPECT_EQ(setWords, 0u);
        }
    }
}

TEST(BitGrid, FillCircleDrawsFilledSpans) {
    C2DArray1Bit grid(20, 20);
    grid.FillCircle(5, 5, 0);
    EXPECT_EQ(SetCells(grid, 5), std::vector<uint32_t>{5});
    for (uint32_t y = 0; y < 20; ++y) {
        if (y != 5) {
            EXPECT_TRUE(SetCells(grid, y).empty());
        }
    }

    grid.Clear();
    grid.FillCircle(10, 10, 3);
    EXPECT_EQ(SetCells(grid, 10), Range(7, 13));
    // For radius 3 the steps reach a = 2 while b is still 3, so the top row spans 2 cells to each
    // side of the centre.
    EXPECT_EQ(SetCells(grid, 7), Range(8, 12));
    EXPECT_TRUE(SetCells(grid, 6).empty());
    // Symmetric about the centre row.
    for (uint32_t d = 1; d <= 3; ++d)
        EXPECT_EQ(SetCells(grid, 10 - d), SetCells(grid, 10 + d));

    grid.Clear();
    // A negative radius draws nothing, and neither does a circle whose cells all lie off the grid.
    // Testing whole words covers the padding too.
    grid.FillCircle(10, 10, -1);
    grid.FillCircle(-50, -50, 4);
    for (uint32_t word : grid.valueArray)
        EXPECT_EQ(word, 0u);
}

// The midpoint circle drawn cell by cell, every row as often as the steps visit it.
void ReferenceCircle(std::vector<std::vector<bool>>& cells, int32_t cx, int32_t cy, int32_t r) {
    // Takes its length as SetRun does, with the end cell included, and clips to the rows and
    // columns present.
    const auto run = [&cells](int32_t x, int32_t y, int32_t length) {
        if (y < 0 || y >= static_cast<int32_t>(cells.size()))
            return;
        std::vector<bool>& row = cells[static_cast<size_t>(y)];
        for (int32_t i = std::max(x, 0); i <= x + length && i < static_cast<int32_t>(row.size()); ++i)
            row[static_cast<size_t>(i)] = true;
    };
    int32_t a = 0;
    int32_t b = r;
    int32_t d = 3 - 2 * r;
    while (r >= 0 && a <= b) {
        run(cx - a, cy - b, 2 * a);
        run(cx - b, cy - a, 2 * b);
        // At a = 0 only the upper two runs are drawn. With radius 1 the loop ends after that step,
        // leaving one cell above the centre and three in the centre row.
        if (a > 0) {
            run(cx - b, cy + a, 2 * b);
            run(cx - a, cy + b, 2 * a);
        }
        // Each correction of d uses b and a before they move on, so the order of these lines
        // matters. For radius 3, d goes -3, -1, 5, 7; the last step brings b to 2 and a to 3,
        // which ends the loop.
        if (d >= 0) {
            d += 4 - 4 * b;
            b -= 1;
        }
        d += 4 * a + 2;
        a += 1;
    }
}

TEST(BitGrid, FillCircleSetsTheReferenceCells) {
    struct Circle {
        int32_t cx, cy, r;
    };
    // Small and large radii, centres inside, on and beyond the edges, rows across word ends;
    // circles that just fit the grid, touching its left and bottom or right and top edge, and
    // the same one cell further out.
    const std::vector<Circle> circles = {
        {10, 10, 0},  {10, 10, 1},  {10, 10, 2},   {31, 20, 3},  {32, 20, 4},   {40, 30, 7},
        {50, 30, 12}, {45, 35, 25}, {0, 0, 5},     {69, 49, 6},  {-3, 20, 8},   {75, 20, 9},
        {35, -4, 10}, {35, 55, 10}, {35, 25, 100}, {64, 0, 31},  {-40, -40, 5}, {35, 25, -2},
        {24, 25, 24}, {45, 24, 24}, {23, 25, 24},  {24, 26, 24}, {46, 24, 24},  {45, 23, 24},
    };
    for (const Circle& c : circles) {
        C2DArray1Bit grid(70, 50);
        grid.FillCircle(c.cx, c.cy, c.r);
        std::vector<std::vector<bool>> expected(50, std::vector<bool>(70, false));
        ReferenceCircle(expected, c.cx, c.cy, c.r);
        for (uint32_t y = 0; y < 50; ++y)
            for (uint32_t x = 0; x < 70; ++x)
                ASSERT_EQ(grid.Get(x, y) != 0, expected[y][x])
                    << c.cx << " " << c.cy << " " << c.r << " at " << x << " " << y;
        // Nothing in the row padding beyond sizeX.
        for (uint32_t y = 0; y < 50; ++y)
            EXPECT_EQ(grid.valueArray[y * 3 + 2] >> 6, 0u) << c.cx << " " << c.cy << " " << c.r;
    }
}

// Circles wholly on the grid, centred on every column of a word, on rows of whole words and on
// rows of a loaded grid that do not end on a word.
TEST(BitGrid, FillCircleOnTheGridSetsTheReferenceCells) {
    for (uint32_t rowCells : {128u, 90u}) {
        for (int32_t r : {0, 1, 2, 3, 5, 8, 13, 16, 19, 23, 31, 40}) {
            for (int32_t column = 0; column < 32; ++column) {
                C2DArray1Bit grid(128, 90);
                C2DArray1Bit expected(128, 90);
                // The sizes are changed after construction, so the array keeps its room for rows
                // of 128 cells. Rows of 90 need less, and both grids must agree for their words to
                // be comparable.
                for (C2DArray1Bit* g : {&grid, &expected}) {
                    g->sizeX = rowCells;
                    g->sizeXEx = rowCells;
                }
                // Puts the leftmost cell of the circle at column, so that the left edge is tried
                // at each of the 32 bit positions of a word.
                const int32_t cx = r + column;
                grid.FillCircle(cx, 45, r);
                std::vector<std::vector<bool>> cells(90, std::vector<bool>(rowCells, false));
                ReferenceCircle(cells, cx, 45, r);
                for (uint32_t y = 0; y < 90; ++y)
                    for (uint32_t x = 0; x < rowCells; ++x)
                        if (cells[y][x])
                            expected.SetRun(static_cast<int32_t>(x), static_cast<int32_t>(y), 0);
                // The expected grid was set cell by cell with runs of length 0. Comparing all
                // words also catches bits set outside the circle's rows.
                ASSERT_EQ(grid.valueArray, expected.valueArray) << rowCells << " " << cx << " " << r;
            }
        }
    }
}

TEST(BitGrid, OrIntoNeedsEqualSizes) {
    C2DArray1Bit dst(64, 4);
    C2DArray1Bit src(64, 4);
    src.SetRun(3, 2, 4);
    dst.SetRun(40, 1, 0);
    C2DArray1Bit::OrInto(dst, src);
    EXPECT_EQ(SetCells(dst, 2), Range(3, 7));
    EXPECT_EQ(SetCells(dst, 1), std::vector<uint32_t>{40});

    // One row more than dst, so nothing may be merged. Its full row 0 would show at once in dst,
    // whose row 0 is empty.
    C2DArray1Bit other(64, 5);
    other.SetRun(0, 0, 63);
    C2DArray1Bit::OrInto(dst, other);
    EXPECT_TRUE(SetCells(dst, 0).empty());
}

TEST(BitGrid, ShortLoadedArrayIsNeverWrittenPast) {
    C2DArray1Bit grid(100, 10);
    // Three words hold only cells 0 to 95 of row 0. Row 9 would start at word 36, so the run is
    // dropped and reading it gives 0.
    grid.valueArray.resize(3);  // as a damaged save may leave it
    grid.SetRun(0, 9, 99);
    grid.FillCircle(50, 5, 20);
    EXPECT_EQ(grid.Get(0, 9), 0u);
    EXPECT_EQ(grid.valueArray.size(), 3u);

    // A run reaching past the last word fills up to it.
    C2DArray1Bit cut(100, 10);
    cut.valueArray.resize(3);
    cut.SetRun(10, 0, 89);
    // The run covers cells 10 to 99: the low ten bits of the first word stay clear, and cells 96
    // to 99 are dropped for want of a fourth word.
    EXPECT_EQ(cut.valueArray, (std::vector<uint32_t>{0xFFFFFC00u, 0xFFFFFFFFu, 0xFFFFFFFFu}));

    // A circle on the grid but past the words present draws only what is there.
    C2DArray1Bit shortRows(100, 10);
    shortRows.valueArray.resize(3);
    // Asks the vector to give up its spare capacity, so that a write past the third word would not
    // land in memory it still owns.
    shortRows.valueArray.shrink_to_fit();
    shortRows.FillCircle(20, 1, 1);
    // The circle covers rows 0 and 1, but row 1 starts at word 4. Only its top cell, column 20 of
    // row 0, has a word to go to.
    EXPECT_EQ(shortRows.valueArray, (std::vector<uint32_t>{1u << 20, 0u, 0u}));
}

TEST(BitGrid, AViewReadsWhatTheGridHoldsAndNothingPastTheWordsPresent) {
    C2DArray1Bit grid(100, 10);
    grid.FillCircle(40, 5, 4);
    grid.Set(99, 9, 1);
    grid.Set(0, 0, 1);
    C2DArray1Bit cut(100, 10);
    cut.FillCircle(40, 5, 4);
    cut.valueArray.resize(9);  // as a damaged save may leave it: rows 0-1 and a quarter of row 2
    for (const C2DArray1Bit* source : {&grid, &cut}) {
        const EGL::CBitGridView view = source->View();
        // The loops run past the 10 rows, the 100 cells and the 128 padded ones, so the answers
        // outside the grid are compared as well.
        for (uint32_t y = 0; y < 12; ++y)
            for (uint32_t x = 0; x < 130; ++x)
                ASSERT_EQ(view.Get(x, y), source->Get(x, y) != 0) << x << "," << y;
    }
    // Byte k of a row holds cells 8k to 8k + 7; past the row, the rows or the words, 0.
    const EGL::CBitGridView view = grid.View();
    for (int32_t y = 0; y < 10; ++y) {
        for (int32_t column = 0; column < 16; ++column) {
            uint32_t expected = 0;
            for (uint32_t bit = 0; bit < 8; ++bit)
                expected |= grid.Get(8 * column + bit, y) << bit;
            ASSERT_EQ(view.RowByte(y, column), expected) << y << "," << column;
        }
    }
    // Cell 99 is 8 * 12 + 3, so it is bit 3 of byte 12.
    EXPECT_EQ(view.RowByte(9, 12), 0x08);
    for (const auto& [y, column] : {std::pair{5, 16}, {10, 0}, {-1, 0}, {0, -1}})
        EXPECT_EQ(view.RowByte(y, column), 0) << y << "," << column;
    // The one word left of row 2 holds bytes 0 to 3. Byte 4 had cells 37 to 39 of the circle until
    // the array was cut, and now reads as 0.
    EXPECT_EQ(cut.View().RowByte(2, 4), 0);
    EXPECT_EQ(EGL::CBitGridView{}.RowByte(0, 0), 0);
    EXPECT_FALSE(EGL::CBitGridView{}.Get(0, 0));
}

TEST(BitGrid, ClassesAreRegisteredWithTheirTables) {
    const std::vector<uint32_t> ids = {EGL::C2DArray1Bit::ClassId, EGL::C2DArray4Bit::ClassId,
                                       EGL::C2DArray8Bit::ClassId, EGL::CSectorUpdateHandler::ClassId,
                                       EGL::CMapProps::ClassId};
    for (uint32_t id : ids) {
        std::unique_ptr<QN::IObject> object(QN::GetClassFactory()->CreateObject(id));
        ASSERT_NE(object, nullptr) << std::hex << id;
        EXPECT_EQ(object->GetClassIdentifier(), id);
        // CastToIdentifier answers null even for the object's own class id, so the type has to be
        // told by GetClassIdentifier.
        EXPECT_EQ(object->CastToIdentifier(id), nullptr);
    }
    EGL::CMapProps props;
    EXPECT_EQ(props.numberOfPlayer, 8u);
    EXPECT_EQ(EGL::CSectorUpdateHandler().terrainHiResToSectorDivider, 0u);
}

}  // namespace

#include "core/FileStreamEx.h"
#include "core/StreamOpenMode.h"
#include "support/TempDir.h"

#include <fstream>

namespace {

TEST(MapProps, SavedPartRoundTripsAndBadFilesChangeNothing) {
    QNTest::TempDir dir;
    const std::string folder = dir.Path().string();
    EGL::CMapProps props;
    // Differs from the default of 8, so the value read below can only come from the file.
    props.numberOfPlayer = 3;
    ASSERT_TRUE(props.SaveToFolder(folder.c_str()));
    EGL::CMapProps read;
    ASSERT_TRUE(read.LoadFromFolder(folder.c_str()));
    EXPECT_EQ(read.numberOfPlayer, 3u);

    const std::string file = folder + "/MapProps.bin";
    const struct {
        const char* name;
        uint32_t players;  // written, or 0 for a damaged file
        bool missing;
    } rows[] = {{"missing", 0, true}, {"damaged", 0, false}, {"nine players", 9, false}};
    for (const auto& row : rows) {
        // Clears what the save above or the previous row left behind. For the missing case this is
        // all the setup there is.
        std::filesystem::remove(file);
        if (row.players != 0) {
            // Saving accepts nine players; it is loading that refuses them.
            EGL::CMapProps many;
            many.numberOfPlayer = row.players;
            ASSERT_TRUE(many.SaveToFolder(folder.c_str()));
        } else if (!row.missing) {
            // The temporary stream closes at the end of this statement, so the text is in the file
            // before it is loaded.
            std::ofstream(file, std::ios::binary) << "not a stream";
        }
        EGL::CMapProps untouched;
        // Neither the default 8 nor the 9 in the file, so a reset or a partly applied load would
        // both be noticed.
        untouched.numberOfPlayer = 5;
        EXPECT_FALSE(untouched.LoadFromFolder(folder.c_str())) << row.name;
        EXPECT_EQ(untouched.numberOfPlayer, 5u) << row.name;
    }
}

}  // namespace
