#pragma once

#include "gui/game/MiniMapQuadBatch.h"

#include <cstdint>
#include <vector>

struct RwIm2DVertex;
struct RwTexture;

namespace GGUI {

class CManager;
class IMiniMapCanvas;
class IMiniMapWorld;

// What every layer draws with in one frame.
struct SMiniMapFrame {
    IMiniMapCanvas& canvas;
    IMiniMapWorld& world;
    EGUIX::CRectangle rectangle;  // pixels
    bool debugMode = false;
    float now = 0.0f;
};

// The two 128 x 128 terrain images: a coloured map of terrain types with
// water, and a grey relief with blue water; both shaded from the heights
// and transparent outside the map's circle. Built on the first draw and
// after Rebuild.
class CMiniMapTerrainLayer {
public:
    static constexpr int32_t Size = 128;

    explicit CMiniMapTerrainLayer(IMiniMapCanvas& canvas) : m_canvas(canvas) {}
    ~CMiniMapTerrainLayer();
    CMiniMapTerrainLayer(const CMiniMapTerrainLayer&) = delete;
    CMiniMapTerrainLayer& operator=(const CMiniMapTerrainLayer&) = delete;

    void Rebuild() { m_built = false; }
    // Image 0 or 1 as one quad over the rectangle, white with the alpha.
    void Draw(const SMiniMapFrame& frame, int32_t image, uint8_t alpha);
    // The ARGB texels of both images, row by row.
    static void BuildImages(IMiniMapWorld& world, std::vector<uint32_t>& first, std::vector<uint32_t>& second);

private:
    IMiniMapCanvas& m_canvas;
    CMiniMapQuadBatch m_batch;
    RwTexture* m_images[2] = {nullptr, nullptr};
    bool m_built = false;
};

// The entities as small squares: heroes, buildings and units of the
// region lists in their owner's colour, the selection in white; with the
// mode flag (minimap mode 2) only the access category 16 and the
// controlled player's village centres and headquarters. Region entities on
// nodes the controlled player does not see now are left out unless the
// show-all flag or the debug mode is on.
class CMiniMapEntityLayer {
public:
    // Quads per draw call.
    static constexpr int32_t GroupSize = 99;

    explicit CMiniMapEntityLayer(IMiniMapCanvas& canvas) : m_canvas(canvas) {}
    ~CMiniMapEntityLayer();
    CMiniMapEntityLayer(const CMiniMapEntityLayer&) = delete;
    CMiniMapEntityLayer& operator=(const CMiniMapEntityLayer&) = delete;

    void SetModeFlag(bool on) { m_modeFlag = on; }
    bool GetModeFlag() const { return m_modeFlag; }
    void SetShowAll(bool on) { m_showAll = on; }
    bool GetShowAll() const { return m_showAll; }
    // `manager` gives the controlled player and the selection (none: player 1, nothing selected).
    void Draw(const SMiniMapFrame& frame, CManager* manager);

private:
    void Begin(RwTexture* texture);
    void Add(const SMiniMapFrame& frame, uint32_t id, float size, uint32_t color);
    void Flush();
    void DrawRegions(const SMiniMapFrame& frame, int32_t category);

    IMiniMapCanvas& m_canvas;
    CMiniMapQuadBatch m_batch;
    RwTexture* m_sphere = nullptr;
    RwTexture* m_quad = nullptr;
    bool m_texturesRead = false;
    bool m_modeFlag = false;
    bool m_showAll = false;
    RwTexture* m_texture = nullptr;
    int32_t m_quads = 0;
    std::vector<uint32_t> m_ids;
};

// The darkness of land the controlled player does not see: a 64 x 64 image
// refreshed one row per 0.05 s (the whole of it every 3.2 s), or at once by
// RefreshAll.
class CMiniMapFogLayer {
public:
    static constexpr int32_t Size = 64;
    static constexpr float RowInterval = 0.05f;

    explicit CMiniMapFogLayer(IMiniMapCanvas& canvas);
    ~CMiniMapFogLayer();
    CMiniMapFogLayer(const CMiniMapFogLayer&) = delete;
    CMiniMapFogLayer& operator=(const CMiniMapFogLayer&) = delete;

    void Draw(const SMiniMapFrame& frame);
    void RefreshAll(IMiniMapWorld& world);
    int32_t GetNextRow() const { return m_nextRow; }
    const std::vector<uint32_t>& GetTexels() const { return m_texels; }

private:
    void RefreshRow(IMiniMapWorld& world, int32_t row);
    RwTexture* Texture();

    IMiniMapCanvas& m_canvas;
    CMiniMapQuadBatch m_batch;
    std::vector<uint32_t> m_texels;
    RwTexture* m_texture = nullptr;
    int32_t m_nextRow = 0;
    float m_lastRefresh = 0.0f;
    bool m_drawn = false;
};

// The part of the map the camera shows: a grey four-cornered area under
// the entities and the fog, its white outline over them.
class CMiniMapCameraLayer {
public:
    explicit CMiniMapCameraLayer(IMiniMapCanvas& canvas) : m_canvas(canvas) {}

    // The area's corners (normalised, in the quad's corner order) for a camera on a W x H grid.
    static void ComputeCorners(const struct SMiniMapCamera& camera, int32_t gridWidth, int32_t gridHeight,
                               float corners[4][2]);
    // Draws the area and keeps its pixel corners; nothing without a camera.
    void Begin(const SMiniMapFrame& frame);
    // The outline through the kept corners.
    void End();

private:
    IMiniMapCanvas& m_canvas;
    CMiniMapQuadBatch m_batch;
    bool m_begun = false;
    float m_corners[4][2] = {};
    float m_z = 0.0f;
};

}  // namespace GGUI
