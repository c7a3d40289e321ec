/*
 * Skins vertices on the processor by blending matrices before transforming. For each vertex the
 * bone matrices are loaded from the palette, summed by weight, and the sum is applied once to the
 * position and, when given, the normal. RpSkinDeformBones picks the bone count, the same choice
 * the plain routine makes.
 */
#include "render/world/anim/RpSkin.h"
#include "render/world/anim/RpSkinDeform.h"
#include "render/world/anim/RpSkinDeformInternal.h"

#include <cstring>
#include <xmmintrin.h>

namespace {

// An SSE palette entry: the four vectors of the bone's matrix, the fourth words 0.
struct SMatrix {
    __m128 right, up, at, pos;
};

SMatrix Load(const float* palette, uint32_t bone) {
    const float* m = palette + bone * 16;
    return {_mm_loadu_ps(m), _mm_loadu_ps(m + 4), _mm_loadu_ps(m + 8), _mm_loadu_ps(m + 12)};
}

void Accumulate(SMatrix& sum, const SMatrix& m, float weight) {
    const __m128 w = _mm_set1_ps(weight);
    sum.right = _mm_add_ps(sum.right, _mm_mul_ps(m.right, w));
    sum.up = _mm_add_ps(sum.up, _mm_mul_ps(m.up, w));
    sum.at = _mm_add_ps(sum.at, _mm_mul_ps(m.at, w));
    sum.pos = _mm_add_ps(sum.pos, _mm_mul_ps(m.pos, w));
}

__m128 Rotate(const SMatrix& m, const RwV3d& v) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(m.right, _mm_set1_ps(v.x)), _mm_mul_ps(m.up, _mm_set1_ps(v.y))),
                      _mm_mul_ps(m.at, _mm_set1_ps(v.z)));
}

// Goes through a local array because a direct four-lane store would write 16 bytes and touch
// whatever follows the 12 at `out`.
void Store(uint8_t* out, __m128 value) {
    float lanes[4];
    _mm_storeu_ps(lanes, value);
    std::memcpy(out, lanes, 12);
}

}  // namespace

void RpSkinDeformSSE(const RpSkin* skin, const float* palette, const RwV3d* positions, const RwV3d* normals,
                     void* destination, uint32_t stride) {
    auto* out = static_cast<uint8_t*>(destination);
    const bool oneBone = skin->maxWeights == 1 && skin->numUsedBones == 1;
    for (int32_t v = 0; v < skin->numVertices; ++v, out += stride) {
        const float* w = skin->vertexBoneWeights + v * 4;
        // Byte k of the word is the bone of weight k: 0x00000201 blends bone 1 by w[0] and bone 2
        // by w[1].
        const uint32_t indices = oneBone ? skin->usedBones[0] : skin->vertexBoneIndices[v];
        const int count = RpSkinDeformBones(skin->maxWeights, w);
        SMatrix m = Load(palette, indices & 0xFF);
        // A single bone keeps its matrix as loaded, so it acts at full weight whatever w[0] holds.
        if (count > 1) {
            SMatrix sum = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
            Accumulate(sum, m, w[0]);
            for (int k = 1; k < count; ++k)
                Accumulate(sum, Load(palette, (indices >> (8 * k)) & 0xFF), w[k]);
            m = sum;
        }
        Store(out, _mm_add_ps(Rotate(m, positions[v]), m.pos));
        if (normals)
            Store(out + 12, Rotate(m, normals[v]));
    }
}
