/*
 * Shows one lightning strike: Init builds the bolt's quads once in world space, Update then
 * changes only the brightness, and Render draws what the two left behind. One brightness value
 * goes both to the directional light and into each vertex, so bolt and scene flicker together.
 * Quads, vertices and indices share one order, which lets Render find a quad's indices from its
 * number. Init has to come first: without it there are no vertices and Render returns at once.
 */
#include "display/weather/DisplayEffectLightning.h"

#include "core/ClassFactory.h"
#include "display/effects/EffectClump.h"
#include "display/weather/LightningLight.h"
#include "display/weather/WeatherBlendStates.h"
#include "logic/interfaces/EffectDisplay.h"
#include "logic/interfaces/DisplayEntityProps.h"
#include "render/core/RwEngineAccessors.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9RenderState.h"
#include "render/core/d3d9/RwRenderStateValues.h"

#include <algorithm>
#include <cmath>
#include <numbers>

QN_REGISTER_CLASS(GD::CDisplayEffectLightning);

namespace GD {

namespace {

constexpr float Pi = std::numbers::pi_v<float>;
constexpr float TurnSeconds = 0.1f;
constexpr uint32_t White = 0xFFFFFFFF;

void* State(uintptr_t value) {
    return reinterpret_cast<void*>(value);
}

RwV3d Normalised(RwV3d v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length <= 0.0f)
        return {1.0f, 0.0f, 0.0f};
    return {v.x / length, v.y / length, v.z / length};
}

}  // namespace

// m_light takes its pointer from m_heldLight, which works only while m_heldLight is declared
// before it in the class.
CDisplayEffectLightning::CDisplayEffectLightning()
    : m_view(DisplayCameraView()), m_heldLight(HoldDisplayLight()), m_light(m_heldLight.get()) {}

// m_saved is set only in Init, so a strike destroyed before that leaves the light alone.
CDisplayEffectLightning::~CDisplayEffectLightning() {
    // Not the colours saved at the start: another strike may have saved its flash.
    if (m_saved && m_light)
        m_light->ApplyOwnColors();
}

float CDisplayEffectLightning::Brightness(float time, uint32_t startTurn) {
    const float seconds = time - static_cast<float>(startTurn) * TurnSeconds;
    // The sine runs 3.75 cycles a second. At the start it gives sin(pi / 3) x 0.5 + 0.5, about
    // 0.93; at its lowest it gives 0, which the clamp lifts to 0.1.
    const float b = std::sin(seconds * 7.5f * Pi + Pi / 3.0f) * 0.5f + 0.5f;
    return std::clamp(b, 0.1f, 1.0f);
}

void CDisplayEffectLightning::Init(EGL::IEffectDisplay* logic, const ED::CEffectProps& props) {
    m_source = logic;
    m_props = &props;
    m_vertices.reserve(4 * CLightningBolt::MaxQuads);
    m_indices.reserve(6 * CLightningBolt::MaxQuads);
    int32_t duration = 0;
    EGL::C2DVector position;
    if (logic)
        logic->GetDisplayTimeAndPosition(m_startTurn, duration, position);
    // The bolt faces the camera: across it runs perpendicular to the view, up it runs up.
    SWeatherView view;
    if (m_view)
        m_view(view);
    // Height is dropped from the view direction so that the bolt stands upright however the camera
    // is tilted.
    RwV3d forward = Normalised({view.at.x, view.at.y, 0.0f});
    // A view straight up or down has no horizontal direction. Normalised would fall back to the x
    // axis; y is taken instead, which makes across (1, 0, 0).
    if (view.at.x == 0.0f && view.at.y == 0.0f)
        forward = {0.0f, 1.0f, 0.0f};
    const RwV3d across = Normalised({forward.y, -forward.x, 0.0f});  // forward x up
    const RwV3d origin{position.x, position.y, ED::GroundHeight(GetContext(), position.x, position.y)};
    if (!m_ownPieces) {
        m_textures.Load(props.textures);
        for (RwTexture* texture : m_textures.Get()) {
            CLightningBolt::SPiece piece;
            if (texture && texture->raster) {
                piece.width = static_cast<float>(texture->raster->width);
                piece.height = static_cast<float>(texture->raster->height);
            }
            // A missing texture still adds a piece, of default size, so that piece numbers keep
            // matching texture numbers in Render.
            m_pieces.push_back(piece);
        }
    }
    m_bolt.Build(m_pieces);
    BuildVertices(origin, across);
    if (m_light) {
        m_light->GetColors(m_savedAmbient, m_savedDirectional);
        m_saved = true;
    }
}

void CDisplayEffectLightning::BuildVertices(const RwV3d& origin, const RwV3d& across) {
    auto point = [&](float x, float y) {
        return RwV3d{origin.x + across.x * x, origin.y + across.y * x, origin.z + y};
    };
    for (const CLightningBolt::SQuad& quad : m_bolt.GetQuads()) {
        const uint16_t first = static_cast<uint16_t>(m_vertices.size());
        m_vertices.push_back({point(quad.left, quad.bottom), {}, White, 0.0f, 0.0f});
        m_vertices.push_back({point(quad.left, quad.top), {}, White, 0.0f, 1.0f});
        m_vertices.push_back({point(quad.right, quad.top), {}, White, 1.0f, 1.0f});
        m_vertices.push_back({point(quad.right, quad.bottom), {}, White, 1.0f, 0.0f});
        // Two triangles share the diagonal from 0 to 2. The second quad has first = 4 and gets 4,
        // 5, 6, 4, 6, 7.
        for (const uint16_t index : {0, 1, 2, 0, 2, 3})
            m_indices.push_back(static_cast<uint16_t>(first + index));
    }
}

void CDisplayEffectLightning::Update(int32_t, float time) {
    const float b = Brightness(time, m_startTurn);
    const float color[4] = {b, b, b, b};
    if (m_light)
        m_light->SetDirectionalColor(color);
    // Brightness 0.1 gives 25 and 1 gives 255, so the value fits eight bits and its shifted copies
    // don't overlap. Alpha drops with the colour, so a darker bolt is also more transparent.
    const uint32_t byte = static_cast<uint32_t>(b * 255.0f);
    const uint32_t packed = byte << 24 | byte << 16 | byte << 8 | byte;
    for (RwIm3DVertex& vertex : m_vertices)
        vertex.color = packed;
}

void CDisplayEffectLightning::Render(float) {
    if (m_vertices.empty())
        return;
    const CWeatherBlendStates blending;
    RwRenderStateSet(rwRENDERSTATESHADEMODE, State(rwSHADEMODEGOURAUD));
    RwRenderStateSet(rwRENDERSTATESRCBLEND, State(rwBLENDSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, State(rwBLENDINVSRCALPHA));
    RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, State(rwFILTERLINEAR));
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, State(1));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, State(0));
    RwRenderStateSet(rwRENDERSTATETEXTUREADDRESS, State(rwTEXTUREADDRESSCLAMP));
    // The bolt faces the camera it was built for, its winding either way:
    // both sides are drawn.
    uint32_t cullMode = rwCULLMODECULLNONE;
    RwRenderStateGet(rwRENDERSTATECULLMODE, &cullMode);
    RwRenderStateSet(rwRENDERSTATECULLMODE, State(rwCULLMODECULLNONE));
    // No matrix is passed because BuildVertices has already added the origin to each point.
    if (RwImmediate3DTransform(m_vertices.data(), static_cast<int32_t>(m_vertices.size()), nullptr,
                               RwIm3DVertexUV | RwIm3DNoClip)) {
        const std::vector<RwTexture*>& textures = m_textures.Get();
        const std::vector<CLightningBolt::SQuad>& quads = m_bolt.GetQuads();
        for (size_t q = 0; q < quads.size(); ++q) {
            RwTexture* texture = quads[q].piece < textures.size() ? textures[quads[q].piece] : nullptr;
            RwRenderStateSet(rwRENDERSTATETEXTURERASTER, texture ? texture->raster : nullptr);
            // One call per quad, since each may need another texture; quad q owns the six indices
            // from 6 x q.
            RwImmediate3DRenderIndexedPrimitive(RwPrimTypeTriList, &m_indices[6 * q], 6);
        }
        RwImmediate3DEnd();
    }
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, State(1));
    RwRenderStateSet(rwRENDERSTATECULLMODE, State(cullMode));
}

}  // namespace GD
