/*
 * Puts the processor's floating-point unit into the mode the driver runs in and installs the
 * matrix and vector routines that suit it, with a counterpart that undoes the floating-point part
 * at stop.
 */
#include "render/core/d3d9/RwD3D9FinishStart.h"

#include "render/core/RwFPU.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwSSETransforms.h"

RwVectorRoutines RwD3D9TransformRoutinesFor(const RwCPUFeatures& features) {
    // A processor that reports SSE2 together with 3DNow! falls through to the SSE set.
    if (features.sse2 && !features.has3DNow)
        return {RwSSE2TransformPoint, RwSSE2TransformPoints, RwSSE2TransformVector, RwSSE2TransformVectors};
    if (features.sse)
        return {RwSSETransformPoint, RwSSETransformPoints, RwSSETransformVector, RwSSETransformVectors};
    return {RwVectorDefaultTransformPoint, RwVectorDefaultTransformPoints, RwVectorDefaultTransformVector,
            RwVectorDefaultTransformVectors};
}

RwBool RwD3D9FinishStart() {
    const RwCPUFeatures features = RwCPUReadFeatures();
    RwFPUSetSinglePrecision();
    if (features.sse)
        RwSSESetFlushToZero(true);
    RwMatrixSetMultiplyRoutine(RwMatrixDefaultMultiply);
    const RwVectorRoutines routines = RwD3D9TransformRoutinesFor(features);
    RwVectorSetTransformRoutines(routines.point, routines.points, routines.vector, routines.vectors);
    return 1;
}

// Leaves the installed matrix and vector routines in place.
void RwD3D9RestoreFloatingPoint() {
    RwFPURestoreControlWord();
    if (RwCPUHasSSE())
        RwSSESetFlushToZero(false);
}
