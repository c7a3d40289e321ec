#pragma once

#include <cstdint>

struct RwCamera;

namespace QNRw {

// Short strings drawn as thin lines over the 3D view, with no texture or
// font file: each character is a fixed list of segments in a 128 x 128 box.
class IVectorFont {
public:
    virtual ~IVectorFont() = default;
    virtual void Release() = 0;
    // position: the screen x and y of the first cell's top-left corner (two
    // floats); text: 8-bit characters ended by 0. Null or empty draws nothing.
    virtual void DrawText(const float* position, const char* text) = 0;
};

// Draws through the engine's immediate 2D mode, one line list of at most
// 256 vertices per batch, never splitting a glyph. The pen advances one cell
// per character, also for characters without a glyph (codes above 127 among
// them); upper- and lower-case letters share their glyph. A glyph's 128 units
// span 128/192 of the cell each way.
class CVectorFont final : public IVectorFont {
public:
    // cellWidth and cellHeight in pixels; colour red, green, blue, alpha.
    CVectorFont(float cellWidth, float cellHeight, const uint8_t (&colour)[4], float recipZ);

    void Release() override;
    void DrawText(const float* position, const char* text) override;

private:
    float m_cellWidth;
    float m_cellHeight;
    uint8_t m_colour[4];
    float m_recipZ;  // 1 / the camera's near-clip distance
};

// Null for a null camera. cellSize: two floats (width, height), null for
// 10 x 10; colour: four bytes red, green, blue, alpha, null for opaque white.
IVectorFont* CreateVectorFont(const RwCamera* camera, const float* cellSize, const uint8_t* colour);

}  // namespace QNRw
