#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"
#include "logic/interfaces/BitGridView.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace EGL {

// A grid of N bits per cell (N in 1, 4, 8, 32), rows of whole 32-bit words,
// cells least significant first. Saved through its field table; a loaded
// value array may be shorter than the sizes say, so every access is bounded
// by the words present.
template <uint32_t N>
class C2DBitArray : public QN::IObject {
    static_assert(N == 1 || N == 4 || N == 8 || N == 32);

public:
    static constexpr uint32_t CellsPerWord = 32 / N;

    C2DBitArray() = default;
    C2DBitArray(uint32_t sizeX, uint32_t sizeY) { Resize(sizeX, sizeY); }

    void* CastToIdentifier(uint32_t /*interfaceId*/) override { return nullptr; }

    // Sizes the grid anew with every cell 0.
    void Resize(uint32_t sizeX, uint32_t sizeY) {
        this->sizeX = sizeX;
        this->sizeY = sizeY;
        sizeXEx = (sizeX + CellsPerWord - 1) / CellsPerWord * CellsPerWord;
        const uint64_t words = static_cast<uint64_t>(sizeXEx) * sizeY * N / 32 + 1;
        valueArray.assign(static_cast<size_t>(words / 2 * 2), 0u);
        bufferSize = static_cast<uint32_t>(words / 2 * 8);
    }
    // Zeroes the whole buffer.
    void Clear() { std::fill(valueArray.begin(), valueArray.end(), 0u); }

    // The cell's value; 0 outside the grid.
    uint32_t Get(uint32_t x, uint32_t y) const {
        const uint32_t* word = Word(x, y);
        return word ? (*word >> Shift(x)) & Mask() : 0;
    }
    // Ignored outside the grid.
    void Set(uint32_t x, uint32_t y, uint32_t value) {
        if (uint32_t* word = Word(x, y))
            *word = (*word & ~(Mask() << Shift(x))) | ((value & Mask()) << Shift(x));
    }

    uint32_t sizeX = 0;
    uint32_t sizeY = 0;
    uint32_t sizeXEx = 0;
    uint32_t bufferSize = 0;
    std::vector<uint32_t> valueArray;

protected:
    static constexpr uint32_t Mask() { return N == 32 ? 0xFFFFFFFFu : (1u << N) - 1; }
    static uint32_t Shift(uint32_t x) { return (x % CellsPerWord) * N; }
    const uint32_t* Word(uint32_t x, uint32_t y) const {
        if (x >= sizeX || y >= sizeY)
            return nullptr;
        const uint64_t index = (static_cast<uint64_t>(y) * sizeXEx + x) / CellsPerWord;
        return index < valueArray.size() ? &valueArray[static_cast<size_t>(index)] : nullptr;
    }
    uint32_t* Word(uint32_t x, uint32_t y) {
        return const_cast<uint32_t*>(static_cast<const C2DBitArray*>(this)->Word(x, y));
    }
};

// The fields "SizeX", "SizeY", "SizeXEx", "BufferSize" and "ValueArray" of any grid.
const QN::CFieldInfo* BitArrayFieldTable();

// One bit per cell; the exploration draws filled circles into it.
class C2DArray1Bit : public C2DBitArray<1> {
public:
    static constexpr uint32_t ClassId = 0xEE435293;

    C2DArray1Bit() = default;
    C2DArray1Bit(uint32_t sizeX, uint32_t sizeY) : C2DBitArray<1>(sizeX, sizeY) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable() { return BitArrayFieldTable(); }

    // A read-only view of the cells; it holds until the grid is resized or destroyed.
    CBitGridView View() const { return {valueArray.data(), valueArray.size(), sizeX, sizeY, sizeXEx}; }

    // Sets the cells x .. x + length of row y (length + 1 cells), clipped to the row.
    void SetRun(int32_t x, int32_t y, int32_t length);
    // A filled circle of radius r around (cx, cy); nothing for a negative radius.
    void FillCircle(int32_t cx, int32_t cy, int32_t r);
    // ORs src into dst when both have the same row width and rows; else nothing.
    static void OrInto(C2DArray1Bit& dst, const C2DArray1Bit& src);

private:
    // True when the square of radius r around (cx, cy) lies on the grid and within the buffer.
    bool HoldsSquare(int32_t cx, int32_t cy, int32_t r) const;
};

class C2DArray4Bit : public C2DBitArray<4> {
public:
    static constexpr uint32_t ClassId = 0xB745CEC3;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable() { return BitArrayFieldTable(); }
};

class C2DArray8Bit : public C2DBitArray<8> {
public:
    static constexpr uint32_t ClassId = 0x0F998B0D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable() { return BitArrayFieldTable(); }
};

// The sector update grid: one word per sector; only made and saved.
class CSectorUpdateHandler : public C2DBitArray<32> {
public:
    static constexpr uint32_t ClassId = 0x2622AEC3;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t terrainHiResToSectorDivider = 0;
};

}  // namespace EGL
