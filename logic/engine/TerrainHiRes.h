#pragma once

#include "core/Object.h"
#include "logic/interfaces/TerrainChangeRecord.h"
#include "logic/interfaces/TerrainViews.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace QN {
class IFormatter;
struct CFieldInfo;
}

namespace EGL {

// Largest node count on an axis of any terrain grid: the change records'
// areas end at node 831.
inline constexpr uint32_t TerrainMaxNodes = 831;
// The id every terrain display class answers through CastToIdentifier.
inline constexpr uint32_t TerrainDisplayInterfaceId = 0xEEA5AC47;

// The node heights of a map: SizeX x SizeY nodes 100 world units apart, with
// one border node on every side, so node (x, y) for -1 <= x <= SizeX and
// -1 <= y <= SizeY is valid. Accessors do not test bounds. Every height
// change is marked in the change record for the display.
class CGLETerrainHiResDisplay : public QN::IObject {
public:
    static constexpr uint16_t NewHeight = 2000;

    // An empty grid (no nodes); a loaded one gets its sizes from the data.
    CGLETerrainHiResDisplay() = default;
    // sizeX x sizeY nodes of height 2000; sizes are taken as given (callers check TerrainMaxNodes).
    CGLETerrainHiResDisplay(uint32_t sizeX, uint32_t sizeY);

    void* CastToIdentifier(uint32_t interfaceId) override;

    uint16_t GetHeight(int32_t x, int32_t y) const { return m_node[Index(x, y)]; }
    // Stores the height and marks the change record.
    void SetHeight(int32_t x, int32_t y, uint16_t height);
    bool IsOnHiRes(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && static_cast<uint32_t>(x) < m_sizeX && static_cast<uint32_t>(y) < m_sizeY;
    }
    uint32_t GetSizeX() const { return m_sizeX; }
    uint32_t GetSizeY() const { return m_sizeY; }
    uint32_t GetTotalSizeX() const { return m_totalSizeX; }
    uint32_t GetTotalSizeY() const { return m_totalSizeY; }
    // The heights with their border, row by row.
    const std::vector<uint16_t>& GetNodes() const { return m_node; }
    // The display's view of the heights (empty without nodes).
    STerrainHeightsView GetView() const {
        return {m_node.empty() ? nullptr : m_node.data(), m_sizeX, m_sizeY, m_totalSizeX};
    }
    CChangeRecord& GetChanges() { return m_changes; }
    void ClearChanges() { m_changes.Clear(); }
    // No node is lower. Kept by every write here; raising the lowest node
    // leaves it lower than need be. Nodes read through the field table need
    // FindLowestHeight; until then it is 0.
    uint16_t GetLowestHeight() const { return m_lowestHeight; }
    void FindLowestHeight();

    // True when the sizes are 1 ... TerrainMaxNodes, the totals are the sizes
    // plus 2 and the node count matches; grids read through the field table
    // are checked with it before use.
    bool IsConsistent() const;

    // Writes the block "CGLETerrainHiResDisplay".
    void Save(QN::IFormatter& formatter) const;
    // Reads the block; throws QN::CMessageException for damaged or
    // inconsistent data, leaving this grid empty.
    void Load(QN::IFormatter& formatter);

    // "SizeX", "SizeY", "TotalSizeX", "TotalSizeY", "Node" (text "%05u").
    static const QN::CFieldInfo* GetFieldTable();

protected:
    size_t Index(int32_t x, int32_t y) const {
        return static_cast<size_t>(y + 1) * m_totalSizeX + static_cast<size_t>(x + 1);
    }

    std::vector<uint16_t> m_node;
    uint32_t m_sizeX = 0;
    uint32_t m_sizeY = 0;
    uint32_t m_totalSizeX = 0;
    uint32_t m_totalSizeY = 0;
    CChangeRecord m_changes;
    uint16_t m_lowestHeight = 0;
};

// The engine logic's high-resolution terrain, made through the class factory.
class CGLETerrainHiRes final : public CGLETerrainHiResDisplay {
public:
    static constexpr uint32_t ClassId = 0x7559FB37;

    using CGLETerrainHiResDisplay::CGLETerrainHiResDisplay;
    uint32_t GetClassIdentifier() const override { return ClassId; }
};

// A copy of `old` grown so that SizeX - 1 and SizeY - 1 are multiples of 16,
// new nodes 2000; null when both already are (or the grid would pass
// TerrainMaxNodes).
std::unique_ptr<CGLETerrainHiRes> EnlargeHiRes(const CGLETerrainHiResDisplay& old);

}  // namespace EGL
