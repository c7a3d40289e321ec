#include "render/core/d3d9/RwD3D9FinishStart.h"

#include <cstdint>
#include <xmmintrin.h>

namespace {

constexpr uint32_t FlushToZero = 0x8000;
// Precision control (bits 8-9) cleared: single precision; the six exception masks set.
constexpr uint16_t PrecisionControl = 0x0300;
constexpr uint16_t ExceptionMasks = 0x003F;

uint16_t g_savedControlWord = 0;
bool g_saved = false;

uint16_t ReadControlWord() {
    uint16_t word = 0;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

void WriteControlWord(uint16_t word) {
    asm volatile("fldcw %0" : : "m"(word));
}

}  // namespace

RwBool RwD3D9FinishStart() {
    g_savedControlWord = ReadControlWord();
    g_saved = true;
    WriteControlWord(uint16_t((g_savedControlWord & ~PrecisionControl) | ExceptionMasks));
    _mm_setcsr(_mm_getcsr() | FlushToZero);
    return 1;
}

void RwD3D9RestoreFloatingPoint() {
    if (g_saved) {
        WriteControlWord(g_savedControlWord);
        g_saved = false;
    }
    _mm_setcsr(_mm_getcsr() & ~FlushToZero);
}
