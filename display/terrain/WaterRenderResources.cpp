/*
 * Collects what the water drawing needs from the display globals and hands it out through getters.
 * The constructor copies pointers and looks the effects up by name; the vertex declaration waits
 * for its first request, since it needs a Direct3D device. The destructor gives back the
 * declaration and the effect handles, but leaves the texture set and the water table alone.
 */
#include "display/terrain/WaterRenderResources.h"

#include "display/AnimatedWaterTextures.h"
#include "display/GlobalsBase.h"
#include "display/terrain/TextureSetAndRegionGrid.h"
#include "platform/devices/d3d9/D3D9.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/ext/Effect.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"

namespace ED {

namespace {

// Indexed by EEffect, so the order must stay Ice, Water, WaterFoW.
constexpr const char* EffectNames[] = {"LandscapeIce", "LandscapeWater", "LandscapeWaterFoW"};
// Start of the colour table; its remaining entries stay zero.
constexpr uint32_t FirstColors[] = {0xC0000000, 0x60000000, 0x00000000};

D3D9::D3DVERTEXELEMENT9 Element(uint16_t stream, uint16_t offset, uint8_t type, uint8_t usage) {
    return {stream, offset, type, D3D9::D3DDECLMETHOD_DEFAULT, usage, 0};
}

D3D9::D3DVERTEXELEMENT9 Color(uint16_t stream, uint8_t index) {
    D3D9::D3DVERTEXELEMENT9 element = Element(stream, 0, D3D9::D3DDECLTYPE_D3DCOLOR, D3D9::D3DDECLUSAGE_COLOR);
    // In stream 0 the colour follows two FLOAT3 elements, 12 + 12 = 24 bytes, and its own 4 bytes
    // lead up to the texture coordinates at 28. Stream 1 holds nothing but a colour, so it starts
    // at 0.
    element.Offset = stream == 0 ? 24 : 0;
    element.UsageIndex = index;
    return element;
}

D3D9::IDirect3DVertexDeclaration9* MakeDeclaration() {
    D3D9::IDirect3DDevice9* device = RwD3D9GetDevice();
    // Null makes GetDeclaration try again at its next call.
    if (!device)
        return nullptr;
    const D3D9::D3DVERTEXELEMENT9 elements[] = {
        Element(0, 0, D3D9::D3DDECLTYPE_FLOAT3, D3D9::D3DDECLUSAGE_POSITION),
        Element(0, 12, D3D9::D3DDECLTYPE_FLOAT3, D3D9::D3DDECLUSAGE_NORMAL),
        Color(0, 0),
        Element(0, 28, D3D9::D3DDECLTYPE_FLOAT2, D3D9::D3DDECLUSAGE_TEXCOORD),
        Color(1, 1),
        D3D9::D3DDECL_END(),
    };
    D3D9::IDirect3DVertexDeclaration9* declaration = nullptr;
    if (D3D9::FAILED(device->CreateVertexDeclaration(elements, &declaration)))
        return nullptr;
    return declaration;
}

}  // namespace

CWaterRenderResources::CWaterRenderResources(CGlobalsBaseEx& globals)
    : m_textureSet(globals.textureSetAndRegionGrid ? &globals.textureSetAndRegionGrid->GetTextures() : nullptr),
      m_waterView(static_cast<const GGlue::CWaterDisplayTable*>(globals.waterView)) {
    m_colors.fill(0);
    for (size_t i = 0; i < std::size(FirstColors); ++i)
        m_colors[i] = FirstColors[i];
    // Without an engine the effect handles stay empty and GetBumpTextures answers null.
    if (!globals.engine)
        return;
    m_hasEngine = true;
    m_bumpTextures = std::make_unique<CAnimatedWaterTextures>(m_waterView);
    if (globals.engine->effects)
        for (size_t i = 0; i < EffectCount; ++i)
            m_effects[i] = globals.engine->effects->GetHandle(EffectNames[i]);
}

D3D9::IDirect3DVertexDeclaration9* CWaterRenderResources::GetDeclaration() {
    // Made on first use: a display that draws no water holds no declaration.
    if (!m_declaration && m_hasEngine)
        m_declaration = MakeDeclaration();
    return m_declaration;
}

CWaterRenderResources::~CWaterRenderResources() {
    if (m_declaration)
        m_declaration->Release();
    for (auto& effect : m_effects)
        effect.Release();
}

QNRw::CEffect* CWaterRenderResources::GetEffect(EEffect effect) const {
    return m_effects[effect].Get();
}

}  // namespace ED
