#pragma once

#include "platform/devices/d3d9/Types.h"
#include "render/core/RwEngineAccessors.h"
#include "render/core/d3d9/RwD3D9RenderState.h"
#include "render/core/d3d9/RwD3D9StateCache.h"

#include <cmath>
#include <cstdint>

// Small stage-state steps the effect passes share; all deferred.
namespace MatFXD3D9 {

inline void StageState(uint32_t stage, uint32_t type, uint32_t value) {
    RwD3D9SetTextureStageStateCached(stage, type, value);
}

// COLOROP := op (COLORARG1 a, COLORARG2 b) and ALPHAOP := op (ALPHAARG1 a, ALPHAARG2 b).
inline void ColourAndAlpha(uint32_t stage, uint32_t op, uint32_t a, uint32_t b) {
    StageState(stage, D3D9::D3DTSS_COLOROP, op);
    StageState(stage, D3D9::D3DTSS_COLORARG1, a);
    StageState(stage, D3D9::D3DTSS_COLORARG2, b);
    StageState(stage, D3D9::D3DTSS_ALPHAOP, op);
    StageState(stage, D3D9::D3DTSS_ALPHAARG1, a);
    StageState(stage, D3D9::D3DTSS_ALPHAARG2, b);
}

inline void Colour(uint32_t stage, uint32_t op, uint32_t a, uint32_t b) {
    StageState(stage, D3D9::D3DTSS_COLOROP, op);
    StageState(stage, D3D9::D3DTSS_COLORARG1, a);
    StageState(stage, D3D9::D3DTSS_COLORARG2, b);
}

// Colour and alpha SELECTARG1 with the first argument `arg`.
inline void Select1(uint32_t stage, uint32_t arg) {
    StageState(stage, D3D9::D3DTSS_COLOROP, D3D9::D3DTOP_SELECTARG1);
    StageState(stage, D3D9::D3DTSS_COLORARG1, arg);
    StageState(stage, D3D9::D3DTSS_ALPHAOP, D3D9::D3DTOP_SELECTARG1);
    StageState(stage, D3D9::D3DTSS_ALPHAARG1, arg);
}

// ALPHAOP := SELECTARG2 with ALPHAARG2 := `arg`.
inline void AlphaSelect2(uint32_t stage, uint32_t arg) {
    StageState(stage, D3D9::D3DTSS_ALPHAOP, D3D9::D3DTOP_SELECTARG2);
    StageState(stage, D3D9::D3DTSS_ALPHAARG2, arg);
}

inline void DisableStage(uint32_t stage) {
    StageState(stage, D3D9::D3DTSS_COLOROP, D3D9::D3DTOP_DISABLE);
    StageState(stage, D3D9::D3DTSS_ALPHAOP, D3D9::D3DTOP_DISABLE);
}

inline void Unbind(uint32_t stage) {
    RwD3D9SetTexture(nullptr, stage);
}

// Unbinds an environment-map stage and gives it back its own coordinates.
inline void EndGeneratedStage(uint32_t stage) {
    Unbind(stage);
    StageState(stage, D3D9::D3DTSS_TEXTURETRANSFORMFLAGS, D3D9::D3DTTFF_DISABLE);
    StageState(stage, D3D9::D3DTSS_TEXCOORDINDEX, stage);
}

inline uint32_t RenderState(uint32_t state) {
    uint32_t value = 0;
    RwD3D9GetRenderStateCached(state, &value);
    return value;
}

inline void SetRenderState(uint32_t state, uint32_t value) {
    RwD3D9SetRenderStateCached(state, value);
}

// The engine's source and destination blend (engine blend codes).
struct EngineBlend {
    uint32_t source = 0;
    uint32_t destination = 0;
};

inline EngineBlend GetEngineBlend() {
    EngineBlend blend;
    RwRenderStateGet(rwRENDERSTATESRCBLEND, &blend.source);
    RwRenderStateGet(rwRENDERSTATEDESTBLEND, &blend.destination);
    return blend;
}

inline void SetEngineBlend(EngineBlend blend) {
    RwRenderStateSet(rwRENDERSTATESRCBLEND, reinterpret_cast<void*>(uintptr_t(blend.source)));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, reinterpret_cast<void*>(uintptr_t(blend.destination)));
}

// The low byte of the coefficient times 255, rounded to the nearest integer.
inline uint32_t CoefficientByte(float coefficient) {
    return uint32_t(int64_t(std::lround(double(coefficient) * 255.0))) & 0xFF;
}

}  // namespace MatFXD3D9
