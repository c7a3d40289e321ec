#include "logic/engine/C2DBitArray.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"

#include <cstring>

namespace EGL {

using QN::CFieldInfo;

// Every grid has the same layout, so one table serves them all.
static_assert(QN_FIELD_OFFSET(C2DBitArray<1>, valueArray) == QN_FIELD_OFFSET(C2DBitArray<32>, valueArray));

const CFieldInfo* BitArrayFieldTable() {
    using Grid = C2DBitArray<1>;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("SizeX", QN_FIELD_OFFSET(Grid, sizeX), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("SizeY", QN_FIELD_OFFSET(Grid, sizeY), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("SizeXEx", QN_FIELD_OFFSET(Grid, sizeXEx), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("BufferSize", QN_FIELD_OFFSET(Grid, bufferSize), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("ValueArray", QN_FIELD_OFFSET(Grid, valueArray), sizeof(std::vector<uint32_t>),
                           &QN::U32VectorFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CSectorUpdateHandler::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(C2DBitArray<32>), BitArrayFieldTable()),
        CFieldInfo::Member("TerrainHiResToSectorDivider",
                           QN_FIELD_OFFSET(CSectorUpdateHandler, terrainHiResToSectorDivider), 4,
                           &QN::UIntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

namespace {

// Sets the bits [cell, end) of the buffer; cell < end.
void SetBits(uint32_t* words, uint64_t cell, uint64_t end) {
    const size_t firstWord = static_cast<size_t>(cell / 32);
    const size_t lastWord = static_cast<size_t>((end - 1) / 32);
    const uint32_t firstBits = 0xFFFFFFFFu << (cell % 32);
    const uint32_t lastBits = 0xFFFFFFFFu >> (31 - (end - 1) % 32);
    if (firstWord == lastWord) {
        words[firstWord] |= firstBits & lastBits;
        return;
    }
    words[firstWord] |= firstBits;
    std::fill(words + firstWord + 1, words + lastWord, 0xFFFFFFFFu);
    words[lastWord] |= lastBits;
}

// Calls rows(offset, half, below) for the rows of the midpoint circle of
// radius r: the row offset above the centre and, when below, the one as far
// below, each to be set half cells either side. The rows a away from the
// centre come once each; the rows b away come once per step of a while b
// holds, widest at its last step, so only that one is drawn. The two meet at
// most on the last step, where a == b gives the same rows. The first step
// (a == 0) draws no rows below the centre.
template <class Rows>
void ForEachCircleRowPair(int32_t r, Rows&& rows) {
    int32_t a = 0;
    int32_t b = r;
    int32_t d = 3 - 2 * r;
    while (a <= b) {
        const bool lastForB = d >= 0 || a + 1 > b;
        rows(a, b, a > 0);
        if (lastForB && b != a)
            rows(b, a, a > 0);
        if (d >= 0) {
            d += 4 - 4 * b;
            b -= 1;
        }
        d += 4 * a + 2;
        a += 1;
    }
}

// The words and masks of the columns first .. last in any row of whole words.
struct CColumns {
    size_t firstWord;
    size_t lastWord;
    uint32_t firstBits;
    uint32_t lastBits;
};

CColumns ColumnsOf(uint32_t first, uint32_t last) {
    return {first / 32, last / 32, 0xFFFFFFFFu << (first % 32), 0xFFFFFFFFu >> (31 - last % 32)};
}

void SetColumns(uint32_t* row, const CColumns& columns) {
    if (columns.firstWord == columns.lastWord) {
        row[columns.firstWord] |= columns.firstBits & columns.lastBits;
        return;
    }
    row[columns.firstWord] |= columns.firstBits;
    for (size_t word = columns.firstWord + 1; word < columns.lastWord; ++word)
        row[word] = 0xFFFFFFFFu;
    row[columns.lastWord] |= columns.lastBits;
}

}  // namespace

void C2DArray1Bit::SetRun(int32_t x, int32_t y, int32_t length) {
    const int64_t first = std::max<int64_t>(x, 0);
    const int64_t last = std::min<int64_t>(static_cast<int64_t>(x) + length, static_cast<int64_t>(sizeX) - 1);
    if (static_cast<uint32_t>(y) >= sizeY || static_cast<int64_t>(x) + length < 0 || x >= static_cast<int64_t>(sizeX) ||
        first > last)
        return;
    const uint64_t rowStart = static_cast<uint64_t>(y) * sizeXEx;
    const uint64_t cell = rowStart + static_cast<uint64_t>(first);
    // A short loaded array ends the run at its last word.
    const uint64_t end = std::min<uint64_t>(rowStart + static_cast<uint64_t>(last) + 1, valueArray.size() * 32ull);
    if (cell >= end)
        return;
    SetBits(valueArray.data(), cell, end);
}

bool C2DArray1Bit::HoldsSquare(int32_t cx, int32_t cy, int32_t r) const {
    const int64_t x = cx;
    const int64_t y = cy;
    return x - r >= 0 && y - r >= 0 && x + r < static_cast<int64_t>(sizeX) && y + r < static_cast<int64_t>(sizeY) &&
           static_cast<uint64_t>(y + r) * sizeXEx + static_cast<uint64_t>(x + r) < valueArray.size() * 32ull;
}

void C2DArray1Bit::FillCircle(int32_t cx, int32_t cy, int32_t r) {
    if (r < 0)
        return;
    if (!HoldsSquare(cx, cy, r)) {
        ForEachCircleRowPair(r, [&](int32_t offset, int32_t half, bool below) {
            SetRun(cx - half, cy - offset, 2 * half);
            if (below)
                SetRun(cx - half, cy + offset, 2 * half);
        });
        return;
    }
    // Every row lies wholly on the grid: nothing to clip.
    uint32_t* words = valueArray.data();
    if (sizeXEx % 32 == 0) {
        // Rows of whole words: each row is found from the centre's row.
        const size_t rowWords = sizeXEx / 32;
        uint32_t* centreRow = words + static_cast<size_t>(cy) * rowWords;
        ForEachCircleRowPair(r, [&](int32_t offset, int32_t half, bool below) {
            // The rows above and below share their columns' words and masks.
            const CColumns columns = ColumnsOf(static_cast<uint32_t>(cx - half), static_cast<uint32_t>(cx + half));
            const size_t distance = static_cast<size_t>(offset) * rowWords;
            SetColumns(centreRow - distance, columns);
            if (below)
                SetColumns(centreRow + distance, columns);
        });
        return;
    }
    const auto row = [&](int32_t dy, int32_t half) {
        const uint64_t centre = static_cast<uint64_t>(cy + dy) * sizeXEx + static_cast<uint64_t>(cx);
        SetBits(words, centre - static_cast<uint64_t>(half), centre + static_cast<uint64_t>(half) + 1);
    };
    ForEachCircleRowPair(r, [&](int32_t offset, int32_t half, bool below) {
        row(-offset, half);
        if (below)
            row(offset, half);
    });
}

void C2DArray1Bit::OrInto(C2DArray1Bit& dst, const C2DArray1Bit& src) {
    if (dst.sizeXEx != src.sizeXEx || dst.sizeY != src.sizeY)
        return;
    const size_t words = std::min(dst.valueArray.size(), src.valueArray.size());
    for (size_t i = 0; i < words; ++i)
        dst.valueArray[i] |= src.valueArray[i];
}

}  // namespace EGL

QN_REGISTER_CLASS(EGL::C2DArray1Bit);
QN_REGISTER_CLASS(EGL::C2DArray4Bit);
QN_REGISTER_CLASS(EGL::C2DArray8Bit);
QN_REGISTER_CLASS(EGL::CSectorUpdateHandler);
