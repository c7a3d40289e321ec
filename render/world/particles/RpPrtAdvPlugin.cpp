/*
 * Registers the advanced particle plugin and decides, from the bits of a class id, which callback
 * sets an emitter class and a particle class run on top of the standard ones. It keeps two caches
 * of property offsets, each for one table at a time and keyed by the table's address, so a table
 * must be forgotten before its layout changes or its memory goes. Property tables read from old
 * streams pass through TableRead, which resizes them. The remaining functions are helpers that the
 * emitter callbacks share: property room, the range of new particles, and stream access with error
 * reports.
 */
#include "render/core/RwChunk.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwStream.h"
#include "render/world/particles/RpPrtAdv.h"
#include "render/world/particles/RpPrtAdvInternal.h"
#include "render/world/particles/RpPrtStdEmission.h"
#include "render/world/particles/RpPrtStdGlobals.h"
#include "render/world/particles/RpPrtStdProperties.h"

#include <vector>

namespace {

// The offset caches of the advanced ids, one for emitter tables and one for particle tables.
struct SOffsetCache {
    const RpPrtStdPropertyTable* table = nullptr;
    int32_t offsets[RpPrtAdvIdCount] = {};

    // Refills all offsets when asked for another table than last time. The result points into the
    // cache itself, so the next call with a different table overwrites what an earlier caller
    // still holds.
    const int32_t* For(const RpPrtStdPropertyTable* asked) {
        if (asked != table) {
            for (int32_t i = 0; i < RpPrtAdvIdCount; ++i)
                offsets[i] = RpPrtStdPropTabGetPropOffset(asked, RpPrtAdvFirstId + i);
            table = asked;
        }
        return offsets;
    }
};
SOffsetCache g_emitterCache;
SOffsetCache g_particleCache;

// Rounds up to a multiple of four: 13 becomes 16, and 16 stays 16.
constexpr int32_t PaddedSize(int32_t size) {
    return (size + 3) & ~3;
}

// How much an old stream's advanced property changes: emitter headers gained
// their offset words, particle states lost words of their own.
int32_t OldVersionChange(int32_t id, bool particleTable) {
    switch (id) {
    case rpPRTADVPROPERTYCODEEMITTERPRTCOLORKEYS:
    case rpPRTADVPROPERTYCODEEMITTERPRTSIZEKEYS:
        return particleTable ? -12 : 12;
    case rpPRTADVPROPERTYCODEEMITTERPRTTEXCOORDSKEYS:
        return particleTable ? -20 : 20;
    case rpPRTADVPROPERTYCODEEMITTERPRTTEXFRAMES:
        return particleTable ? -12 : 20;
    default:
        return 0;
    }
}

// Sizes and offsets anew from the requested sizes.
void Relayout(RpPrtStdPropertyTable* table, const std::vector<int32_t>& sizes) {
    // Lays the properties end to end. Requested sizes of 16 and 30 give padded sizes 16 and 32,
    // offsets 0 and 16, and an end of 48.
    int32_t offset = 0;
    for (int32_t i = 0; i < table->numProp; ++i) {
        table->propSizeUA[i] = sizes[size_t(i)];
        table->propSize[i] = PaddedSize(sizes[size_t(i)]);
        table->propOffset[i] = offset;
        offset += table->propSize[i];
    }
    // The entry past the last property holds the size of the whole block, so propOffset needs
    // numProp + 1 entries.
    table->propOffset[table->numProp] = offset;
}

// Tables of streams older than version 3 get the sizes of today's layouts. A
// table that other holders share keeps its layout: the read gets a table of
// the new sizes in its place.
RpPrtStdPropertyTable* TableRead(RpPrtStdPropertyTable* table) {
    const RpPrtStdGlobals& state = RpPrtStdState();
    if (!state.readingAtomic || state.version >= 3 || table->numProp < 1)
        return table;
    // The kind of table is told by its first property alone: 16 bytes there means a particle
    // table. That property keeps its size in the loop below.
    const bool particleTable = table->propSize[0] == 16;
    // Works on a copy, so the table stays as it was until every new size has passed the check.
    std::vector<int32_t> sizes(table->propSizeUA, table->propSizeUA + table->numProp);
    bool changed = false;
    int64_t total = 0;
    for (int32_t i = 0; i < table->numProp; ++i) {
        if (i > 0) {
            const int32_t change = OldVersionChange(table->propID[i], particleTable);
            sizes[size_t(i)] += change;
            changed = changed || change != 0;
        }
        // The sum is 64 bits wide, so many large properties cannot wrap it past the limit test.
        total += PaddedSize(sizes[size_t(i)]);
        // A size can fall below zero: 8 bytes of colour keys in a particle table would become -4.
        // On refusal the read's hold on the table is given up here, and the caller gets null.
        if (sizes[size_t(i)] < 0 || total > RpPrtStdMaxBlockSize) {
            RwErrorRaise(RpPluginIdPrtAdv, RwErrStreamRead, "old property table %d has no room", table->id);
            RpPrtStdPropTabDestroy(table);
            return nullptr;
        }
    }
    if (!changed)
        return table;
    // With a single holder the table is changed in place. Its address stays the same, so both
    // plugins' caches must drop it first or they would go on serving the old offsets.
    if (table->refCount == 1) {
        RpPrtAdvForgetTable(table);
        RpPrtStdForgetTable(table);
        Relayout(table, sizes);
        return table;
    }
    const int32_t id = table->id;
    // The new table is made before the old one is released, because its ids are read from the old
    // one. It then takes over the old table's id.
    RpPrtStdPropertyTable* fixed = RpPrtStdPropTabCreate(table->numProp, table->propID, sizes.data());
    RpPrtStdPropTabDestroy(table);
    if (fixed)
        fixed->id = id;
    return fixed;
}

// Runs when a table is destroyed. Without it, a later table at the same address would be taken for
// this one and get its offsets.
RpPrtStdPropertyTable* TableDestroy(RpPrtStdPropertyTable* table) {
    RpPrtAdvForgetTable(table);
    return table;
}

void* PrtAdvEngineStart(void* instance, int32_t, int32_t) {
    RpPrtStdSetPropTabReadCallBack(TableRead);
    RpPrtStdSetPropTabDestroyCallBack(TableDestroy);
    return instance;
}

// Empties both caches, so no table pointer outlives the engine run.
void* PrtAdvEngineStop(void* instance, int32_t, int32_t) {
    g_emitterCache = SOffsetCache{};
    g_particleCache = SOffsetCache{};
    return instance;
}

RpPrtStdParticleCallBacks ParticleSet(RpPrtStdParticleCallBack update) {
    RpPrtStdParticleCallBacks set{};
    set.slots[rpPRTSTDPARTICLECALLBACKUPDATE] = update;
    return set;
}

}  // namespace

const int32_t* RpPrtAdvEmitterOffsets(const RpPrtStdPropertyTable* table) {
    return g_emitterCache.For(table);
}

const int32_t* RpPrtAdvParticleOffsets(const RpPrtStdPropertyTable* table) {
    return g_particleCache.For(table);
}

void RpPrtAdvForgetTable(const RpPrtStdPropertyTable* table) {
    if (g_emitterCache.table == table)
        g_emitterCache.table = nullptr;
    if (g_particleCache.table == table)
        g_particleCache.table = nullptr;
}

// Gives the padded size, or -1 for a null table or a missing property. Callers rely on the sign to
// tell "not there" from "too small".
int32_t RpPrtAdvPropertyRoom(const RpPrtStdPropertyTable* table, int32_t id) {
    const int32_t index = table ? RpPrtStdPropTabGetPropIndex(table, id) : -1;
    return index < 0 ? -1 : table->propSize[index];
}

// The new particles are the tail of the head batch: newPrtIdx 10 and numPrt 14 mean particles 10
// to 13. With no batch, or an index out of range, the default range comes back, so callers test
// Count() first.
RpPrtAdvNewParticles RpPrtAdvNewlyEmitted(const RpPrtStdEmitter* emitter) {
    RpPrtAdvNewParticles made;
    RpPrtStdParticleBatch* head = emitter->activeBatch;
    if (!head || head->newPrtIdx < 0 || head->newPrtIdx > head->numPrt)
        return made;
    made.batch = head;
    made.first = head->newPrtIdx;
    made.last = head->numPrt;
    return made;
}

// Zero bytes succeed without touching the stream, which lets an empty array pass. A short read
// raises the error and returns false.
bool RpPrtAdvRead(RwStream* stream, void* words, uint32_t bytes, const char* what) {
    if (bytes == 0 || RwStreamRead(stream, words, bytes) == bytes)
        return true;
    RwErrorRaise(RpPluginIdPrtAdv, RwErrStreamRead, "%s record", what);
    return false;
}

// Unlike RpPrtAdvRead this raises no error of its own; the caller only learns of the failure from
// the result.
bool RpPrtAdvWrite(RwStream* stream, const void* words, uint32_t bytes) {
    return bytes == 0 || RwStreamWrite(stream, words, bytes) != nullptr;
}

void RpPrtAdvRefuse(const char* what, int32_t count, int32_t room) {
    RwErrorRaise(RpPluginIdPrtAdv, RwErrStreamRead, "%d %s where there is room for %d", count, what, room);
}

// The standard set comes first because the others work on particles it has just made. Five places
// are just enough for the standard set, one shape and the three optional ones; another optional
// set needs a larger array. A shape number without callbacks adds nothing.
RpPrtStdEmitterClass* RpPrtAdvEClassSetup(RpPrtStdEmitterClass* emitterClass) {
    RpPrtStdEmitterCallBacks sets[5];
    int32_t count = 0;
    sets[count++] = RpPrtStdEmitterStandardCallBacks();
    const int32_t id = emitterClass->id;
    if (const RpPrtStdEmitterCallBacks* shape = RpPrtAdvShapeCallBacks((id >> RpPrtAdvShapeShift) & 0xFF))
        sets[count++] = *shape;
    if (id & RpPrtAdvClassPrtEmitter)
        sets[count++] = RpPrtAdvPrtEmitterCallBacks();
    if (id & RpPrtAdvClassKeys)
        sets[count++] = RpPrtAdvKeyCallBacks();
    if (id & RpPrtAdvClassTexFrames)
        sets[count++] = RpPrtAdvTexFrameCallBacks();
    return RpPrtStdEClassSetCallBacks(emitterClass, count, sets);
}

RpPrtStdParticleClass* RpPrtAdvPClassSetup(RpPrtStdParticleClass* particleClass) {
    RpPrtStdParticleCallBacks sets[4];
    int32_t count = 0;
    const int32_t id = particleClass->id;
    if (id & RpPrtAdvClassPrtEmitter)
        sets[count++] = ParticleSet(RpPrtAdvPrtEmitterUpdateCB);
    if (id & RpPrtAdvClassKeys)
        sets[count++] = ParticleSet(RpPrtAdvKeyUpdateCB);
    if (id & RpPrtAdvClassTexFrames)
        sets[count++] = ParticleSet(RpPrtAdvTexFrameUpdateCB);
    // Last: the standard update ages, moves and compacts what the others set.
    sets[count++] = ParticleSet(RpPrtStdParticleStdUpdateCB);
    return RpPrtStdPClassSetCallBacks(particleClass, count, sets);
}

// The class setup callbacks are installed only after the engine has accepted the plugin; a
// negative result leaves them alone and returns 0.
RwBool RpPrtAdvRegisterPlugin() {
    if (RwEngineRegisterPlugin(0, RpPluginIdPrtAdv, PrtAdvEngineStart, PrtAdvEngineStop) < 0)
        return 0;
    RpPrtStdSetEClassSetupCallBack(RpPrtAdvEClassSetup);
    RpPrtStdSetPClassSetupCallBack(RpPrtAdvPClassSetup);
    return 1;
}
