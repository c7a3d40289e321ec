#pragma once

#include "render/world/particles/RpPrtAdv.h"
#include "render/world/particles/RpPrtStd.h"

#include <cstdint>

struct RwStream;

// What the advanced plug-in's files share: the offset caches of the advanced
// ids, the particles the last emission made, stream helpers and the
// callback sets each feature installs.

// Offsets of ids 0x1000001-0x1000008 in the last emitter and particle tables
// asked for (-1 where absent); forgotten when their table is destroyed.
const int32_t* RpPrtAdvEmitterOffsets(const RpPrtStdPropertyTable* table);
const int32_t* RpPrtAdvParticleOffsets(const RpPrtStdPropertyTable* table);
void RpPrtAdvForgetTable(const RpPrtStdPropertyTable* table);

template <typename T>
T* RpPrtAdvEmitterProp(RpPrtStdEmitter* emitter, int32_t id) {
    const int32_t offset = RpPrtAdvEmitterOffsets(emitter->emtClass->propTab)[id - RpPrtAdvFirstId];
    return offset < 0 ? nullptr : reinterpret_cast<T*>(emitter->block + offset);
}
// The offset of an advanced particle property of the emitter's particle class, -1 when absent.
inline int32_t RpPrtAdvParticleOffset(const RpPrtStdParticleClass* particleClass, int32_t id) {
    return RpPrtAdvParticleOffsets(particleClass->propTab)[id - RpPrtAdvFirstId];
}
// The padded size the class's table gives an id, -1 when absent.
int32_t RpPrtAdvPropertyRoom(const RpPrtStdPropertyTable* table, int32_t id);

// The particles emitted in this update: the head batch's from its first-new
// index to its live count; empty without a head or with index -1.
struct RpPrtAdvNewParticles {
    RpPrtStdParticleBatch* batch = nullptr;
    int32_t first = 0;
    int32_t last = 0;
    int32_t Count() const { return last - first; }
};
RpPrtAdvNewParticles RpPrtAdvNewlyEmitted(const RpPrtStdEmitter* emitter);

// Reads `bytes` whole or raises the stream error naming `what`.
bool RpPrtAdvRead(RwStream* stream, void* words, uint32_t bytes, const char* what);
bool RpPrtAdvWrite(RwStream* stream, const void* words, uint32_t bytes);
// A flag word as read: 1 stays 1, anything else becomes 0.
inline int32_t RpPrtAdvFlag(int32_t value) {
    return value == 1 ? 1 : 0;
}
// Raises the plug-in's read error for a record that asks for more than its room.
void RpPrtAdvRefuse(const char* what, int32_t count, int32_t room);

// The sets, as the set-ups install them.
const RpPrtStdEmitterCallBacks* RpPrtAdvShapeCallBacks(int32_t shape);  // null for no shape
const RpPrtStdEmitterCallBacks& RpPrtAdvPrtEmitterCallBacks();
const RpPrtStdEmitterCallBacks& RpPrtAdvKeyCallBacks();
const RpPrtStdEmitterCallBacks& RpPrtAdvTexFrameCallBacks();
RpPrtStdParticleBatch* RpPrtAdvPrtEmitterUpdateCB(RpPrtStdEmitter* emitter, RpPrtStdParticleBatch* batch,
                                                  void* data);
RpPrtStdParticleBatch* RpPrtAdvKeyUpdateCB(RpPrtStdEmitter* emitter, RpPrtStdParticleBatch* batch, void* data);
RpPrtStdParticleBatch* RpPrtAdvTexFrameUpdateCB(RpPrtStdEmitter* emitter, RpPrtStdParticleBatch* batch,
                                                void* data);
