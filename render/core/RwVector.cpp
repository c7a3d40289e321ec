/*
 * Computes vector lengths, normalisations and matrix transforms, taking square roots from lookup
 * tables. RwVectorPluginAttach registers a block on the engine and keeps its offset; VectorOpen
 * then fills that block with two tables and the default transform routines, and VectorClose frees
 * the tables. Lengths and normalisations sum the squares and look the root up by the float's own
 * bits. The four RwVectorTransform functions call through the routines in the block, so attaching
 * and opening must come before them, while the RwVectorDefault functions use no shared state.
 */
#include "render/core/RwVector.h"

#include "render/core/RwCoreModules.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwMatrix.h"

#include <bit>
#include <cmath>

namespace {

constexpr int32_t TableEntries = 4096;
constexpr uint32_t TableHint = RwHintLifetimeEngine | RwPluginIdVectors;

struct VectorGlobals {
    uint32_t* sqrtTable;
    uint32_t* invSqrtTable;
    RwVectorRoutines routines;
};

// Negative until RwVectorPluginAttach succeeds; VectorState needs the registered offset to find
// the block.
int32_t g_vectorOffset = -1;

VectorGlobals* VectorState() {
    return static_cast<VectorGlobals*>(RwEnginePluginBlock(g_vectorOffset));
}

// Entries 2048 + i cover 1 + i / 2048 (odd exponents), entries i cover
// 2 + i / 1024 (even exponents); each holds the result's bits less the
// exponent part that the lookup adds back.
void BuildTables(uint32_t* sqrtTable, uint32_t* invSqrtTable) {
    for (int32_t i = 0; i < TableEntries / 2; ++i) {
        const double low = 1.0 + i / 2048.0;
        const double high = 2.0 + i / 1024.0;
        // The amount taken off is what the lookup adds back for the same range: 0x1FC00000 for
        // inputs in [1, 2), 0x20000000 for [2, 4). The entry for 1.0 is therefore 0x3F800000 -
        // 0x1FC00000 = 0x1FC00000.
        sqrtTable[2048 + i] = std::bit_cast<uint32_t>(float(std::sqrt(low))) - 0x1FC00000u;
        sqrtTable[i] = std::bit_cast<uint32_t>(float(std::sqrt(high))) - 0x20000000u;
        // The two amounts change places here, because the inverse lookup adds back the inverted
        // exponent.
        invSqrtTable[2048 + i] = std::bit_cast<uint32_t>(float(1.0 / std::sqrt(low))) - 0x20000000u;
        invSqrtTable[i] = std::bit_cast<uint32_t>(float(1.0 / std::sqrt(high))) - 0x1FC00000u;
    }
}

void* VectorOpen(void* instance, int32_t offset, int32_t) {
    auto* globals = reinterpret_cast<VectorGlobals*>(static_cast<char*>(instance) + offset);
    globals->sqrtTable = static_cast<uint32_t*>(RwMalloc(TableEntries * sizeof(uint32_t), TableHint));
    globals->invSqrtTable = static_cast<uint32_t*>(RwMalloc(TableEntries * sizeof(uint32_t), TableHint));
    // Both tables are needed, so one failed allocation gives up the pair, and the null answer
    // reports the failure.
    if (!globals->sqrtTable || !globals->invSqrtTable) {
        RwFree(globals->sqrtTable);
        RwFree(globals->invSqrtTable);
        globals->sqrtTable = globals->invSqrtTable = nullptr;
        RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "square-root tables");
        return nullptr;
    }
    BuildTables(globals->sqrtTable, globals->invSqrtTable);
    globals->routines = {RwVectorDefaultTransformPoint, RwVectorDefaultTransformPoints,
                         RwVectorDefaultTransformVector, RwVectorDefaultTransformVectors};
    return instance;
}

void* VectorClose(void* instance, int32_t offset, int32_t) {
    auto* globals = reinterpret_cast<VectorGlobals*>(static_cast<char*>(instance) + offset);
    RwFree(globals->sqrtTable);
    RwFree(globals->invSqrtTable);
    globals->sqrtTable = globals->invSqrtTable = nullptr;
    return instance;
}

// Adds half a table step (a step is 0x1000 in the float's bits), so that the truncation in
// TableIndex rounds to the nearest entry. A carry out of the mantissa raises the exponent, which
// leads to the correct next entry.
uint32_t HalfStepUp(float value) {
    return std::bit_cast<uint32_t>(value) + 0x800u;
}

// Keeps the lowest exponent bit and the top 11 mantissa bits: 1.0 (exponent 127, odd) gives 2048
// and 2.0 (exponent 128) gives 0.
uint32_t TableIndex(uint32_t v) {
    return (v >> 12) & 0xFFFu;
}

float SquaredLength(const RwV3d* v) {
    return v->x * v->x + v->y * v->y + v->z * v->z;
}

float SquaredLength(const RwV2d* v) {
    return v->x * v->x + v->y * v->y;
}

}  // namespace

float RwTableSqrt(float value) {
    if (std::bit_cast<uint32_t>(value) == 0)
        return 0.0f;
    const uint32_t v = HalfStepUp(value);
    // Shifting right by one halves the exponent, and the mask drops the sign and mantissa. For
    // 4.0, v is 0x40800800: entry 2048 holds 0x1FC00000, plus 0x20400000 makes 0x40000000, which
    // is 2.0.
    return std::bit_cast<float>(VectorState()->sqrtTable[TableIndex(v)] + ((v >> 1) & 0x3FC00000u));
}

float RwTableInvSqrt(float value) {
    if (std::bit_cast<uint32_t>(value) == 0)
        return 0.0f;
    const uint32_t v = HalfStepUp(value);
    // Inverting the bits negates the exponent before it is halved. For 4.0, entry 2048 holds
    // 0x1F800000, plus 0x1F800000 makes 0x3F000000, which is 0.5.
    return std::bit_cast<float>(VectorState()->invSqrtTable[TableIndex(v)] + ((~v >> 1) & 0x3FC00000u));
}

float RwVector2Length(const RwV2d* vector) {
    return RwTableSqrt(SquaredLength(vector));
}

float RwVector3Length(const RwV3d* vector) {
    return RwTableSqrt(SquaredLength(vector));
}

// For (3, 4) the squared length is 25, the length 5 and the factor 0.2, giving (0.6, 0.8). Both
// lookups give 0 for a zero vector, so `out` is already zero when the error is raised.
float RwVector2Normalize(RwV2d* out, const RwV2d* in) {
    const float squared = SquaredLength(in);
    const float length = RwTableSqrt(squared);
    const float factor = RwTableInvSqrt(squared);
    out->x = in->x * factor;
    out->y = in->y * factor;
    if (length <= 0.0f)
        RwErrorRaise(RwPluginIdEngineCore, RwErrZeroLengthVector, "normalising a zero 2D vector");
    return length;
}

float RwVector3Normalize(RwV3d* out, const RwV3d* in) {
    const float squared = SquaredLength(in);
    const float length = RwTableSqrt(squared);
    const float factor = RwTableInvSqrt(squared);
    out->x = in->x * factor;
    out->y = in->y * factor;
    out->z = in->z * factor;
    if (length <= 0.0f)
        RwErrorRaise(RwPluginIdEngineCore, RwErrZeroLengthVector, "normalising a zero 3D vector");
    return length;
}

float RwVector3NormalizeQuick(RwV3d* out, const RwV3d* in) {
    const float factor = RwTableInvSqrt(SquaredLength(in));
    out->x = in->x * factor;
    out->y = in->y * factor;
    out->z = in->z * factor;
    return factor;
}

RwV3d* RwVectorTransformPoint(RwV3d* out, const RwV3d* in, const RwMatrix* matrix) {
    return VectorState()->routines.point(out, in, matrix);
}

RwV3d* RwVectorTransformPoints(RwV3d* out, const RwV3d* in, int32_t count, const RwMatrix* matrix) {
    return VectorState()->routines.points(out, in, count, matrix);
}

RwV3d* RwVectorTransformVector(RwV3d* out, const RwV3d* in, const RwMatrix* matrix) {
    return VectorState()->routines.vector(out, in, matrix);
}

RwV3d* RwVectorTransformVectors(RwV3d* out, const RwV3d* in, int32_t count, const RwMatrix* matrix) {
    return VectorState()->routines.vectors(out, in, count, matrix);
}

RwBool RwVectorSetTransformRoutines(RwVectorTransformPointFunc point, RwVectorTransformPointsFunc points,
                                    RwVectorTransformPointFunc vector, RwVectorTransformPointsFunc vectors) {
    RwVectorRoutines& routines = VectorState()->routines;
    // All four entries are written on each call, so a caller that wants to change one must pass
    // the other three from RwVectorGetTransformRoutines, or they fall back to the defaults.
    routines.point = point ? point : RwVectorDefaultTransformPoint;
    routines.points = points ? points : RwVectorDefaultTransformPoints;
    routines.vector = vector ? vector : RwVectorDefaultTransformVector;
    routines.vectors = vectors ? vectors : RwVectorDefaultTransformVectors;
    return 1;
}

RwVectorRoutines RwVectorGetTransformRoutines() {
    return VectorState()->routines;
}

RwV3d* RwVectorDefaultTransformPoint(RwV3d* out, const RwV3d* in, const RwMatrix* m) {
    // The copy lets `out` be `in`: out->x is written before the y and z rows read the source's x.
    const RwV3d p = *in;
    out->x = p.x * m->right.x + p.y * m->up.x + p.z * m->at.x + m->pos.x;
    out->y = p.x * m->right.y + p.y * m->up.y + p.z * m->at.y + m->pos.y;
    out->z = p.x * m->right.z + p.y * m->up.z + p.z * m->at.z + m->pos.z;
    return out;
}

RwV3d* RwVectorDefaultTransformPoints(RwV3d* out, const RwV3d* in, int32_t count, const RwMatrix* matrix) {
    // Calls the default routine directly, so replacing only the point routine does not change this
    // one. A destination that overlaps the source from a later element would overwrite points not
    // read yet.
    for (int32_t i = 0; i < count; ++i)
        RwVectorDefaultTransformPoint(&out[i], &in[i], matrix);
    return out;
}

// Leaves out the matrix's position, so directions are rotated and scaled but not moved.
RwV3d* RwVectorDefaultTransformVector(RwV3d* out, const RwV3d* in, const RwMatrix* m) {
    const RwV3d v = *in;
    out->x = v.x * m->right.x + v.y * m->up.x + v.z * m->at.x;
    out->y = v.x * m->right.y + v.y * m->up.y + v.z * m->at.y;
    out->z = v.x * m->right.z + v.y * m->up.z + v.z * m->at.z;
    return out;
}

RwV3d* RwVectorDefaultTransformVectors(RwV3d* out, const RwV3d* in, int32_t count, const RwMatrix* matrix) {
    for (int32_t i = 0; i < count; ++i)
        RwVectorDefaultTransformVector(&out[i], &in[i], matrix);
    return out;
}

// Has to run before the engine opens its plugins, since VectorOpen is called through this
// registration.
bool RwVectorPluginAttach() {
    g_vectorOffset = RwEngineRegisterPlugin(sizeof(VectorGlobals), RwPluginIdVectors, VectorOpen, VectorClose);
    return g_vectorOffset >= 0;
}
