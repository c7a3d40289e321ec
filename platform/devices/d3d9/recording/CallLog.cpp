/*
 * Records device calls as counts and as a bounded list of entries, and prints the list as text.
 * Add raises the count first and then stores the entry if there is room, so counts stay exact
 * after the list is full.
 */
#include "platform/devices/d3d9/recording/CallLog.h"

namespace D3D9 {

namespace {

// Indexed by the value of Call, so the names must stand in the enum's order.
constexpr const char* kNames[] = {
    "TestCooperativeLevel", "Reset", "Present", "CreateTexture", "CreateCubeTexture", "CreateVertexBuffer",
    "CreateIndexBuffer", "CreateDepthStencilSurface", "CreateOffscreenPlainSurface", "CreateAdditionalSwapChain",
    "CreateVertexDeclaration", "CreateVertexShader", "CreatePixelShader", "UpdateSurface", "GetRenderTargetData",
    "StretchRect", "ColorFill", "SetRenderTarget", "SetDepthStencilSurface", "BeginScene", "EndScene", "Clear",
    "SetTransform", "SetViewport", "SetMaterial", "SetLight", "LightEnable", "SetRenderState", "SetTexture",
    "SetTextureStageState", "SetSamplerState", "SetPaletteEntries", "SetCurrentTexturePalette", "DrawPrimitive",
    "DrawIndexedPrimitive", "DrawPrimitiveUP", "DrawIndexedPrimitiveUP", "SetVertexDeclaration", "SetFVF",
    "SetVertexShader", "SetVertexShaderConstantF", "SetStreamSource", "SetIndices", "SetPixelShader",
    "EvictManagedResources", "ValidateDevice", "SetGammaRamp", "SetNPatchMode", "SetVertexShaderConstantI",
    "SetVertexShaderConstantB", "SetPixelShaderConstantF", "SetPixelShaderConstantI", "SetPixelShaderConstantB",
    "CreateQuery", "QueryIssue", "QueryGetData",
};
// Catches a name added on one side and forgotten on the other; two names in swapped order would
// still compile.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<size_t>(Call::Count));

}  // namespace

// Call::Count, the value of a default CallEntry, gives "?" and does not read past the table.
const char* CallName(Call call) {
    return call < Call::Count ? kNames[static_cast<size_t>(call)] : "?";
}

void CCallLog::Add(Call call, int32_t result, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // The value indexes m_counts directly, so callers must pass a real call and not Call::Count.
    ++m_counts[static_cast<size_t>(call)];
    if (m_entries.size() >= kMaxEntries) {
        m_truncated = true;
        return;
    }
    m_entries.push_back(CallEntry{call, {a, b, c, d}, result});
}

void CCallLog::Clear() {
    m_counts.fill(0);
    m_entries.clear();
    m_truncated = false;
}

// All four arguments are printed, with unused ones as 0. The result is signed, so
// D3DERR_INVALIDCALL (0x8876086C) appears as -2005530516.
std::string CCallLog::ToText() const {
    std::string text;
    for (const CallEntry& entry : m_entries) {
        text += CallName(entry.call);
        for (uint32_t arg : entry.args) {
            text += ' ';
            text += std::to_string(arg);
        }
        text += " -> ";
        text += std::to_string(entry.result);
        text += '\n';
    }
    return text;
}

}  // namespace D3D9
