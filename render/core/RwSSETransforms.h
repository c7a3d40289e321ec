#pragma once

#include "render/core/RwVector.h"

#include <cstdint>

// The SSE transform routines, two sets with the vector module's signatures.
// They load the matrix rows with aligned loads when the matrix lies at a
// multiple of 16 bytes and unaligned loads otherwise, copy each row's third
// lane over its fourth so the flags and spare words never enter the
// arithmetic, and load each vector completely before storing its result (out
// may equal in). Points: (z * at + y * up) + (x * right + pos); vectors:
// z * at + (y * up + x * right), in single precision. Set A stores x and y as
// one 8-byte store and z alone; set B stores each component on its own. A
// count of 0 does nothing.
RwV3d* RwSSETransformPoint(RwV3d* out, const RwV3d* in, const RwMatrix* matrix);
RwV3d* RwSSETransformPoints(RwV3d* out, const RwV3d* in, int32_t count, const RwMatrix* matrix);
RwV3d* RwSSETransformVector(RwV3d* out, const RwV3d* in, const RwMatrix* matrix);
RwV3d* RwSSETransformVectors(RwV3d* out, const RwV3d* in, int32_t count, const RwMatrix* matrix);

RwV3d* RwSSE2TransformPoint(RwV3d* out, const RwV3d* in, const RwMatrix* matrix);
RwV3d* RwSSE2TransformPoints(RwV3d* out, const RwV3d* in, int32_t count, const RwMatrix* matrix);
RwV3d* RwSSE2TransformVector(RwV3d* out, const RwV3d* in, const RwMatrix* matrix);
RwV3d* RwSSE2TransformVectors(RwV3d* out, const RwV3d* in, int32_t count, const RwMatrix* matrix);
