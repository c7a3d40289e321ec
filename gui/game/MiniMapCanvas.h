#pragma once

#include <cstdint>

struct RwIm2DVertex;
struct RwTexture;

namespace GGUI {

// Where the minimap draws: the rendering engine's immediate 2D drawing and
// textures (Engine()), or a test's recorder. Vertices are pre-transformed
// screen pixels. Textures it hands out are released through it. Drawing
// without a running engine does nothing. Never throws.
class IMiniMapCanvas {
public:
    virtual ~IMiniMapCanvas() = default;
    // The engine's near screen depth for the vertices' z.
    virtual float GetNearScreenZ() = 0;
    // A texture read by name; null when it cannot be read.
    virtual RwTexture* ReadTexture(const char* name) = 0;
    // An empty ARGB texture of the size; null when it cannot be made.
    virtual RwTexture* CreateTexture(int32_t width, int32_t height) = 0;
    // Fills rows [firstRow, firstRow + rows) of a texture from CreateTexture
    // with ARGB texels (`texels` points at the first of those rows).
    virtual void WriteTexture(RwTexture* texture, const uint32_t* texels, int32_t firstRow, int32_t rows) = 0;
    virtual void ReleaseTexture(RwTexture* texture) = 0;
    // Four vertices as one strip when `indexCount` is 0, else an indexed
    // triangle list; the cull mode is off while drawing. Null draws untextured.
    virtual void DrawTriangles(RwTexture* texture, RwIm2DVertex* vertices, int32_t vertexCount,
                               const uint16_t* indices, int32_t indexCount) = 0;
    // An untextured line list.
    virtual void DrawLines(RwIm2DVertex* vertices, int32_t vertexCount) = 0;
    // White text in the GUI's default font at a pixel position.
    virtual void DrawText(const char* text, float x, float y) = 0;

    // The canvas over the rendering engine.
    static IMiniMapCanvas& Engine();
};

}  // namespace GGUI
