#pragma once

#include "gui/engine/Rectangle.h"

#include <cstdint>

struct RwIm2DVertex;
struct RwTexture;

namespace GGUI {

class IMiniMapCanvas;

// How the minimap turns what it draws, one record for the process: while
// enabled every vertex (x, y) in normalised map units turns by `angle`
// about (centreX, centreY) and is then mirrored about the centre's height.
struct SMiniMapRotation {
    bool enabled = false;
    float centreX = 0.5f;
    float centreY = 0.5f;
    float angle = 0.0f;
    float cosine = 1.0f;
    float sine = 0.0f;
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;

    // Enables the record with an angle in radians about a centre.
    void Enable(float angleRadians, float x, float y);
    // Turns and mirrors a point as the record says (nothing while disabled).
    void Apply(float& x, float& y) const;
};

SMiniMapRotation& GetMiniMapRotation();

// Screen-space quads of the minimap: positions are normalised to the batch's
// rectangle (pixels) and go to pixels only when drawn. All batches share one
// vertex array of MaxQuads quads and one index list (0, 1, 2, 1, 3, 2 per
// quad), so a batch is filled and drawn before the next one is filled.
class CMiniMapQuadBatch {
public:
    static constexpr int32_t MaxQuads = 100;

    CMiniMapQuadBatch();

    const EGUIX::CRectangle& GetRectangle() const { return m_rectangle; }
    void SetRectangle(const EGUIX::CRectangle& rectangle) { m_rectangle = rectangle; }
    // Quads drawn by the next Draw (clamped to 1..MaxQuads).
    void SetQuadCount(int32_t quads);
    int32_t GetQuadCount() const { return m_vertexCount / 4; }

    // Makes `rectangle` the batch's and quad n the whole of it: corners and
    // texture coordinates (0, 0), (0, 1), (1, 0), (1, 1), near screen depth.
    void ResetQuad(int32_t quad, const EGUIX::CRectangle& rectangle);
    // The colour (ARGB) of the quad's four vertices.
    void SetQuadColor(int32_t quad, uint32_t color);
    // A corner (0-3, in the order above) in normalised units.
    void SetQuadCorner(int32_t quad, int32_t corner, float x, float y);
    // An axis-aligned square about (x, y) with the edge `size`, turned by
    // `rotation` radians about its centre, texture coordinates as ResetQuad.
    void SetQuadSquare(int32_t quad, float x, float y, float size, float rotation);

    // Turns (rotation record), scales to pixels and draws the quads with the
    // texture (null: untextured). Answers the pixel vertices drawn.
    const RwIm2DVertex* Draw(IMiniMapCanvas& canvas, RwTexture* texture);

private:
    EGUIX::CRectangle m_rectangle{10.0f, 10.0f, 200.0f, 200.0f};
    int32_t m_vertexCount = 4;
};

}  // namespace GGUI
