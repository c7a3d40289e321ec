#pragma once

#include "render/core/RwTypes.h"

// The driver's finish-start step (request 17) and its undoing at stop: the
// floating-point environment the renderer runs under. Finish start switches
// the x87 unit to single precision with all exceptions masked and sets the
// SSE flush-to-zero bit, keeping what was there; the stop step puts back the
// saved control word and clears flush-to-zero. The game logic runs each turn
// under its own MXCSR, so none of this reaches it.
RwBool RwD3D9FinishStart();
void RwD3D9RestoreFloatingPoint();
