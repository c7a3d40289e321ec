/*
 * Multiplies points and vectors by a matrix with SSE registers, four lanes at a time. The public
 * functions are thin instances of two templates, one for a single element and one for an array,
 * which choose whether the position row is added and how the result is stored. Both load the
 * matrix into Rows first and pass each element through TransformOne.
 */
#include "render/core/RwSSETransforms.h"

#include "render/core/RwMatrix.h"

#include <emmintrin.h>

namespace {

struct Rows {
    __m128 right;
    __m128 up;
    __m128 at;
    __m128 pos;
};

// Keeps the row's non-coordinate word out of the arithmetic.
__m128 ThirdOverFourth(__m128 row) {
    // The selector gives lanes 0, 1, 2, 2, so (x, y, z, w) becomes (x, y, z, z). An integer flag
    // word read as a float could be a NaN or a denormal and slow the arithmetic or raise
    // exceptions in a lane nobody reads.
    return _mm_shuffle_ps(row, row, _MM_SHUFFLE(2, 2, 1, 0));
}

Rows LoadRows(const RwMatrix* matrix) {
    const float* f = reinterpret_cast<const float*>(matrix);
    // _mm_load_ps faults on an address that is not a multiple of 16. Rows are four floats, or 16
    // bytes, apart, so testing the first one settles all four: a matrix at 0x1010 takes this path,
    // one at 0x1008 the other.
    if ((reinterpret_cast<uintptr_t>(matrix) & 15) == 0)
        return {ThirdOverFourth(_mm_load_ps(f)), ThirdOverFourth(_mm_load_ps(f + 4)),
                ThirdOverFourth(_mm_load_ps(f + 8)), ThirdOverFourth(_mm_load_ps(f + 12))};
    return {ThirdOverFourth(_mm_loadu_ps(f)), ThirdOverFourth(_mm_loadu_ps(f + 4)),
            ThirdOverFourth(_mm_loadu_ps(f + 8)), ThirdOverFourth(_mm_loadu_ps(f + 12))};
}

// Set A: x and y in one 8-byte store, then z.
void StorePairThenZ(RwV3d* out, __m128 result) {
    _mm_storel_pi(reinterpret_cast<__m64*>(out), result);
    // _mm_movehl_ps brings the upper half down, so z lands in lane 0. The two stores write 12
    // bytes in total; a full 16-byte store would run into the next array element.
    _mm_store_ss(&out->z, _mm_movehl_ps(result, result));
}

// Brings the wanted lane down to lane 0, where _mm_store_ss reads it; the other lanes hold
// leftovers. The shuffle needs its selector as a compile-time constant, hence one case per lane.
// The casts only relabel the bits.
__m128 Lane(__m128 value, int lane) {
    switch (lane) {
    case 1:
        return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(value), 1));
    case 2:
        return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(value), 2));
    default:
        return value;
    }
}

// Set B: each component on its own.
void StoreEach(RwV3d* out, __m128 result) {
    _mm_store_ss(&out->x, result);
    _mm_store_ss(&out->y, Lane(result, 1));
    _mm_store_ss(&out->z, Lane(result, 2));
}

using Store = void (*)(RwV3d*, __m128);

// All three components are read before StoreResult writes, which is what allows out and in to be
// the same. With unit axes and pos (10, 0, 0), the input (1, 2, 3) gives (11, 2, 3) as a point and
// stays (1, 2, 3) as a vector.
template <bool AddPos, Store StoreResult>
void TransformOne(RwV3d* out, const RwV3d* in, const Rows& rows) {
    const __m128 x = _mm_set1_ps(in->x);
    const __m128 y = _mm_set1_ps(in->y);
    const __m128 z = _mm_set1_ps(in->z);
    __m128 result;
    if constexpr (AddPos)
        result = _mm_add_ps(_mm_add_ps(_mm_mul_ps(z, rows.at), _mm_mul_ps(y, rows.up)),
                            _mm_add_ps(_mm_mul_ps(x, rows.right), rows.pos));
    else
        result = _mm_add_ps(_mm_mul_ps(z, rows.at), _mm_add_ps(_mm_mul_ps(y, rows.up), _mm_mul_ps(x, rows.right)));
    StoreResult(out, result);
}

template <bool AddPos, Store StoreResult>
RwV3d* TransformSingle(RwV3d* out, const RwV3d* in, const RwMatrix* matrix) {
    TransformOne<AddPos, StoreResult>(out, in, LoadRows(matrix));
    return out;
}

template <bool AddPos, Store StoreResult>
RwV3d* TransformArray(RwV3d* out, const RwV3d* in, int32_t count, const RwMatrix* matrix) {
    // Loaded once for the whole array, and even when count is 0, so matrix must be readable. An
    // output that starts partway into the input would overwrite elements before they are read;
    // equal pointers are fine.
    const Rows rows = LoadRows(matrix);
    for (int32_t i = 0; i < count; ++i)
        TransformOne<AddPos, StoreResult>(&out[i], &in[i], rows);
    return out;
}

}  // namespace

RwV3d* RwSSETransformPoint(RwV3d* out, const RwV3d* in, const RwMatrix* matrix) {
    return TransformSingle<true, StorePairThenZ>(out, in, matrix);
}

RwV3d* RwSSETransformPoints(RwV3d* out, const RwV3d* in, int32_t count, const RwMatrix* matrix) {
    return TransformArray<true, StorePairThenZ>(out, in, count, matrix);
}

RwV3d* RwSSETransformVector(RwV3d* out, const RwV3d* in, const RwMatrix* matrix) {
    return TransformSingle<false, StorePairThenZ>(out, in, matrix);
}

RwV3d* RwSSETransformVectors(RwV3d* out, const RwV3d* in, int32_t count, const RwMatrix* matrix) {
    return TransformArray<false, StorePairThenZ>(out, in, count, matrix);
}

RwV3d* RwSSE2TransformPoint(RwV3d* out, const RwV3d* in, const RwMatrix* matrix) {
    return TransformSingle<true, StoreEach>(out, in, matrix);
}

RwV3d* RwSSE2TransformPoints(RwV3d* out, const RwV3d* in, int32_t count, const RwMatrix* matrix) {
    return TransformArray<true, StoreEach>(out, in, count, matrix);
}

RwV3d* RwSSE2TransformVector(RwV3d* out, const RwV3d* in, const RwMatrix* matrix) {
    return TransformSingle<false, StoreEach>(out, in, matrix);
}

RwV3d* RwSSE2TransformVectors(RwV3d* out, const RwV3d* in, int32_t count, const RwMatrix* matrix) {
    return TransformArray<false, StoreEach>(out, in, count, matrix);
}
