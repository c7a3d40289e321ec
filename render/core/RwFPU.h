#pragma once

#include <cstdint>

// The floating-point control of the rendering engine. These act on the x87
// control word only (precision and exception masks); the SSE control word is
// left alone except for the flush-to-zero bit that the display driver sets at
// start and clears at stop. The game logic sets its own SSE mode for every
// turn, so nothing here reaches its arithmetic.

// Saves the x87 control word, then switches to single precision with all six
// exceptions masked.
void RwFPUSetSinglePrecision();
// Restores the word saved by RwFPUSetSinglePrecision (nothing before the first save).
void RwFPURestoreControlWord();
// Single precision with all exceptions masked, without saving.
void RwFPUForceSinglePrecision();

// The x87 control word now.
uint16_t RwFPUGetControlWord();

// The flush-to-zero bit of the SSE control word.
constexpr uint32_t RwSSEFlushToZero = 0x8000;
void RwSSESetFlushToZero(bool enabled);
uint32_t RwSSEGetControlWord();
