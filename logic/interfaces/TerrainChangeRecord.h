#pragma once

#include <array>
#include <cstdint>

namespace EGL {

// Which 32 x 32-cell areas of a terrain grid changed since the display last
// took them: one any-change byte, then one flag per area of a 28 x 28 layout
// that starts two areas below cell 0. Cells from -64 to 831 fit; marks
// outside are dropped (terrains are limited to 831 nodes on an axis).
class CChangeRecord {
public:
    static constexpr int AreasPerRow = 28;
    static constexpr int ByteCount = 1 + AreasPerRow * AreasPerRow;

    // Marks the cell's area, and the neighbouring areas whose border it lies on.
    void Mark(int32_t x, int32_t y);
    // Zeroes all flags.
    void Clear() { m_bytes.fill(0); }
    bool HasChanges() const { return m_bytes[0] != 0; }
    // The flag of area (bx, by); false outside the layout.
    bool IsAreaChanged(int32_t bx, int32_t by) const;
    // The any-change byte followed by the area flags.
    const std::array<uint8_t, ByteCount>& GetBytes() const { return m_bytes; }

private:
    void MarkArea(int32_t bx, int32_t by);

    std::array<uint8_t, ByteCount> m_bytes{};
};

}  // namespace EGL
