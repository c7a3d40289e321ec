/*
 * Draws GUI quads and lines through the engine's immediate 2D calls, between BeginFrame, which
 * switches depth testing off and blending on, and EndFrame, which switches them back. Materials
 * and plain textures both end in DrawQuad, which scales the rectangle, sets the sampler states and
 * submits four vertices; lines take a similar path with two. The screen size is read at creation
 * and again at each frame start, and the scale functions and the choice of texture filter depend
 * on it. The first renderer made is the one GetInstance and GetRenderer answer.
 */
#include "gui/engine/Renderer.h"

#include "gui/engine/CullOff.h"
#include "gui/engine/Material.h"
#include "gui/engine/Rectangle.h"
#include "gui/engine/TextureManager.h"
#include "platform/devices/d3d9/Types.h"
#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwEngineAccessors.h"
#include "render/core/RwImmediate3D.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9Im2D.h"
#include "render/core/d3d9/RwD3D9RenderState.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/world/toolkit2d/Rt2D.h"
#include "render/world/toolkit2d/Rt2DBrush.h"
#include "render/world/toolkit2d/Rt2DDevice.h"

namespace EGUIX {

namespace {

CRenderer* g_renderer = nullptr;

constexpr float DesignWidth = 1024.0f;
constexpr float DesignHeight = 768.0f;
// 1/768 as a float, as the vertical scale has always been computed.
constexpr float InverseDesignHeight = 0.0013020834f;

// The engine's render state call takes its value as a pointer, so small integers are cast into
// one.
void* Word(uint32_t value) {
    return reinterpret_cast<void*>(uintptr_t(value));
}

void SetSampler(uint32_t filter, uint32_t mipFilter) {
    RwD3D9SetSamplerStateCached(0, D3D9::D3DSAMP_MINFILTER, filter);
    RwD3D9SetSamplerStateCached(0, D3D9::D3DSAMP_MAGFILTER, filter);
    RwD3D9SetSamplerStateCached(0, D3D9::D3DSAMP_MIPFILTER, mipFilter);
}

RwIm2DVertex Vertex(float x, float y, uint32_t color, float u, float v) {
    // The nearest depth value of the device, or 0 while no engine instance exists.
    const float z = g_rwEngineInstance ? g_rwEngineInstance->device.zBufferNear : 0.0f;
    return {x, y, z, 1.0f, color, u, v};
}

}  // namespace

CRenderer::CRenderer() : m_wideText(new uint16_t[WideTextSize]()) {
    // A later renderer leaves the first in place, so creating a second does not redirect callers
    // of GetInstance.
    if (!g_renderer)
        g_renderer = this;
}

CRenderer::CRenderer(RwCamera* camera) : CRenderer() {
    m_camera = camera;
    if (camera) {
        // The brush belongs to the toolkit and is made only once that has opened. Without it
        // m_brush stays null and RenderText answers false.
        m_toolkitOpen = Rt2DOpen(camera) != 0;
        m_brush = m_toolkitOpen ? Rt2DBrushCreate() : nullptr;
    }
    ReadScreenSize();
}

CRenderer::~CRenderer() {
    // The brush goes before the toolkit that made it is closed.
    if (m_brush)
        Rt2DBrushDestroy(m_brush);
    if (m_toolkitOpen)
        Rt2DClose();
    // A renderer that never became the instance must not clear the one that did.
    if (g_renderer == this)
        g_renderer = nullptr;
}

CRenderer* CRenderer::GetInstance() {
    return g_renderer;
}

CRenderer* GetRenderer() {
    return g_renderer;
}

void CRenderer::ReadScreenSize() {
    const RwRaster* raster = m_camera ? m_camera->frameBuffer : nullptr;
    // A missing or empty raster leaves the last known size, so the divisions in UnscaleX and
    // UnscaleY do not meet a zero from here.
    if (raster && raster->width > 0 && raster->height > 0) {
        m_screenWidth = float(raster->width);
        m_screenHeight = float(raster->height);
    }
    // Up to 1024 pixels wide, textures are sampled by point; on wider screens, where the GUI is
    // stretched, they are filtered linearly.
    m_textureFilter = m_screenWidth <= DesignWidth ? D3D9::D3DTEXF_POINT : D3D9::D3DTEXF_LINEAR;
}

float CRenderer::ScaleX(float x) const {
    // On a screen 1920 pixels wide, 512 units become 960 pixels; UnscaleX turns 960 back into 512.
    return m_scaling ? x * m_screenWidth * (1.0f / DesignWidth) : x;
}

float CRenderer::ScaleY(float y) const {
    return m_scaling ? y * m_screenHeight * InverseDesignHeight : y;
}

float CRenderer::UnscaleX(float x) const {
    return m_scaling ? x * DesignWidth / m_screenWidth : x;
}

float CRenderer::UnscaleY(float y) const {
    return m_scaling ? y * DesignHeight / m_screenHeight : y;
}

void CRenderer::ScreenToGui(float& x, float& y) const {
    x = UnscaleX(x);
    y = UnscaleY(y);
}

bool CRenderer::BeginFrame() {
    if (!m_camera)
        return false;
    m_inFrame = true;
    // The near plane plus a hundredth of near and far together, which lies a little behind the
    // near plane: near 1 and far 1000 give 11.01.
    m_layerDepth = m_camera->farPlane * 0.01f + m_camera->nearPlane * 1.01f;
    if (m_toolkitOpen)
        Rt2DDeviceSetLayerDepth(m_layerDepth);
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, Word(0));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, Word(0));
    RwD3D9SetRenderStateCached(D3D9::D3DRS_ALPHABLENDENABLE, 1);
    // The quads clamp their textures; what the world draws next frame without
    // choosing an addressing of its own gets what it had before the GUI.
    RwD3D9GetSamplerStateCached(0, D3D9::D3DSAMP_ADDRESSU, &m_addressing[0]);
    RwD3D9GetSamplerStateCached(0, D3D9::D3DSAMP_ADDRESSV, &m_addressing[1]);
    // Read each frame, so a changed raster size takes effect in the scaling and the filter before
    // anything is drawn.
    ReadScreenSize();
    return true;
}

void CRenderer::EndFrame() {
    m_inFrame = false;
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, Word(1));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, Word(1));
    RwD3D9SetRenderStateCached(D3D9::D3DRS_ALPHABLENDENABLE, 0);
    // Gives back the values saved by BeginFrame, so EndFrame must follow a BeginFrame that
    // succeeded; otherwise older saved values, or the initial zeros, would be set.
    RwD3D9SetSamplerStateCached(0, D3D9::D3DSAMP_ADDRESSU, m_addressing[0]);
    RwD3D9SetSamplerStateCached(0, D3D9::D3DSAMP_ADDRESSV, m_addressing[1]);
}

bool CRenderer::DrawQuad(RwTexture* texture, const CRectangle& uv, uint32_t color, bool scaled,
                         const CRectangle& rectangle) {
    float x = rectangle.x, y = rectangle.y, w = rectangle.w, h = rectangle.h;
    // Position and size are scaled alike, so quads that touch in GUI units still meet on the
    // screen.
    if (scaled) {
        x = ScaleX(x);
        w = ScaleX(w);
        y = ScaleY(y);
        h = ScaleY(h);
    }
    const float tx = texture ? uv.x : 0.0f, ty = texture ? uv.y : 0.0f;
    const float tw = texture ? uv.w : 0.0f, th = texture ? uv.h : 0.0f;
    // Strip order: top left, bottom left, top right, bottom right. The two triangles share the
    // middle pair, and another order would fold the quad.
    RwIm2DVertex vertices[4] = {
        Vertex(x, y, color, tx, ty),
        Vertex(x, y + h, color, tx, ty + th),
        Vertex(x + w, y, color, tx + tw, ty),
        Vertex(x + w, y + h, color, tx + tw, ty + th),
    };
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, texture ? texture->raster : nullptr);
    // A local object whose lifetime reaches past the draw call below; it must not be reduced to a
    // temporary.
    CCullOff cull;
    SetSampler(m_textureFilter, D3D9::D3DTEXF_NONE);
    // Clamping keeps filtering at the quad's border from bringing in texels of the opposite
    // texture edge.
    RwD3D9SetSamplerStateCached(0, D3D9::D3DSAMP_ADDRESSU, D3D9::D3DTADDRESS_CLAMP);
    RwD3D9SetSamplerStateCached(0, D3D9::D3DSAMP_ADDRESSV, D3D9::D3DTADDRESS_CLAMP);
    return RwIm2DRenderPrimitive(RwPrimTypeTriStrip, vertices, 4) != 0;
}

bool CRenderer::RenderMaterial(const CMaterial& material, bool scaled, const CRectangle& rectangle) {
    if (!m_inFrame)
        return false;
    CTextureManager* textures = CTextureManager::GetInstance();
    // Requested before the alpha test, so a fully transparent material still asks the manager for
    // its texture.
    RwTexture* texture = textures ? textures->GetTexture(material.texture) : nullptr;
    if (material.color.alpha == 0)
        return true;
    return DrawQuad(texture, material.textureCoordinates, material.color.Packed(), scaled, rectangle);
}

bool CRenderer::RenderTexture(RwTexture* texture, const CRectangle& textureCoordinates, const CColor& color,
                              bool scaled, const CRectangle& rectangle) {
    return DrawQuad(texture, textureCoordinates, color.Packed(), scaled, rectangle);
}

bool CRenderer::RenderLine(const CColor& color, bool scaled, float x1, float y1, float x2, float y2) {
    if (!m_inFrame)
        return false;
    if (color.alpha == 0)
        return true;
    if (scaled) {
        x1 = ScaleX(x1);
        y1 = ScaleY(y1);
        x2 = ScaleX(x2);
        y2 = ScaleY(y2);
    }
    RwIm2DVertex vertices[2] = {Vertex(x1, y1, color.Packed(), 0.0f, 0.0f),
                                Vertex(x2, y2, color.Packed(), 0.0f, 0.0f)};
    // Clears the texture left by an earlier quad, so the line shows its plain colour.
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
    CCullOff cull;
    SetSampler(D3D9::D3DTEXF_LINEAR, D3D9::D3DTEXF_LINEAR);
    return RwIm2DRenderPrimitive(RwPrimTypeLineList, vertices, 2) != 0;
}

bool CRenderer::RenderRectangleOutline(const CColor& color, bool scaled, const CRectangle& r) {
    return RenderLine(color, scaled, r.x, r.y, r.x + r.w, r.y) &&
           RenderLine(color, scaled, r.x + r.w, r.y, r.x + r.w, r.y + r.h) &&
           RenderLine(color, scaled, r.x + r.w, r.y + r.h, r.x, r.y + r.h) &&
           RenderLine(color, scaled, r.x, r.y + r.h, r.x, r.y);
}

}  // namespace EGUIX
