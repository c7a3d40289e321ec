#pragma once

#include "platform/d3d9/DeviceState.h"
#include "platform/d3d9/VertexLayout.h"

#include <string>
#include <vector>

namespace D3D9 {

// What the fixed function of one draw does, as far as it changes the
// program: every field a byte, so that the whole record is the cache key.
// Values (matrices, colours, fog distances) are uniforms, not part of it.
struct FixedFunctionKey {
    enum TextureKind : uint8_t { kNoTexture = 0, kTexture2D = 1, kCubeTexture = 2 };
    struct Stage {
        uint8_t colourOp, colourArg1, colourArg2, alphaOp, alphaArg1, alphaArg2, texture, texCoordSet;
    };

    uint8_t pretransformed = 0;
    uint8_t hasNormal = 0, hasDiffuse = 0, hasSpecular = 0;
    // Sets the vertices carry (bit per set).
    uint8_t texCoordSets = 0;
    uint8_t lighting = 0, normalizeNormals = 0;
    // D3DMCS_ sources after COLORVERTEX and the vertex's colours are taken into account.
    uint8_t diffuseSource = 0, ambientSource = 0, emissiveSource = 0;
    uint8_t lightCount = 0;
    uint8_t lightTypes[8] = {};
    // D3DFOG_ modes, D3DFOG_NONE when fog is off.
    uint8_t vertexFog = 0, tableFog = 0, rangeFog = 0;
    uint8_t flat = 0, specularEnable = 0, alphaFunc = 0;
    uint8_t stageCount = 0;
    Stage stages[8] = {};

    std::string Bytes() const { return std::string(reinterpret_cast<const char*>(this), sizeof(*this)); }
};
static_assert(sizeof(FixedFunctionKey) == 90, "the key is bytes without padding");

constexpr uint32_t kMaxFixedFunctionLights = 8;

// Indices of the enabled lights that light a draw, in index order, at most eight.
std::vector<uint32_t> ActiveLights(const DeviceState& state);

// The key of a draw. textureKinds: what each stage's bound texture samples as.
FixedFunctionKey MakeKey(const DeviceState& state, const VertexLayout& layout, const uint8_t textureKinds[8]);

// GLSL 4.50 sources of the key's program. Attribute locations: 0 position,
// 1 normal, 2 diffuse, 3 specular, 4 + n texture co-ordinate set n; sampler
// "uTexture<n>" reads stage n's texture.
std::string VertexSource(const FixedFunctionKey& key);
std::string FragmentSource(const FixedFunctionKey& key);

}  // namespace D3D9
