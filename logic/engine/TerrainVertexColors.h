#pragma once

#include "logic/interfaces/TerrainChangeRecord.h"
#include "logic/interfaces/TerrainViews.h"

#include <cstdint>
#include <vector>

namespace QN {
class IStream;
class IFormatter;
}

namespace EGL {

// A colour per terrain node for the display. Files: "MapVertexColors.bin" in
// a map or save folder, in the block format. Loading never throws: a missing
// file leaves the colours, a damaged one is logged and leaves them too.
class ITerrainVertexColors {
public:
    virtual ~ITerrainVertexColors() = default;
    // Deletes the object.
    virtual void Release() = 0;
    // Writes a block-format chunk holding the colour block.
    virtual void SaveToStream(QN::IStream& stream) const = 0;
    // Writes folder\MapVertexColors.bin; a failed write throws QN::CFileException.
    virtual void SaveToFolder(const char* folder) const = 0;
    // Reads a chunk written by SaveToStream; false (logged) when it is damaged.
    virtual bool LoadFromStream(QN::IStream& stream) = 0;
    // Reads folder\MapVertexColors.bin when it exists; false when it was damaged.
    virtual bool LoadFromFolder(const char* folder) = 0;
};

// The colours of a square grid of the high-resolution SizeX + 2 nodes per
// side, node (x, y) for x, y from -1 to SizeX - 2 (and SizeY - 2). A colour
// word holds three colour bytes and their rounded mean in byte 3; every byte
// starts at 128.
class CTerrainVertexColors final : public ITerrainVertexColors {
public:
    static constexpr uint32_t Neutral = SVertexColorsView::Neutral;
    static constexpr const char* FileName = "MapVertexColors.bin";

    // For a high-resolution terrain of hiResSizeX nodes across.
    explicit CTerrainVertexColors(uint32_t hiResSizeX);

    void Release() override { delete this; }
    void SaveToStream(QN::IStream& stream) const override;
    void SaveToFolder(const char* folder) const override;
    bool LoadFromStream(QN::IStream& stream) override;
    bool LoadFromFolder(const char* folder) override;

    // Neutral grey outside the grid.
    uint32_t GetColor(int32_t x, int32_t y) const;
    // Stores bytes 0-2 with their rounded mean in byte 3 and marks the
    // change record; ignored outside the grid.
    void SetColor(int32_t x, int32_t y, uint32_t color);
    uint32_t GetSizeX() const { return m_sizeX; }
    uint32_t GetSizeY() const { return m_sizeY; }
    // The display's view of the colours.
    SVertexColorsView GetView() const { return {m_colors.empty() ? nullptr : m_colors.data(), m_sizeX, m_sizeY}; }
    CChangeRecord& GetChanges() { return m_changes; }

    // The block "TerrainVertexColors".
    void Save(QN::IFormatter& formatter) const;
    // Throws QN::CMessageException for a damaged block.
    void Load(QN::IFormatter& formatter);

private:
    bool IsInside(int32_t x, int32_t y) const {
        return static_cast<uint32_t>(x + 1) < m_sizeX && static_cast<uint32_t>(y + 1) < m_sizeY;
    }

    uint32_t m_sizeX;
    uint32_t m_sizeY;
    std::vector<uint32_t> m_colors;
    CChangeRecord m_changes;
};

}  // namespace EGL
