#pragma once

#include "platform/devices/d3d9/D3D9.h"

#include <cstdint>
#include <string>

// Generated vertex shaders. A feature word says what a mesh needs (vertex
// inputs, morphing, skinning, lights, fog, texture effect); the generator
// writes assembly text for the device's shader profile, has it assembled and
// creates the device shader, and fills a slots record naming the constant
// registers the caller loads (material colour, fog, effect, morph weights,
// bones). Constant layout: c0-c3 the transposed object-to-clip matrix, c4 the
// ambient colour, the lights from c5 (directional, point, spot), then what
// the slots name. A cache of 256 shaders keyed by the feature word finds them
// again; lookups allocate nothing. Nothing here raises an engine error; a
// shader that cannot be made is null (and cached as such). Rendering thread only.

struct RpMaterial;

// Four bytes, compared as one unsigned key whose lowest byte is byte 0:
// byte 0 directional (bits 0-3) and point lights (4-7); byte 1 spot lights
// (0-3) and texture-coordinate sets (4-7); byte 2 morphing (bit 0), bones
// per vertex (1-3), prelit (4), normal (5), renormalise (6), material colour
// (7); byte 3 fog mode (bits 0-1) and texture effect (2-7).
struct RwD3D9ShaderFeatures {
    uint8_t bytes[4];

    uint32_t Key() const {
        return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) |
               (uint32_t(bytes[3]) << 24);
    }
    static RwD3D9ShaderFeatures FromKey(uint32_t key) {
        return {{uint8_t(key), uint8_t(key >> 8), uint8_t(key >> 16), uint8_t(key >> 24)}};
    }
    uint32_t DirectionalLights() const { return bytes[0] & 0xFu; }
    uint32_t PointLights() const { return bytes[0] >> 4; }
    uint32_t SpotLights() const { return bytes[1] & 0xFu; }
    uint32_t TexCoordSets() const { return bytes[1] >> 4; }
    bool Morphing() const { return bytes[2] & 0x01; }
    uint32_t Bones() const { return (bytes[2] >> 1) & 0x7u; }
    bool Prelit() const { return bytes[2] & 0x10; }
    bool HasNormal() const { return bytes[2] & 0x20; }
    bool Renormalise() const { return bytes[2] & 0x40; }
    bool MaterialColour() const { return bytes[2] & 0x80; }
    uint32_t FogMode() const { return bytes[3] & 0x3u; }
    uint32_t Effect() const { return bytes[3] >> 2; }
};
static_assert(sizeof(RwD3D9ShaderFeatures) == 4);

// Constant-register numbers, 0xFF where the shader has no such register.
struct RwD3D9ShaderSlots {
    uint8_t materialColour;
    uint8_t fog;
    uint8_t effect;      // the first effect register
    uint8_t morph;       // x: weight of the first position, y: of the second
    uint8_t bones;       // the first bone register; bone b's rows from here + 3b
    uint8_t unused[3];   // always 0xFF
};
static_assert(sizeof(RwD3D9ShaderSlots) == 8);

constexpr uint8_t RwD3D9NoShaderSlot = 0xFF;

// Profile codes of the device.
enum RwD3D9ShaderProfile : int32_t {
    RwD3D9ShaderProfileNone = 0,
    RwD3D9ShaderProfileVs11 = 10,
    RwD3D9ShaderProfileVs20 = 20,
    RwD3D9ShaderProfileVs2x = 25,
};

// Empties the cache, fills the effect table and chooses the profile and the
// constant limit from the driver's caps (vs_1_1 also clears the normalised
// declaration types in the driver's caps).
void RwD3D9ShaderSupportOpen();
// Releases every cached shader and empties the cache.
void RwD3D9ShaderCacheClear();
// The cached (or newly generated) shader of the word, or null; slots filled in every case.
D3D9::IDirect3DVertexShader9* RwD3D9GetCachedVertexShader(const RwD3D9ShaderFeatures* features,
                                                          RwD3D9ShaderSlots* slots);
// The same lookup as a pipeline's per-material shader callback; the material is ignored.
D3D9::IDirect3DVertexShader9* RwD3D9ShaderMaterialCallBack(RpMaterial* material,
                                                           const RwD3D9ShaderFeatures* features,
                                                           RwD3D9ShaderSlots* slots);
// A new device shader (the caller owns it) or null; slots filled in every case.
D3D9::IDirect3DVertexShader9* RwD3D9GenerateVertexShader(const RwD3D9ShaderFeatures* features,
                                                         RwD3D9ShaderSlots* slots);
// Constant registers the shader needs apart from its bone matrices.
uint32_t RwD3D9CountShaderConstants(const RwD3D9ShaderFeatures* features);

// The profile and constant limit chosen at the last open.
RwD3D9ShaderProfile RwD3D9GetShaderProfile();
uint32_t RwD3D9GetShaderMaxConstants();
// Fills slots and writes the shader's text for the current profile into
// `text`; false (slots filled, text empty) when there is no profile or the
// word has no text (bone counts 5 to 7).
bool RwD3D9WriteVertexShaderText(const RwD3D9ShaderFeatures* features, RwD3D9ShaderSlots* slots,
                                 std::string& text);
// Entries the cache holds.
uint32_t RwD3D9ShaderCacheCount();
