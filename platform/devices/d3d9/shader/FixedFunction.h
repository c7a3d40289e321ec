#pragma once

#include "platform/devices/d3d9/DeviceState.h"
#include "platform/devices/d3d9/VertexLayout.h"

#include <string>
#include <vector>

namespace D3D9 {

// What the fixed function of one draw does, as far as it changes the
// program: every field a byte, so that the whole record is the cache key.
// Values (matrices, colours, fog distances) are uniforms, not part of it.
struct FixedFunctionKey {
    enum TextureKind : uint8_t { kNoTexture = 0, kTexture2D = 1, kCubeTexture = 2 };
    // Where a stage's co-ordinates come from: a set of the vertices, or made in camera space.
    enum CoordSource : uint8_t { kFromSet = 0, kCameraNormal = 1, kCameraPosition = 2, kCameraReflection = 3 };
    struct Stage {
        uint8_t colourOp, colourArg1, colourArg2, alphaOp, alphaArg1, alphaArg2, texture, texCoordSet;
        // The third arguments, kept only for the operations that read them.
        uint8_t colourArg0, alphaArg0;
        uint8_t coordSource;
        // Components of the set the stage reads (1 to 4, 0 when the vertices lack it).
        uint8_t setComponents;
        // Components the texture matrix gives (1 to 4), 0 when there is none.
        uint8_t transformCount;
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
    // Point lists: the program sizes the points; sprites take their co-ordinates
    // across the point; the size comes from the vertices and scales with distance.
    uint8_t points = 0, pointSprite = 0, hasPointSize = 0, pointScale = 0;
    // Reflection vectors towards a viewer at the eye rather than far along z.
    uint8_t localViewer = 0;
    uint8_t stageCount = 0;
    Stage stages[8] = {};

    std::string Bytes() const { return std::string(reinterpret_cast<const char*>(this), sizeof(*this)); }
};
static_assert(sizeof(FixedFunctionKey) == 135, "the key is bytes without padding");

constexpr uint32_t kMaxFixedFunctionLights = 8;

// Indices of the enabled lights that light a draw, in index order, at most eight.
std::vector<uint32_t> ActiveLights(const DeviceState& state);

// The key of a draw. textureKinds: what each stage's bound texture samples as.
// shaderStages: the stages a pixel shader samples up to (0 without one); they
// are all taken, whatever their operations, which the key then leaves 0.
FixedFunctionKey MakeKey(const DeviceState& state, const VertexLayout& layout, const uint8_t textureKinds[8],
                         D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST, uint32_t shaderStages = 0);

// The D3DTEXOPCAPS_ bits of the stage operations the programs carry out.
DWORD GeneratedTextureOps();
// D3D_OK when every enabled stage's colour and alpha operation is generated and
// in opCaps, else D3DERR_UNSUPPORTEDTEXTUREOP.
HRESULT ValidateStages(const DeviceState& state, DWORD opCaps);

// GLSL 4.50 sources of the key's program. Attribute locations: 0 position,
// 1 normal, 2 diffuse, 3 specular, 4 + n texture co-ordinate set n, 12 point
// size; sampler "uTexture<n>" reads stage n's texture, "uTextureMatrix<n>"
// is stage n's texture transform (rows of the device's matrix as columns).
std::string VertexSource(const FixedFunctionKey& key);
std::string FragmentSource(const FixedFunctionKey& key);
// What every fragment program of the key starts with (version, inputs from
// the vertex program, samplers of the textured stages, alpha-test and fog
// uniforms, output) and ends with (alpha test and fog applied to
// "vec4 current", then the end of main).
std::string FragmentInputs(const FixedFunctionKey& key);
std::string FragmentFinish(const FixedFunctionKey& key);

}  // namespace D3D9
