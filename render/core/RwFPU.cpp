/*
 * Reads and changes the calling thread's x87 control word and the flush-to-zero bit of its SSE
 * control word; one saved x87 word is shared by all callers.
 */
#include "render/core/RwFPU.h"

#include <xmmintrin.h>

namespace {

constexpr uint16_t PrecisionControl = 0x0300;
constexpr uint16_t AllExceptionsMasked = 0x003F;

uint16_t g_savedControlWord = 0;
bool g_saved = false;

void SetControlWord(uint16_t word) {
    asm volatile("fldcw %0" : : "m"(word));
}

uint16_t SinglePrecision(uint16_t word) {
    // Clearing both precision bits selects single precision: 0x037F becomes 0x007F.
    return uint16_t((word & ~PrecisionControl) | AllExceptionsMasked);
}

}  // namespace

uint16_t RwFPUGetControlWord() {
    uint16_t word = 0;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

void RwFPUSetSinglePrecision() {
    // A second call overwrites the saved word, so save and restore pairs must not nest.
    g_savedControlWord = RwFPUGetControlWord();
    g_saved = true;
    SetControlWord(SinglePrecision(g_savedControlWord));
}

void RwFPURestoreControlWord() {
    // Without a saved word there is nothing to restore.
    if (g_saved)
        SetControlWord(g_savedControlWord);
}

void RwFPUForceSinglePrecision() {
    SetControlWord(SinglePrecision(RwFPUGetControlWord()));
}

void RwSSESetFlushToZero(bool enabled) {
    const uint32_t word = _mm_getcsr();
    _mm_setcsr(enabled ? (word | RwSSEFlushToZero) : (word & ~RwSSEFlushToZero));
}

uint32_t RwSSEGetControlWord() {
    return _mm_getcsr();
}
