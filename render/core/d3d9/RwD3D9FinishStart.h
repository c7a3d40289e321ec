#pragma once

#include "render/core/RwCPU.h"
#include "render/core/RwTypes.h"
#include "render/core/RwVector.h"

// The floating-point environment and routine choice of the Direct3D 9 driver.
// Finish start, in order: x87 single precision with all exceptions masked
// (the previous control word saved), flush to zero with SSE, the portable
// matrix multiply, and the transform set for the processor. The portable
// routines stand in for the x87 set: they compute in the formulas' order.

// Set B with SSE2 and without 3DNow!, set A with SSE otherwise, else the portable set.
RwVectorRoutines RwD3D9TransformRoutinesFor(const RwCPUFeatures& features);

// Reads the processor's features and finishes the start; answers 1.
RwBool RwD3D9FinishStart();
// At driver stop: restores the saved x87 control word and, with SSE, clears flush to zero.
void RwD3D9RestoreFloatingPoint();
