/*
 * Draws the engine's statistics as lines of text over a blended box. CreateMetrics ties the font,
 * the box depth and the statistics source together; Render then fetches the record, draws the box
 * and has DrawLines write the text over it. The two share m_box: DrawLines sets its lower edge
 * after the last line, so Render uses the height left by the call before.
 */
#include "render/ext/Metrics.h"

#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwEngineAccessors.h"
#include "render/core/RwImmediate3D.h"

#include <cstdio>

namespace QNRw {

namespace {

// State and blend codes go straight to the engine's render-state calls, so they must agree with
// its numbering.
constexpr int32_t StateTextureRaster = 1;
constexpr int32_t StateZTest = 6;
constexpr int32_t StateZWrite = 8;
constexpr int32_t StateSourceBlend = 10;
constexpr int32_t StateDestinationBlend = 11;
constexpr int32_t StateVertexAlpha = 12;
constexpr uint32_t BlendSourceAlpha = 5;
constexpr uint32_t BlendInverseSourceAlpha = 6;

constexpr float BoxTop = 80.0f;
constexpr float BoxRight = 350.0f;
constexpr float TextLeft = 10.0f;
constexpr float FirstLine = 90.0f;
constexpr float LineStep = 10.0f;
constexpr uint32_t BoxColour = 0x80000000u;

// Render states travel as void pointers; uintptr_t widens the value to pointer size first.
void* Word(uint32_t value) {
    return reinterpret_cast<void*>(uintptr_t(value));
}

uint32_t GetState(int32_t state) {
    uint32_t word = 0;
    RwRenderStateGet(state, &word);
    return word;
}

}  // namespace

CMetrics::CMetrics(IVectorFont* font, float screenZ, float recipZ, Source source) : m_font(font), m_source(source) {
    // Strip order is left top, left bottom, right top, right bottom. All four start at BoxTop, so
    // the box has no height until DrawLines has run once and moved vertices 1 and 3.
    const float x[4] = {0.0f, 0.0f, BoxRight, BoxRight};
    for (int i = 0; i < 4; ++i)
        m_box[i] = {x[i], BoxTop, screenZ, recipZ, BoxColour, 0.0f, 0.0f};
}

// The object must have come from new, as CreateMetrics makes it, and is gone on return.
void CMetrics::Release() {
    delete this;
}

void CMetrics::Render() {
    RwMetrics* metrics = m_source ? m_source() : nullptr;
    if (!metrics)
        return;
    // With depth test and write off, the box covers the scene whatever its depth and leaves the
    // z-buffer as it was.
    RwRenderStateSet(StateZTest, Word(0));
    RwRenderStateSet(StateZWrite, Word(0));
    RwRenderStateSet(StateTextureRaster, nullptr);
    RwRenderStateSet(StateVertexAlpha, Word(1));
    // Read before they are changed, so that the caller's blend pair can be put back before the
    // text is drawn.
    const uint32_t sourceBlend = GetState(StateSourceBlend);
    const uint32_t destinationBlend = GetState(StateDestinationBlend);
    RwRenderStateSet(StateSourceBlend, Word(BlendSourceAlpha));
    RwRenderStateSet(StateDestinationBlend, Word(BlendInverseSourceAlpha));
    RwIm2DRenderPrimitive(RwPrimTypeTriStrip, m_box, 4);
    RwRenderStateSet(StateVertexAlpha, Word(0));
    RwRenderStateSet(StateSourceBlend, Word(sourceBlend));
    RwRenderStateSet(StateDestinationBlend, Word(destinationBlend));
    DrawLines(*metrics);
    // Depth test and write are switched on whatever they were before, and only after the text,
    // which is drawn with both off.
    RwRenderStateSet(StateZTest, Word(1));
    RwRenderStateSet(StateZWrite, Word(1));
}

void CMetrics::DrawLines(const RwMetrics& metrics) {
    // A record without driver statistics shows them as 0.
    static const RwD3D9Metrics NoDriver{};
    // The driver part is an untyped pointer read as the Direct3D 9 record, so whatever fills it
    // must use that layout.
    const RwD3D9Metrics& driver =
        metrics.driverMetrics ? *static_cast<const RwD3D9Metrics*>(metrics.driverMetrics) : NoDriver;
    const struct {
        const char* format;
        int32_t value;
    } lines[] = {
        {"Num Triangles          = %8d", metrics.triangles},
        {"Num Proc Triangles     = %8d", metrics.processedTriangles},
        {"Num Vertices           = %8d", metrics.vertices},
        {"Num Resource Allocs    = %8d", metrics.resourceAllocations},
        {"Num Texture Uploads    = %8d", metrics.textureUploads},
        {"Size Texture Uploads   = %8d", metrics.textureUploadBytes},
        {"Render State Changes   = %8d", driver.renderStateChanges},
        {"Texture State Changes  = %8d", driver.textureStageStateChanges},
        {"Sampler State Changes  = %8d", driver.samplerStateChanges},
        {"Material Changes       = %8d", driver.materialChanges},
        {"Lights Changed         = %8d", driver.lightChanges},
        {"Vertex Buffer Switches = %8d", driver.vertexBufferSwitches},
    };
    float position[2] = {TextLeft, FirstLine};
    for (const auto& line : lines) {
        char text[256];
        std::snprintf(text, sizeof(text), line.format, line.value);
        if (m_font)
            m_font->DrawText(position, text);
        position[1] += LineStep;
    }
    // Twelve lines from 90 in steps of 10 leave the position at 210, so the lower edge lies at
    // 220.
    m_box[1].y = position[1] + LineStep;
    m_box[3].y = position[1] + LineStep;
}

IMetrics* CreateMetrics(RwCamera* camera) {
    if (!camera)
        return nullptr;
    const float cell[2] = {10.0f, 10.0f};
    const uint8_t white[4] = {255, 255, 255, 255};
    // Without an engine instance the depth falls back to 0. The near plane is divided by below, so
    // it must not be 0.
    const float screenZ = g_rwEngineInstance ? g_rwEngineInstance->device.zBufferNear : 0.0f;
    return new CMetrics(CreateVectorFont(camera, cell, white), screenZ, 1.0f / camera->nearPlane,
                        &RwEngineGetMetrics);
}

}  // namespace QNRw
