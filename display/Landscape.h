#pragma once

#include <cstdint>
#include <span>

struct RwCamera;
struct RwV2d;
struct RwV3d;

namespace EGL {
class ITerrainDisplay;
}

namespace ED {

// The display's height service over the engine logic's terrain. Positions
// are world units (x across, y down the map; one grid cell is 100 units);
// positions outside the world are clamped to its edge, never rejected.
// Nothing here throws or changes the logic.
class ILandscape {
public:
    // PickSurface flags.
    static constexpr uint32_t PickClampToWorld = 0x1;
    static constexpr uint32_t PickSurface2 = 0x2;  // the higher of ground and water
    static constexpr uint32_t PickWater = 0x4;
    static constexpr uint32_t PickSurface8 = 0x8;  // the higher of ground and water

    virtual ~ILandscape() = default;
    virtual void Release() = 0;
    // The ground: each cell is two triangles split along the diagonal from
    // its node (cx + 1, cy) to its node (cx, cy + 1).
    virtual float GetTerrainHeight(float x, float y) const = 0;
    // The water level of the low-resolution node holding the position; on a
    // cell with blocking bit 2 the second layer's height instead.
    virtual float GetWaterHeight(float x, float y) const = 0;
    // The higher of the ground and the water.
    virtual float GetSurfaceHeight(float x, float y) const = 0;
    // Walks the camera's ray through `pixel` (raster pixels) in steps of one
    // cell and writes where it first passes from above the surface to below
    // it; true for such a crossing inside the world. Otherwise false with
    // the last point sampled (0, 0, 0 without a camera or ray). The flags
    // choose the height sampled (2 over 4 over 8) and clamp the point to the
    // world (1).
    virtual bool PickSurface(const RwCamera* camera, const RwV2d& pixel, RwV3d& position, uint32_t flags) const = 0;
    // No caller gives it a meaning: always 0.
    virtual float Reserved(float a, float b) const = 0;
};

// The landscape over the logic's high- and low-resolution terrain grids and
// its blocking grid, read through the terrain view (not owned; it outlives
// this). Without a blocking grid no cell takes the second layer. The second layer holds
// one signed height per low-resolution node in the grid's bordered layout;
// while the logic keeps none (an empty span) a cell with blocking bit 2
// answers its water level.
class CLandscape final : public ILandscape {
public:
    explicit CLandscape(const EGL::ITerrainDisplay& terrain, std::span<const int32_t> secondLayer = {});

    void Release() override { delete this; }
    float GetTerrainHeight(float x, float y) const override;
    float GetWaterHeight(float x, float y) const override;
    float GetSurfaceHeight(float x, float y) const override;
    bool PickSurface(const RwCamera* camera, const RwV2d& pixel, RwV3d& position, uint32_t flags) const override;
    float Reserved(float, float) const override { return 0.0f; }

    int32_t GetCellsAcross() const { return m_cellsAcross; }
    int32_t GetCellsDown() const { return m_cellsDown; }
    // Whole regions of 32 x 32 cells.
    int32_t GetRegionsAcross() const { return m_cellsAcross / 32; }
    int32_t GetRegionsDown() const { return m_cellsDown / 32; }
    float GetWorldWidth() const { return m_worldWidth; }
    float GetWorldDepth() const { return m_worldDepth; }

private:
    void Clamp(float& x, float& y) const;
    float Sample(float x, float y, uint32_t flags) const;

    const EGL::ITerrainDisplay& m_terrain;
    std::span<const int32_t> m_secondLayer;
    int32_t m_cellsAcross;
    int32_t m_cellsDown;
    float m_worldWidth;
    float m_worldDepth;
};

}  // namespace ED
