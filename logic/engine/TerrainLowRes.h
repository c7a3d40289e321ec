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

// Told when a low-resolution cell's terrain type changes (the landscape
// updates the blocking around it).
class ITerrainTypeListener {
public:
    virtual ~ITerrainTypeListener() = default;
    virtual void OnTerrainTypeChanged(int32_t cx, int32_t cy, uint8_t oldType, uint8_t newType) = 0;
};

// One record per 4 x 4 cells of the map: terrain type, water type and water
// level, bordered like the high-resolution grid (cell (cx, cy) for
// -1 <= cx <= SizeX). Cell word: bits 0-7 terrain type, 8-13 water type,
// 14-29 water level; bits 30-31 are kept by every writer. Accessors do not
// test bounds. Changes are marked in three records (terrain types, water
// levels, water types) at the cell's first high-resolution cell (4cx, 4cy).
class CGLETerrainLowResDisplay : public QN::IObject {
public:
    static constexpr uint32_t NewCell = 0x01770101;

    CGLETerrainLowResDisplay() = default;
    // sizeX x sizeY cells of terrain type 1, water type 1, water level 1500.
    CGLETerrainLowResDisplay(uint32_t sizeX, uint32_t sizeY);

    void* CastToIdentifier(uint32_t interfaceId) override;

    uint32_t GetCell(int32_t cx, int32_t cy) const { return m_node[Index(cx, cy)]; }
    uint8_t GetTerrainType(int32_t cx, int32_t cy) const { return STerrainLowResView::TerrainTypeOf(GetCell(cx, cy)); }
    uint8_t GetWaterType(int32_t cx, int32_t cy) const { return STerrainLowResView::WaterTypeOf(GetCell(cx, cy)); }
    uint16_t GetWaterLevel(int32_t cx, int32_t cy) const { return STerrainLowResView::WaterLevelOf(GetCell(cx, cy)); }
    // Nothing when unchanged; otherwise stores, marks and tells the listener.
    void SetTerrainType(int32_t cx, int32_t cy, uint8_t type);
    // Bits 8-13; marks the water-type record.
    void SetWaterType(int32_t cx, int32_t cy, uint8_t type);
    // Bits 14-29; marks the water-level record.
    void SetWaterLevel(int32_t cx, int32_t cy, uint16_t level);
    bool IsOnLowRes(int32_t cx, int32_t cy) const {
        return cx >= 0 && cy >= 0 && static_cast<uint32_t>(cx) < m_sizeX && static_cast<uint32_t>(cy) < m_sizeY;
    }
    uint32_t GetSizeX() const { return m_sizeX; }
    uint32_t GetSizeY() const { return m_sizeY; }
    uint32_t GetTotalSizeX() const { return m_totalSizeX; }
    uint32_t GetTotalSizeY() const { return m_totalSizeY; }
    const std::vector<uint32_t>& GetNodes() const { return m_node; }
    // The display's view of the cells (empty without cells).
    STerrainLowResView GetView() const {
        return {m_node.empty() ? nullptr : m_node.data(), m_sizeX, m_sizeY, m_totalSizeX};
    }
    // The display's copy: each cell's terrain type, rebuilt with the grid.
    const std::vector<uint32_t>& GetDisplayTypes() const { return m_displayTypes; }
    CChangeRecord& GetTerrainTypeChanges() { return m_terrainTypeChanges; }
    CChangeRecord& GetWaterLevelChanges() { return m_waterLevelChanges; }
    CChangeRecord& GetWaterTypeChanges() { return m_waterTypeChanges; }
    // No water level is higher. Kept by every write here; lowering the
    // highest level leaves it higher than need be. Cells read through the
    // field table need FindHighestWaterLevel; until then it is the highest
    // level there can be.
    uint16_t GetHighestWaterLevel() const { return m_highestWaterLevel; }
    void FindHighestWaterLevel();
    void ClearChanges();
    // Not owned; null for none.
    void SetTypeListener(ITerrainTypeListener* listener) { m_listener = listener; }

    // See CGLETerrainHiResDisplay::IsConsistent.
    bool IsConsistent() const;
    // Rebuilds the display's copy (after the grid was read through the field table).
    void RebuildDisplayTypes();

    // Writes the block "CGLETerrainLowResDisplay".
    void Save(QN::IFormatter& formatter) const;
    // Reads the block; throws QN::CMessageException for damaged or
    // inconsistent data, leaving this grid empty.
    void Load(QN::IFormatter& formatter);

    // "SizeX", "SizeY", "TotalSizeX", "TotalSizeY", "Node" (text "%03u%03u%05u").
    static const QN::CFieldInfo* GetFieldTable();

protected:
    size_t Index(int32_t cx, int32_t cy) const {
        return static_cast<size_t>(cy + 1) * m_totalSizeX + static_cast<size_t>(cx + 1);
    }

    std::vector<uint32_t> m_node;
    std::vector<uint32_t> m_displayTypes;
    uint32_t m_sizeX = 0;
    uint32_t m_sizeY = 0;
    uint32_t m_totalSizeX = 0;
    uint32_t m_totalSizeY = 0;
    CChangeRecord m_terrainTypeChanges;
    CChangeRecord m_waterLevelChanges;
    CChangeRecord m_waterTypeChanges;
    ITerrainTypeListener* m_listener = nullptr;
    uint16_t m_highestWaterLevel = 0xFFFF;
};

// The engine logic's low-resolution terrain, made through the class factory.
class CGLETerrainLowRes final : public CGLETerrainLowResDisplay {
public:
    static constexpr uint32_t ClassId = 0x0E9F4A08;

    using CGLETerrainLowResDisplay::CGLETerrainLowResDisplay;
    uint32_t GetClassIdentifier() const override { return ClassId; }
};

// A copy of `old` grown so that SizeX - 1 and SizeY - 1 are multiples of 4,
// keeping type, water type and level of existing cells; null when both
// already are (or the grid would pass TerrainMaxNodes).
std::unique_ptr<CGLETerrainLowRes> EnlargeLowRes(const CGLETerrainLowResDisplay& old);

// The text form of a cell word ("%03u%03u%05u") and its reading, which keeps
// bits 30-31 of `stored`.
int LowResCellToText(char* buffer, int size, uint32_t cell);
uint32_t LowResCellFromText(const char* text, uint32_t stored);

}  // namespace EGL
