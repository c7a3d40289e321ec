#pragma once

#include "gui/engine/Color.h"

#include <cstddef>
#include <cstdint>
#include <memory>

struct RwCamera;
struct RwTexture;
struct Rt2DBrush;
struct Rt2DFont;

namespace EGUIX {

class CMaterial;
struct CRectangle;

// The GUI renderer: draws the GUI in 2D over the 3D scene through the
// rendering engine's immediate 2D drawing and its 2D toolkit (opened on the
// camera at creation, closed at destruction). Positions and sizes are in the
// design space of 1024 x 768 units and scaled to the camera's raster; with
// `scaled` clear they are taken as pixels. Every drawing operation but
// RenderTexture answers false and draws nothing outside BeginFrame and
// EndFrame; otherwise they answer true when they drew or had nothing to
// draw. Each quad or line is one draw call. One per process: the one made
// first becomes the instance and stays it until destroyed. Never throws.
class CRenderer {
public:
    // Characters of the buffer UTF-8 text is converted into for wide fonts.
    static constexpr size_t WideTextSize = 5000;

    // Opens the 2D toolkit on the camera (none for null) and makes the text brush.
    explicit CRenderer(RwCamera* camera);
    CRenderer(const CRenderer&) = delete;
    CRenderer& operator=(const CRenderer&) = delete;
    virtual ~CRenderer();

    // The renderer, null while none exists.
    static CRenderer* GetInstance();

    // GUI units to pixels and back.
    float ScaleX(float x) const;
    float ScaleY(float y) const;
    float UnscaleX(float x) const;
    float UnscaleY(float y) const;
    // Converts a position in screen pixels into GUI units.
    virtual void ScreenToGui(float& x, float& y) const;

    // Sets the states for 2D drawing and reads the screen size again; false
    // without a camera.
    virtual bool BeginFrame();
    // Depth test and depth writing back on, alpha blending off.
    virtual void EndFrame();

    // One quad of the material's texture part and colour (untextured when the
    // texture cannot be had); nothing for alpha 0.
    bool RenderMaterial(const CMaterial& material, bool scaled, const CRectangle& rectangle);
    // The same quad with a texture given directly; neither the frame nor the
    // alpha is checked.
    bool RenderTexture(RwTexture* texture, const CRectangle& textureCoordinates, const CColor& color, bool scaled,
                       const CRectangle& rectangle);
    // An untextured line; nothing for alpha 0.
    bool RenderLine(const CColor& color, bool scaled, float x1, float y1, float x2, float y2);
    // Top, right, bottom and left side; stops at the first that fails.
    bool RenderRectangleOutline(const CColor& color, bool scaled, const CRectangle& rectangle);

    // Draws UTF-8 text with markup in the font from (x, y), wrapping at
    // `rightEdge` unless it is 0; `color` null draws opaque white, the table
    // serves "@customcolor" codes (null: none), lines advance by the font
    // height times `lineFactor` (0: once the height); `heightScale` draws the
    // font that much smaller or larger. False outside a frame and when the
    // font cannot be had; true for a null or empty text.
    bool RenderText(const char* text, uint32_t fontId, bool scaled, float x, float y, float rightEdge,
                    const CColor* color, const CCustomColorTable* customColors, float lineFactor,
                    float heightScale = 1.0f);
    // The same within a rectangle: from its corner, wrapping at its right side.
    bool RenderText(const char* text, uint32_t fontId, bool scaled, const CRectangle& rectangle,
                    const CColor* color, float lineFactor);
    // The width of a line of UTF-8 text in the font, in GUI units (markup
    // measured as text); 0 without the font or a camera.
    float TextWidth(const char* text, uint32_t fontId) const;
    // White text in "data\menu\fonts\verdana10.met" without wrapping; `flags`
    // is the scaled flag. Draws only within a frame.
    virtual void RenderTextDefaultFont(const char* text, uint32_t flags, float x, float y);

    float GetScreenWidth() const { return m_screenWidth; }
    float GetScreenHeight() const { return m_screenHeight; }
    // 1 point sampling, 2 linear.
    uint32_t GetTextureFilter() const { return m_textureFilter; }
    bool IsInFrame() const { return m_inFrame; }
    // Whether the 2D toolkit was opened on a camera (fonts can be read).
    bool IsToolkitOpen() const { return m_toolkitOpen; }

protected:
    // A renderer without camera or toolkit (test doubles).
    CRenderer();

private:
    void ReadScreenSize();
    bool DrawQuad(RwTexture* texture, const CRectangle& textureCoordinates, uint32_t color, bool scaled,
                  const CRectangle& rectangle);

    RwCamera* m_camera = nullptr;
    bool m_toolkitOpen = false;
    bool m_inFrame = false;
    // Stage 0's texture addressing (u, v) when the frame began, given back at its end.
    uint32_t m_addressing[2] = {};
    float m_layerDepth = 0.0f;
    float m_screenWidth = 1024.0f;
    float m_screenHeight = 768.0f;
    bool m_scaling = true;
    uint32_t m_textureFilter = 1;
    Rt2DBrush* m_brush = nullptr;
    uint32_t m_defaultFont = 0;
    std::unique_ptr<uint16_t[]> m_wideText;
};

// The GUI renderer, null while none exists.
CRenderer* GetRenderer();

}  // namespace EGUIX
