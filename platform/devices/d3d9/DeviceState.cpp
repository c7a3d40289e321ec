/*
 * Builds the starting light and fills a DeviceState with the values a device has before its first
 * state call. SetDefaultStates writes into an object the caller already owns, so the same function
 * serves a fresh state and one that has been used. It doesn't touch bound objects, shader
 * constants, the viewport or the N-patch segments, and it releases no references; those stay as
 * the caller left them.
 */
#include "platform/devices/d3d9/DeviceState.h"

#include <bit>

namespace D3D9 {

D3DLIGHT9 DefaultLight() {
    D3DLIGHT9 light;
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
    light.Direction = D3DVECTOR{0.0f, 0.0f, 1.0f};
    return light;
}

void SetDefaultStates(DeviceState& state, bool autoDepthStencil) {
    auto& rs = state.renderStates;
    // Zero goes in first so that a state not named below can't keep a value from earlier use.
    rs.fill(0);
    rs[D3DRS_ZENABLE] = autoDepthStencil ? 1 : 0;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = 1;
    rs[D3DRS_LASTPIXEL] = 1;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    // Render states are DWORDs, so float states carry the bit pattern: 1.0f is stored as
    // 0x3F800000, not as 1.
    rs[D3DRS_FOGEND] = std::bit_cast<DWORD>(1.0f);
    rs[D3DRS_FOGDENSITY] = std::bit_cast<DWORD>(1.0f);
    rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = 0xFFFFFFFF;
    rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_CLIPPING] = 1;
    rs[D3DRS_LIGHTING] = 1;
    rs[D3DRS_COLORVERTEX] = 1;
    rs[D3DRS_LOCALVIEWER] = 1;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_POINTSIZE] = std::bit_cast<DWORD>(1.0f);
    rs[D3DRS_POINTSIZE_MIN] = std::bit_cast<DWORD>(1.0f);
    rs[D3DRS_POINTSIZE_MAX] = std::bit_cast<DWORD>(64.0f);
    rs[D3DRS_POINTSCALE_A] = std::bit_cast<DWORD>(1.0f);

    for (DWORD stage = 0; stage < D3D9_TEXTURESTAGE_COUNT; ++stage) {
        auto& ts = state.stageStates[stage];
        ts.fill(0);
        // Only stage 0 starts active, multiplying texture by current colour; the first disabled
        // stage ends the cascade, so stages from 1 on add nothing until set.
        ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Stage 2, for example, reads coordinate set 2 by default.
        ts[D3DTSS_TEXCOORDINDEX] = stage;
        ts[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
    for (auto& ss : state.samplerStates) {
        ss.fill(0);
        ss[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        ss[D3DSAMP_MAXANISOTROPY] = 1;
    }
    state.fvf = 0;
    state.transforms.clear();
    state.material = D3DMATERIAL9{};
    state.lights.clear();
    state.palettes.clear();
    state.currentPalette = 0xFFFF;
    state.inScene = false;
}

}  // namespace D3D9
