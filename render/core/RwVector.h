#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

struct RwMatrix;

// Vectors and the vector module (engine plugin 0x401). Square roots come from
// two 4,096-entry tables built when the engine starts; the four transforms go
// through routines held in the module's block, which the display driver may
// replace at start. Every function here needs a started engine. Routines read
// a source vector completely before writing its destination, so a destination
// may equal its source; the array forms need a count of at least 1.
struct RwV2d {
    float x;
    float y;
};

struct RwV3d {
    float x;
    float y;
    float z;
};

using RwVectorTransformPointFunc = RwV3d* (*)(RwV3d* out, const RwV3d* in, const RwMatrix* matrix);
using RwVectorTransformPointsFunc = RwV3d* (*)(RwV3d* out, const RwV3d* in, int32_t count, const RwMatrix* matrix);

// The module's four transform routines: point, points, vector, vectors.
struct RwVectorRoutines {
    RwVectorTransformPointFunc point;
    RwVectorTransformPointsFunc points;
    RwVectorTransformPointFunc vector;
    RwVectorTransformPointsFunc vectors;
};

// Approximations from the tables; 0 gives 0 and the sign is ignored.
float RwTableSqrt(float value);
float RwTableInvSqrt(float value);

float RwVector2Length(const RwV2d* vector);
float RwVector3Length(const RwV3d* vector);
// Answer the source's length; a zero source raises error 25 and gives zero.
float RwVector2Normalize(RwV2d* out, const RwV2d* in);
float RwVector3Normalize(RwV3d* out, const RwV3d* in);
// Answers the scale factor used; no length, no error.
float RwVector3NormalizeQuick(RwV3d* out, const RwV3d* in);

RwV3d* RwVectorTransformPoint(RwV3d* out, const RwV3d* in, const RwMatrix* matrix);
RwV3d* RwVectorTransformPoints(RwV3d* out, const RwV3d* in, int32_t count, const RwMatrix* matrix);
RwV3d* RwVectorTransformVector(RwV3d* out, const RwV3d* in, const RwMatrix* matrix);
RwV3d* RwVectorTransformVectors(RwV3d* out, const RwV3d* in, int32_t count, const RwMatrix* matrix);

// Replaces the module's routines; a null routine restores its default.
RwBool RwVectorSetTransformRoutines(RwVectorTransformPointFunc point, RwVectorTransformPointsFunc points,
                                    RwVectorTransformPointFunc vector, RwVectorTransformPointsFunc vectors);
// The routines installed now.
RwVectorRoutines RwVectorGetTransformRoutines();

// The portable routines, computed in the formulas' order in single precision.
RwV3d* RwVectorDefaultTransformPoint(RwV3d* out, const RwV3d* in, const RwMatrix* matrix);
RwV3d* RwVectorDefaultTransformPoints(RwV3d* out, const RwV3d* in, int32_t count, const RwMatrix* matrix);
RwV3d* RwVectorDefaultTransformVector(RwV3d* out, const RwV3d* in, const RwMatrix* matrix);
RwV3d* RwVectorDefaultTransformVectors(RwV3d* out, const RwV3d* in, int32_t count, const RwMatrix* matrix);

// Registers the vector module on the engine; false on failure.
bool RwVectorPluginAttach();
