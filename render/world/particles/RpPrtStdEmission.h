#pragma once

#include "render/world/particles/RpPrtStd.h"

#include <cstdint>

// What happens to particles each frame: the emitter's random generator, the
// emission of new particles, their ageing and interpolation, the compaction
// of each batch and the writes into the emitter's particle tank. The emitter
// update calls them in this order: pre-update, the particle update of every
// active batch, emission, post-update.

// The generator: s <- s * 0x0BB38435 + 0x3619636B (mod 2^32); each draw takes one step.
struct RpPrtStdRandom {
    uint32_t seed;
    // In [-1, 1): 2 * (s / 2^32) - 1 of the new state, from its top 24 bits
    // so the value is exact in single precision and stays below 1.
    float Signed() {
        Step();
        return float(int32_t(seed >> 8) - (1 << 23)) * (1.0f / float(1 << 23));
    }
    // In [0, 1): the new state read as signed / 2^32 + 0.5, likewise from its top 24 bits.
    float Unit() {
        Step();
        return float(int32_t(seed) >> 8) * (1.0f / float(1 << 24)) + 0.5f;
    }
    void Step() { seed = seed * 0x0BB38435u + 0x3619636Bu; }
};

// 3.1415927 and 6.2831855 as single-precision values.
constexpr float RpPrtStdPi = 3.14159265358979f;
constexpr float RpPrtStdTwoPi = 6.28318530717959f;
// Above pi loses 2 pi, below -pi gains it, once.
inline float RpPrtStdWrapAngle(float angle) {
    if (angle > RpPrtStdPi)
        return angle - RpPrtStdTwoPi;
    if (angle < -RpPrtStdPi)
        return angle + RpPrtStdTwoPi;
    return angle;
}

// Slots 0, 1 and 2 of the standard emitter set; data is the time step (float*).
RpPrtStdEmitter* RpPrtStdEmitterStdEmitCB(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* data);
RpPrtStdEmitter* RpPrtStdEmitterStdBeginUpdateCB(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* data);
RpPrtStdEmitter* RpPrtStdEmitterStdEndUpdateCB(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* data);
// Slot 0 of the standard particle set: ages, interpolates, compacts and writes the batch.
RpPrtStdParticleBatch* RpPrtStdParticleStdUpdateCB(RpPrtStdEmitter* emitter, RpPrtStdParticleBatch* batch,
                                                   void* data);
