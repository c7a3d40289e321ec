#include "render/world/anim/RpSkinD3D9.h"

#include "render/core/RwPipeline.h"
#include "render/core/d3d9/RwD3D9Driver.h"

namespace {

constexpr uint32_t HardwareTnLBit = 0x10000;  // D3DDEVCAPS_HWTRANSFORMANDLIGHT
constexpr uint32_t ShaderVersion11 = 0x101;

RpSkinD3D9Caps g_caps = {};

RpSkinD3D9NodeData* Private(RwPipelineNode* node) {
    return static_cast<RpSkinD3D9NodeData*>(node->privateData);
}

}  // namespace

void RpSkinD3D9ReadCaps() {
    g_caps = {};
    const D3D9::D3DCAPS9* caps = RwD3D9GetCaps();
    if (!caps)
        return;
    g_caps.hardwareTnL = (caps->DevCaps & HardwareTnLBit) != 0;
    g_caps.shaderSkinning = g_caps.hardwareTnL && (caps->VertexShaderVersion & 0xFFFF) >= ShaderVersion11 &&
                            (caps->PixelShaderVersion & 0xFFFF) >= ShaderVersion11;
    if (g_caps.shaderSkinning) {
        g_caps.constants = caps->MaxVertexShaderConst;
        g_caps.paletteBones = caps->MaxVertexShaderConst >= 12 ? int32_t((caps->MaxVertexShaderConst - 12) / 3) : 0;
    }
}

const RpSkinD3D9Caps& RpSkinD3D9GetCaps() {
    return g_caps;
}

RwBool RpSkinD3D9NodeInit(RwPipelineNode* node) {
    *Private(node) = RpSkinD3D9NodeData{};
    return 1;
}

RwBool RpSkinD3D9NodeBody(RwPipelineNode*, const RwPipelineExecParams*) {
    return 1;
}
