#include "render/world/anim/RpSkinDeform.h"

#include "render/world/anim/RpSkin.h"
#include "render/world/anim/RpSkinDeformInternal.h"

#include <cstring>

namespace {

constexpr uint32_t OneBits = 0x3F800000;  // 1.0f

uint32_t Bits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Plain palette entries: 16 floats a bone, rows x, y, z of (right, up, at, pos).
const float* Entry(const float* palette, uint32_t bone) {
    return palette + bone * 16;
}

void AddPoint(float* out, const float* m, const RwV3d& v, float w) {
    for (int k = 0; k < 3; ++k)
        out[k] += w * (m[k * 4] * v.x + m[k * 4 + 1] * v.y + m[k * 4 + 2] * v.z + m[k * 4 + 3]);
}

void AddVector(float* out, const float* m, const RwV3d& v, float w) {
    for (int k = 0; k < 3; ++k)
        out[k] += w * (m[k * 4] * v.x + m[k * 4 + 1] * v.y + m[k * 4 + 2] * v.z);
}

// One vertex through up to four bones; `count` bones with the weights given.
void Blend(const float* palette, const uint32_t indices, const float* weights, int count, const RwV3d& position,
           const RwV3d* normal, uint8_t* out) {
    float p[3] = {0, 0, 0};
    float n[3] = {0, 0, 0};
    for (int k = 0; k < count; ++k) {
        const float* m = Entry(palette, (indices >> (8 * k)) & 0xFF);
        AddPoint(p, m, position, weights[k]);
        if (normal)
            AddVector(n, m, *normal, weights[k]);
    }
    std::memcpy(out, p, sizeof(p));
    if (normal)
        std::memcpy(out + 12, n, sizeof(n));
}

}  // namespace

// The bones a vertex blends over: all of weight 1 unless its first weight is below 1;
// then two, a third when w2 > 0 and a fourth when w3 > 0 as well.
int RpSkinDeformBones(int32_t maxWeights, const float* w) {
    if (maxWeights == 1 || Bits(w[0]) >= OneBits)
        return 1;
    if (maxWeights == 2 || Bits(w[2]) == 0)
        return 2;
    return Bits(w[3]) != 0 ? 4 : 3;
}

void RpSkinDeformPlain(const RpSkin* skin, const float* palette, const RwV3d* positions, const RwV3d* normals,
                       void* destination, uint32_t stride) {
    auto* out = static_cast<uint8_t*>(destination);
    const float one[4] = {1, 0, 0, 0};
    const bool oneBone = skin->maxWeights == 1 && skin->numUsedBones == 1;
    for (int32_t v = 0; v < skin->numVertices; ++v, out += stride) {
        const float* w = skin->vertexBoneWeights + v * 4;
        uint32_t indices = skin->vertexBoneIndices[v];
        if (oneBone)
            indices = skin->usedBones[0];
        const int count = RpSkinDeformBones(skin->maxWeights, w);
        Blend(palette, indices, count == 1 ? one : w, count, positions[v], normals ? normals + v : nullptr, out);
    }
}
