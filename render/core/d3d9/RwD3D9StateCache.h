#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

// The driver's deferred caches of render states, texture-stage states,
// sampler states and texture bindings. A set only records the value and
// queues the slot once; RwD3D9FlushStates sends, before a draw, the queued
// values the device does not hold yet. Getters answer the cached value, never
// the device. Stages and samplers are 0 to 7, render states 0 to 209,
// texture-stage types 0 to 32, sampler types 0 to 13: callers are trusted.
// Device answers are ignored. Rendering thread only.

struct RwRaster;
struct RwTexture;

namespace D3D9 {
class IDirect3DBaseTexture9;
}

// What a slot holds before the defaults are applied; no caller uses it.
constexpr uint32_t RwD3D9StateMarker = 0xFEFDFCFB;

void RwD3D9SetRenderStateCached(uint32_t state, uint32_t value);
void RwD3D9GetRenderStateCached(uint32_t state, uint32_t* value);
void RwD3D9SetTextureStageStateCached(uint32_t stage, uint32_t type, uint32_t value);
void RwD3D9GetTextureStageStateCached(uint32_t stage, uint32_t type, uint32_t* value);
void RwD3D9SetSamplerStateCached(uint32_t sampler, uint32_t type, uint32_t value);
void RwD3D9GetSamplerStateCached(uint32_t sampler, uint32_t type, uint32_t* value);
// Sends the state at once and records it as cached value and device copy.
void RwD3D9SetTextureStageStateNow(uint32_t stage, uint32_t type, uint32_t value);
// The cached alpha-blend enable.
uint32_t RwD3D9GetAlphaBlendEnable();
// Texture bindings first, then render, texture-stage and sampler states in queue order.
void RwD3D9FlushStates();

// Binds a raster's device texture at once; null unbinds at the next flush.
RwBool RwD3D9SetRaster(RwRaster* raster, uint32_t stage);
// Binds a bare device texture at the next flush.
RwBool RwD3D9SetDeviceTexture(D3D9::IDirect3DBaseTexture9* texture, uint32_t stage);
RwRaster* RwD3D9GetRaster(uint32_t stage);
// Sets the stage's sampler from the texture's filtering and addressing and binds its raster.
RwBool RwD3D9SetTexture(RwTexture* texture, uint32_t stage);
// The sampler part of RwD3D9SetTexture: `filterAddressing` holds the filter
// mode in bits 0-7 (0 to 13), addressing in u in bits 8-11 and in v in bits
// 12-15 (0 to 5).
void RwD3D9SetSamplerFiltering(uint32_t filterAddressing, uint32_t stage);
// Clears every binding and sends SetTexture(stage, null) for stages 0 to 7.
void RwD3D9UnbindTextures();

// At device start: the defaults, the fog mode and dither by the capabilities, then a flush.
void RwD3D9InitStateCaches();
// After a reset: the defaults again, keeping the game's values of the
// default table's render states.
void RwD3D9RestoreDefaultStates();

// Engine addressing mode (0 to 5) -> D3DTEXTUREADDRESS.
uint32_t RwD3D9AddressMode(uint32_t mode);
// Engine filter mode (0 to 13) -> minification/magnification and mip filters.
uint32_t RwD3D9FilterMinMag(uint32_t mode);
uint32_t RwD3D9FilterMip(uint32_t mode);
