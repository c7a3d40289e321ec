/*
 * Implements the minimap's drawing interface on RenderWare's D3D9 immediate 2D calls. Textures
 * come either from a name or as an empty 32-bit raster that WriteTexture fills by row ranges, and
 * they go back through ReleaseTexture. The engine instance is checked before creating, destroying
 * or drawing, so the calls have no effect while it is null. Text takes another path, through the
 * GUI renderer. The object has no fields of its own; one shared instance is handed out by
 * Engine().
 */
#include "gui/game/MiniMapCanvas.h"

#include "gui/engine/CullOff.h"
#include "gui/engine/Renderer.h"
#include "render/core/RwEngine.h"
#include "render/core/RwEngineAccessors.h"
#include "render/core/RwImmediate3D.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9Im2D.h"
#include "render/core/d3d9/RwD3D9RenderState.h"
#include "render/core/d3d9/RwRenderStateValues.h"

#include <cstring>

namespace GGUI {
namespace {

class CEngineCanvas final : public IMiniMapCanvas {
public:
    float GetNearScreenZ() override { return g_rwEngineInstance ? g_rwEngineInstance->device.zBufferNear : 0.0f; }

    RwTexture* ReadTexture(const char* name) override {
        if (!g_rwEngineInstance)
            return nullptr;
        RwTexture* texture = RwTextureRead(name, nullptr);
        // Clamping both axes keeps linear filtering from blending in texels of the opposite edge
        // at the image's border.
        if (texture)
            texture->filterAddressing = RwTextureFilterAddressing(rwFILTERLINEAR, rwTEXTUREADDRESSCLAMP, rwTEXTUREADDRESSCLAMP);
        return texture;
    }

    RwTexture* CreateTexture(int32_t width, int32_t height) override {
        if (!g_rwEngineInstance)
            return nullptr;
        RwRaster* raster =
            RwRasterCreate(width, height, 32, static_cast<int32_t>(rwRASTERTYPETEXTURE | rwRASTERFORMAT8888));
        if (!raster)
            return nullptr;
        RwTexture* texture = RwTextureCreate(raster);
        if (!texture) {
            // No texture owns the raster yet at this point, so it has to be destroyed here or it
            // would leak.
            RwRasterDestroy(raster);
            return nullptr;
        }
        texture->filterAddressing = RwTextureFilterAddressing(rwFILTERLINEAR, rwTEXTUREADDRESSCLAMP, rwTEXTUREADDRESSCLAMP);
        return texture;
    }

    void WriteTexture(RwTexture* texture, const uint32_t* texels, int32_t firstRow, int32_t rows) override {
        RwRaster* raster = texture ? texture->raster : nullptr;
        if (!raster)
            return;
        const int32_t width = raster->width;
        uint8_t* pixels = RwRasterLock(raster, 0, rwRASTERLOCKWRITE);
        if (!pixels)
            return;
        // Source rows are tightly packed while raster rows lie `stride` bytes apart, so each row
        // is copied alone: 64 texels are 256 bytes, whatever the stride. Rows past the raster's
        // height are dropped.
        for (int32_t row = 0; row < rows && firstRow + row < raster->height; ++row)
            std::memcpy(pixels + static_cast<size_t>(firstRow + row) * static_cast<size_t>(raster->stride),
                        texels + static_cast<size_t>(row) * static_cast<size_t>(width),
                        static_cast<size_t>(width) * sizeof(uint32_t));
        RwRasterUnlock(raster);
    }

    void ReleaseTexture(RwTexture* texture) override {
        if (texture && g_rwEngineInstance)
            RwTextureDestroy(texture);
    }

    void DrawTriangles(RwTexture* texture, RwIm2DVertex* vertices, int32_t vertexCount, const uint16_t* indices,
                       int32_t indexCount) override {
        if (!g_rwEngineInstance)
            return;
        RwRenderStateSet(rwRENDERSTATETEXTURERASTER, texture ? texture->raster : nullptr);
        // Has to stay in scope until the draw call below has returned, on both paths.
        EGUIX::CCullOff cull;
        if (indexCount == 0) {
            RwIm2DRenderPrimitive(RwPrimTypeTriStrip, vertices, vertexCount);
            return;
        }
        // The device entry takes non-const indices, hence the cast; a null entry draws nothing.
        if (auto draw = g_rwEngineInstance->device.im2DRenderIndexedPrimitive)
            draw(RwPrimTypeTriList, vertices, vertexCount, const_cast<uint16_t*>(indices), indexCount);
    }

    void DrawLines(RwIm2DVertex* vertices, int32_t vertexCount) override {
        if (!g_rwEngineInstance)
            return;
        // Unbinds the raster of an earlier DrawTriangles, which would otherwise texture the lines.
        RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
        RwIm2DRenderPrimitive(RwPrimTypeLineList, vertices, vertexCount);
    }

    void DrawText(const char* text, float x, float y) override {
        if (EGUIX::CRenderer* renderer = EGUIX::GetRenderer())
            renderer->RenderTextDefaultFont(text, 0, x, y);
    }
};

}  // namespace

IMiniMapCanvas& IMiniMapCanvas::Engine() {
    static CEngineCanvas canvas;
    return canvas;
}

}  // namespace GGUI
