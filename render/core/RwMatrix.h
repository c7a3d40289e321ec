#pragma once

#include "render/core/RwTypes.h"
#include "render/core/RwVector.h"

#include <cstdint>

// Affine matrices and the matrix module (engine plugin 0x402). Vectors are
// rows: a point p maps to p.x * right + p.y * up + p.z * at + pos, and a x b
// applies a first. The flags word says what short cuts are safe; every
// operation here keeps it by its own rule, and code that writes the numbers
// directly clears it with RwMatrixUpdate. Combine values: 0 replace, 1
// pre-combine (the transform acts first), 2 post-combine; any other value
// raises 0x80000003 and answers null with the matrix untouched. Every
// function needs a started engine.
struct RwMatrix {
    RwV3d right;
    uint32_t flags;
    RwV3d up;
    uint32_t pad1;
    RwV3d at;
    uint32_t pad2;
    RwV3d pos;
    uint32_t pad3;
};
static_assert(sizeof(RwMatrix) == 64);

constexpr uint32_t RwMatrixFlagNormal = 0x1;      // the axis rows have unit length
constexpr uint32_t RwMatrixFlagOrthogonal = 0x2;  // the axis rows are mutually orthogonal
constexpr uint32_t RwMatrixFlagIdentity = 0x20000;
constexpr uint32_t RwMatrixFlagRotation = RwMatrixFlagNormal | RwMatrixFlagOrthogonal;
constexpr uint32_t RwMatrixFlagsIdentity = RwMatrixFlagIdentity | RwMatrixFlagRotation;

enum RwOpCombineType : int32_t {
    RwCombineReplace = 0,
    RwCombinePreConcat = 1,
    RwCombinePostConcat = 2,
};

// Largest error measures that still count as normal, orthogonal and identity.
struct RwMatrixTolerance {
    float normal;
    float orthogonal;
    float identity;
};

// The multiply routine: out = a x b; out differs from both.
using RwMatrixMultiplyFunc = void (*)(RwMatrix* out, const RwMatrix* a, const RwMatrix* b);

// An identity matrix from the module's free list, or null.
RwMatrix* RwMatrixCreate();
RwBool RwMatrixDestroy(RwMatrix* matrix);
// Sets `matrix` to the identity (flags 0x20003).
RwMatrix* RwMatrixSetIdentity(RwMatrix* matrix);
// Clears the identity and both axis flags after a direct write.
void RwMatrixUpdate(RwMatrix* matrix);
// Recomputes the flags against `tolerance` (null: the module's).
RwMatrix* RwMatrixOptimize(RwMatrix* matrix, const RwMatrixTolerance* tolerance);
// out = a x b, with the identity short cut; out must differ from a and b.
RwMatrix* RwMatrixMultiply(RwMatrix* out, const RwMatrix* a, const RwMatrix* b);
RwMatrix* RwMatrixInvert(RwMatrix* out, const RwMatrix* in);
RwMatrix* RwMatrixOrthoNormalize(RwMatrix* out, const RwMatrix* in);
// Rotation about the unit `axis`, given 1 - cos and sin.
RwMatrix* RwMatrixRotateByCosineSine(RwMatrix* matrix, const RwV3d* axis, float oneMinusCosine, float sine,
                                     int32_t combine);
RwMatrix* RwMatrixRotate(RwMatrix* matrix, const RwV3d* axis, float degrees, int32_t combine);
RwMatrix* RwMatrixScale(RwMatrix* matrix, const RwV3d* scale, int32_t combine);
RwMatrix* RwMatrixTranslate(RwMatrix* matrix, const RwV3d* translation, int32_t combine);
RwMatrix* RwMatrixTransform(RwMatrix* matrix, const RwMatrix* transform, int32_t combine);
// Of the 3 x 3 part.
float RwMatrixDeterminant(const RwMatrix* matrix);
// Sum of (|row|^2 - 1)^2 over the axis rows.
float RwMatrixNormalError(const RwMatrix* matrix);
// Sum of the squared dot products of the axis pairs.
float RwMatrixOrthogonalError(const RwMatrix* matrix);
// Sum of the squared differences from the identity, pos included.
float RwMatrixIdentityError(const RwMatrix* matrix);
// Null restores the default routine.
RwBool RwMatrixSetMultiplyRoutine(RwMatrixMultiplyFunc routine);
RwMatrixMultiplyFunc RwMatrixGetMultiplyRoutine();
// The portable product in the formula's order.
void RwMatrixDefaultMultiply(RwMatrix* out, const RwMatrix* a, const RwMatrix* b);

// Registers the matrix module on the engine; false on failure.
bool RwMatrixPluginAttach();
