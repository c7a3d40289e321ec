#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace D3D9 {

// The device calls a log counts.
enum class Call : uint8_t {
    TestCooperativeLevel,
    Reset,
    Present,
    CreateTexture,
    CreateCubeTexture,
    CreateVertexBuffer,
    CreateIndexBuffer,
    CreateDepthStencilSurface,
    CreateOffscreenPlainSurface,
    CreateAdditionalSwapChain,
    CreateVertexDeclaration,
    CreateVertexShader,
    CreatePixelShader,
    UpdateSurface,
    GetRenderTargetData,
    StretchRect,
    ColorFill,
    SetRenderTarget,
    SetDepthStencilSurface,
    BeginScene,
    EndScene,
    Clear,
    SetTransform,
    SetViewport,
    SetMaterial,
    SetLight,
    LightEnable,
    SetRenderState,
    SetTexture,
    SetTextureStageState,
    SetSamplerState,
    SetPaletteEntries,
    SetCurrentTexturePalette,
    DrawPrimitive,
    DrawIndexedPrimitive,
    DrawPrimitiveUP,
    DrawIndexedPrimitiveUP,
    SetVertexDeclaration,
    SetFVF,
    SetVertexShader,
    SetVertexShaderConstantF,
    SetStreamSource,
    SetIndices,
    SetPixelShader,
    EvictManagedResources,
    ValidateDevice,
    SetGammaRamp,
    SetNPatchMode,
    SetVertexShaderConstantI,
    SetVertexShaderConstantB,
    SetPixelShaderConstantF,
    SetPixelShaderConstantI,
    SetPixelShaderConstantB,
    CreateQuery,
    QueryIssue,
    QueryGetData,
    Count
};

const char* CallName(Call call);

// One logged call: objects appear by the number the device gave them at
// creation (0 for none), never by address, so two runs log alike.
struct CallEntry {
    Call call = Call::Count;
    uint32_t args[4] = {};
    int32_t result = 0;
};

// The calls a device received, in order. Counts are always kept; the entries
// stop growing at a maximum so that a long headless run stays bounded.
class CCallLog {
public:
    static constexpr size_t kMaxEntries = 1 << 20;

    void Add(Call call, int32_t result, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0);
    uint64_t CountOf(Call call) const { return m_counts[static_cast<size_t>(call)]; }
    const std::vector<CallEntry>& Entries() const { return m_entries; }
    // True when entries were dropped at the maximum.
    bool Truncated() const { return m_truncated; }
    void Clear();
    // One line per entry: "SetRenderState 7 1 0 0 -> 0".
    std::string ToText() const;

private:
    std::array<uint64_t, static_cast<size_t>(Call::Count)> m_counts{};
    std::vector<CallEntry> m_entries;
    bool m_truncated = false;
};

}  // namespace D3D9
