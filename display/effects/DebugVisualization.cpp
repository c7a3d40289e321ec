/*
 * Draws a model as a coloured marker on terrain tiles. The constructor loads the clump and gives
 * its atomics an effect; RenderLandscape then walks the tiles of the visible regions, takes a tint
 * from DebugTileColour, and moves and draws that same clump for each tile that passes. The clump
 * therefore stays at the last marker's position afterwards.
 */
#include "display/effects/DebugVisualization.h"

#include "display/VisibleRegionGrid.h"
#include "logic/interfaces/TerrainViews.h"
#include "platform/devices/d3d9/Types.h"
#include "render/core/RwFrame.h"
#include "render/core/RwImage.h"
#include "render/core/RwMatrix.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Transforms.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"
#include "render/ext/ModelLoading.h"
#include "render/world/objects/RpClump.h"

namespace ED {

namespace {

constexpr int32_t RegionCells = 32;
constexpr float CellSize = 100.0f;
const char* const ModelFolder = "Data\\Graphics\\Models\\";

}  // namespace

// The order of the tests decides mixed flags: 6 gives dark red, 5 gives white because 1 is tested
// before 4, and 8 returns false with the colour left untouched.
bool DebugTileColour(uint8_t flags, RwRGBA& colour) {
    if (flags & 2)
        colour = (flags & 4) ? RwRGBA{155, 0, 0, 255} : RwRGBA{255, 0, 0, 255};
    else if (flags & 1)
        colour = RwRGBA{255, 255, 255, 255};
    else if (flags & 4)
        colour = RwRGBA{0, 255, 0, 255};
    else
        return false;
    return true;
}

CDebugVisualizationObjectModel::CDebugVisualizationObjectModel(const std::string& name) {
    m_clump = QNRw::LoadClump((ModelFolder + name + ".dff").c_str(), 0);
    QNRw::IEngine* engine = QNRw::GetEngine();
    if (m_clump && engine && engine->effects) {
        // The effect callback has to match the pipeline in use, fixed function or vertex shader.
        const bool fixedFunction = engine->effects->UsesFixedFunction();
        RpClumpForAllAtomics(m_clump, fixedFunction ? QNRw::AssignUserEffectFFP : QNRw::AssignUserEffectVS,
                             nullptr);
    }
}

CDebugVisualizationObjectModel::~CDebugVisualizationObjectModel() {
    if (m_clump)
        RpClumpDestroy(m_clump);
}

void CDebugVisualizationObjectModel::Render() {
    if (m_clump)
        RpClumpRender(m_clump);
}

void CDebugVisualizationObjectModel::SetPosition(float x, float y, float z) {
    RwFrame* frame = m_clump ? RpClumpGetFrame(m_clump) : nullptr;
    if (!frame)
        return;
    // Only the translation is written, so the frame's rotation and scale survive.
    frame->modelling.pos = RwV3d{x, y, z};
    // The matrix must be updated after a direct write to its fields, and the frame marked dirty so
    // that its world matrix is rebuilt before the next render.
    RwMatrixUpdate(&frame->modelling);
    RwFrameMarkDirty(frame);
}

uint32_t CDebugVisualizationObjectModel::RenderLandscape(const CVisibleRegionGrid& regions,
                                                         const EGL::SBlockingView& blocking,
                                                         const EGL::STerrainHeightsView& heights) {
    // Leaves before any render state is changed.
    if (!m_clump)
        return 0;
    uint32_t drawn = 0;
    RwD3D9SetRenderStateCached(D3D9::D3DRS_ZENABLE, 0);
    for (const CVisibleRegionGrid::SEntry& region : regions.GetEntries()) {
        for (int32_t j = 0; j < RegionCells; ++j) {
            for (int32_t i = 0; i < RegionCells; ++i) {
                // Region 2 with i = 5 gives tile x = 69, which SetPosition receives as 6900 world
                // units.
                const int32_t x = region.regionX * RegionCells + i;
                const int32_t y = region.regionY * RegionCells + j;
                RwRGBA colour;
                // Node (x + 1, y + 1) lies inside the grid's border for every cell of it.
                if (!DebugTileColour(blocking.Get(x, y), colour) || !heights.IsOnHiRes(x, y))
                    continue;
                SetPosition(static_cast<float>(x) * CellSize, static_cast<float>(y) * CellSize,
                            static_cast<float>(heights.GetHeight(x + 1, y + 1)));
                RwD3D9SetColorFactor(0, &colour);
                Render();
                ++drawn;
            }
        }
    }
    RwD3D9SetColorFactor(0, nullptr);
    // Turns depth testing on whatever it was before the call.
    RwD3D9SetRenderStateCached(D3D9::D3DRS_ZENABLE, 1);
    return drawn;
}

}  // namespace ED
