/*
 * Handles the life of an emitter: creating, cloning, streaming, updating, rendering and destroying
 * it. An emitter and its property block share one allocation, and it holds a reference on its
 * emitter class and on its particle class. Most behaviour sits in callback sets of these classes,
 * run slot by slot, where any answer other than the object passed in counts as failure. Batches
 * move between an active ring and an inactive ring from which they are reused. An update runs the
 * begin slots, the active batches, emission and the end slots in that order, with the tank locked
 * around the batches and emission.
 */
#include "render/core/RpGeometry.h"
#include "render/core/RwChunk.h"
#include "render/core/RwError.h"
#include "render/core/RwMemory.h"
#include "render/core/RwStream.h"
#include "render/core/RwVector.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/particles/RpPrtStd.h"
#include "render/world/particles/RpPrtStdGlobals.h"
#include "render/world/particles/RpPrtStdProperties.h"
#include "render/world/ptank/RpPTank.h"

#include <climits>
#include <cstring>

namespace {

// Rounds up to a multiple of 16: 20 becomes 32, while 32 stays 32.
constexpr size_t Align16(size_t bytes) {
    return (bytes + 15) & ~size_t(15);
}
// The particles follow the header in the same allocation, so the padding puts the first one at a
// multiple of 16 bytes from its start.
constexpr int32_t BatchHeaderBytes = int32_t(Align16(sizeof(RpPrtStdParticleBatch)));

// Slot `slot` of every emitter set in set order; false at the first that does not answer its emitter.
bool EmitterSlots(RpAtomic* atomic, RpPrtStdEmitter* emitter, int32_t slot, void* data) {
    const RpPrtStdEmitterClass* emitterClass = emitter->emtClass;
    for (int32_t set = 0; set < emitterClass->numCallback; ++set) {
        RpPrtStdEmitterCallBack callback = emitterClass->callback[set].slots[slot];
        // An empty slot is skipped and does not count as a failure.
        if (callback && callback(atomic, emitter, data) != emitter)
            return false;
    }
    return true;
}

// The counterpart for particle callbacks, which must answer with the batch they were given. The
// sets come from the emitter's particle class.
bool ParticleSlots(RpPrtStdEmitter* emitter, RpPrtStdParticleBatch* batch, int32_t slot, void* data) {
    const RpPrtStdParticleClass* particleClass = emitter->prtClass;
    for (int32_t set = 0; set < particleClass->numCallback; ++set) {
        RpPrtStdParticleCallBack callback = particleClass->callback[set].slots[slot];
        if (callback && callback(emitter, batch, data) != batch)
            return false;
    }
    return true;
}

// Each known property of the table has the room its record needs, so no
// callback writes past the block.
bool TableFits(const RpPrtStdPropertyTable* table, int32_t (*needed)(int32_t)) {
    if (!table)
        return false;
    for (int32_t id = 0; id < RpPrtStdCachedIds; ++id) {
        const int32_t index = RpPrtStdPropTabGetPropIndex(table, id);
        // A property missing from the table is fine, since its offset is tested where it is used;
        // one that is present but too small is refused.
        if (index >= 0 && table->propSize[index] < needed(id))
            return false;
    }
    return true;
}

// The gate for Create and StreamRead before anything is allocated. It also accepts null classes
// and answers false, so a failed lookup can be passed straight in.
bool ClassesFit(const RpPrtStdEmitterClass* emitterClass, const RpPrtStdParticleClass* particleClass,
                int32_t batchCapacity) {
    if (!emitterClass || !particleClass || !TableFits(emitterClass->propTab, RpPrtStdEmitterPropertySize) ||
        !TableFits(particleClass->propTab, RpPrtStdParticlePropertySize))
        return false;
    if (batchCapacity < 0 || batchCapacity > RpPrtStdMaxBatchSize)
        return false;
    // Worked out in 64 bits so the product cannot wrap before it is compared. This bound is what
    // lets NewBatch compute its allocation size without another check.
    return int64_t(batchCapacity) * particleClass->objSize <= int64_t(INT_MAX) - BatchHeaderBytes;
}

// A cleared emitter of the class (a reference taken) whose create slots ran; null on failure.
RpPrtStdEmitter* Allocate(RpPrtStdEmitterClass* emitterClass) {
    const size_t header = Align16(sizeof(RpPrtStdEmitter));
    // One allocation for the emitter and its properties, so a single RwFree releases both.
    auto* emitter = static_cast<RpPrtStdEmitter*>(RwMalloc(header + size_t(emitterClass->objSize),
                                                           RpPrtStdMemoryHint));
    if (!emitter) {
        RwErrorRaise(RpPluginIdPrtStd, RwErrNoMemory, "emitter of class %d", emitterClass->id);
        return nullptr;
    }
    *emitter = RpPrtStdEmitter{};
    // A ring of one: the emitter is its own successor until it is added to another ring.
    emitter->next = emitter;
    emitter->block = reinterpret_cast<uint8_t*>(emitter) + header;
    std::memset(emitter->block, 0, size_t(emitterClass->objSize));
    // Given back by RpPrtStdEmitterDestroy, which every failure after this point has to go
    // through.
    ++emitterClass->refCount;
    emitter->emtClass = emitterClass;
    // Runs after the block is cleared, since the clearing would wipe out the defaults.
    if (auto* tank = RpPrtStdEmitterGet<RpPrtStdEmitterPTank>(emitter, rpPRTSTDPROPERTYCODEEMITTERPTANK))
        RpPrtStdPTankSetDefaults(tank);
    // The particle class is still null here; Initialise sets it and runs the create slots.
    return emitter;
}

// The head is the ring's last element, so cutting the link after it leaves a plain list that
// starts at its successor and ends in null. The caller's pointer is cleared too, which makes a
// second call harmless.
void FreeBatchRing(RpPrtStdParticleBatch*& head) {
    if (!head)
        return;
    RpPrtStdParticleBatch* batch = head->next;
    head->next = nullptr;
    while (batch) {
        RpPrtStdParticleBatch* next = batch->next;
        RwFree(batch);
        batch = next;
    }
    head = nullptr;
}

void DestroyBatches(RpPrtStdEmitter* emitter) {
    // Only active batches get the destroy slots here, as an emptied batch had them run when
    // UpdateBatches retired it. They run before any batch is freed.
    if (emitter->activeBatch && emitter->prtClass) {
        RpPrtStdParticleBatch* head = emitter->activeBatch;
        RpPrtStdParticleBatch* batch = head;
        // Starting behind the head and stopping after it visits each batch once, also when the
        // head is the only one.
        do {
            batch = batch->next;
            ParticleSlots(emitter, batch, rpPRTSTDPARTICLECALLBACKDESTROY, nullptr);
        } while (batch != head);
    }
    FreeBatchRing(emitter->activeBatch);
    FreeBatchRing(emitter->inactiveBatch);
    emitter->prtActive = 0;
}

// Clears the pointer after letting go, so calling it again for the same holder does nothing.
template <typename Class>
void Release(Class*& held, RwBool (*destroy)(Class*)) {
    if (held)
        destroy(held);
    held = nullptr;
}

// The class to use for the table read with it: the read one when it has that
// table, else one on the ring that has it, else a new one of the read id. The
// caller owns one reference on the answer; `read`'s is released.
template <typename Class>
Class* Settle(Class* read, RpPrtStdPropertyTable* table, Class* ring, Class* (*create)(), RwBool (*destroy)(Class*),
              Class* (*setTable)(Class*, RpPrtStdPropertyTable*), Class* (*setup)(Class*)) {
    // Tables are compared by address, so this asks whether the class uses this very table, not one
    // with equal contents.
    if (read->propTab == table)
        return read;
    Class* found = nullptr;
    if (ring) {
        Class* walk = ring;
        // The ring pointer is treated as the last element: the walk begins at its successor and
        // gives up once it has looked at the ring pointer itself.
        do {
            walk = walk->next;
            if (walk->propTab == table)
                found = walk;
        } while (!found && walk != ring);
    }
    if (found) {
        ++found->refCount;
    } else if ((found = create())) {
        setTable(found, table);
        found->id = read->id;
        if (!setup(found)) {
            destroy(found);
            found = nullptr;
        }
    }
    // Must come last, because a new class copies its id from the read one. It also runs when no
    // class could be made, so the caller never has to release the read class.
    destroy(read);
    return found;
}

// What an embedded emitter record reads and must release at the end.
struct SEmbedded {
    RpPrtStdPropertyTable* particleTable = nullptr;
    RpPrtStdPropertyTable* emitterTable = nullptr;
    RpPrtStdParticleClass* particleClass = nullptr;
    RpPrtStdEmitterClass* emitterClass = nullptr;
    // Classes go before the tables they point to. Initialise takes its own reference on the
    // particle class and Allocate on the emitter class, so a finished emitter keeps both after
    // this has run.
    ~SEmbedded() {
        Release(particleClass, RpPrtStdPClassDestroy);
        Release(emitterClass, RpPrtStdEClassDestroy);
        Release(particleTable, RpPrtStdPropTabDestroy);
        Release(emitterTable, RpPrtStdPropTabDestroy);
    }
};

// Moves the stream to the next particle chunk and reports its length; both the tables and the
// classes are stored as such chunks.
bool FindPrtChunk(RwStream* stream, uint32_t& length) {
    if (RwStreamFindChunk(stream, RpPrtStdChunkType, &length, nullptr))
        return true;
    RwErrorRaise(RpPluginIdPrtStd, RwErrStreamRead, "particle chunk missing");
    return false;
}

bool ReadEmbedded(RwStream* stream, SEmbedded& read) {
    uint32_t length = 0;
    // The order is particle table, emitter table, particle class, emitter class, the same as
    // RpPrtStdEmitterStreamWrite uses. The first failure stops the chain, and what was read so far
    // is released by the destructor of SEmbedded.
    if (!FindPrtChunk(stream, length) || !(read.particleTable = RpPrtStdPropTabStreamRead(stream, length)) ||
        !FindPrtChunk(stream, length) || !(read.emitterTable = RpPrtStdPropTabStreamRead(stream, length)) ||
        !FindPrtChunk(stream, length) || !(read.particleClass = RpPrtStdPClassStreamRead(stream)) ||
        !FindPrtChunk(stream, length) || !(read.emitterClass = RpPrtStdEClassStreamRead(stream)))
        return false;
    RpPrtStdGlobals& state = RpPrtStdState();
    // Settle has released the class it was given, so its answer must replace the field even when
    // it is null; otherwise the destructor would release the old class again.
    read.emitterClass = Settle(read.emitterClass, read.emitterTable, state.emitterClasses, RpPrtStdEClassCreate,
                               RpPrtStdEClassDestroy, RpPrtStdEClassSetPropTab, RpPrtStdEClassSetup);
    if (!read.emitterClass)
        return false;
    read.particleClass = Settle(read.particleClass, read.particleTable, state.particleClasses, RpPrtStdPClassCreate,
                                RpPrtStdPClassDestroy, RpPrtStdPClassSetPropTab, RpPrtStdPClassSetup);
    return read.particleClass != nullptr;
}

// Takes the particle class and capacity, and runs the create slots.
RpPrtStdEmitter* Initialise(RpPrtStdEmitter* emitter, RpPrtStdParticleClass* particleClass, int32_t capacity) {
    // The reference is taken before the create slots run, so that a failing slot can be answered
    // with a normal destroy that gives both classes back.
    ++particleClass->refCount;
    emitter->prtClass = particleClass;
    emitter->maxPrt = capacity;
    if (!EmitterSlots(nullptr, emitter, rpPRTSTDEMITTERCALLBACKCREATE, nullptr)) {
        RpPrtStdEmitterDestroy(emitter);
        return nullptr;
    }
    return emitter;
}

// Puts a batch at the head of the active ring.
void MakeActive(RpPrtStdEmitter* emitter, RpPrtStdParticleBatch* batch) {
    RpPrtStdRingAdd(emitter->activeBatch, batch);
}

bool UpdateBatches(RpPrtStdEmitter* emitter, void* timeStep) {
    // The active ring must not be empty, as its head is followed at once; the emitter update
    // checks this.
    RpPrtStdParticleBatch* head = emitter->activeBatch;
    // The ring is emptied and built up again from the batches that still hold particles, and the
    // active count is added up afresh with it.
    emitter->activeBatch = nullptr;
    emitter->prtActive = 0;
    RpPrtStdParticleBatch* batch = head->next;
    head->next = nullptr;  // the old ring ends at its head
    bool ok = true;
    while (batch) {
        // Read before the batch joins another ring, which changes its link.
        RpPrtStdParticleBatch* next = batch->next;
        // Marks a batch without new particles in this frame; emission sets a real index later.
        batch->newPrtIdx = -1;
        // A batch whose last particle died in the previous update is still active until now. Its
        // memory is kept on the inactive ring for RpPrtStdEmitterNewBatch.
        if (batch->numPrt == 0) {
            ParticleSlots(emitter, batch, rpPRTSTDPARTICLECALLBACKDESTROY, nullptr);
            RpPrtStdRingAdd(emitter->inactiveBatch, batch);
        } else {
            // After a failure the other batches only go back onto the ring.
            ok = ok && ParticleSlots(emitter, batch, rpPRTSTDPARTICLECALLBACKUPDATE, timeStep);
            MakeActive(emitter, batch);
            // Added after the update callbacks, so particles that died in them are no longer
            // counted.
            emitter->prtActive += batch->numPrt;
        }
        batch = next;
    }
    return ok;
}

// Moves every write position past the particles already written into the tank.
void SkipWritten(RpPrtStdEmitter* emitter, const RpPrtStdEmitterPTank* tank) {
    // Strides are in bytes: 30 particles with a stride of 12 move the pointer on by 360. Arrays
    // without a write pointer are left null.
    for (int32_t array = 0; array < RpPrtStdTankArrays; ++array)
        if (emitter->lock->write[array])
            emitter->lock->write[array] += tank->numPrt * emitter->lock->stride[array];
}

}  // namespace

uint8_t* RpPrtStdEmitterProperty(RpPrtStdEmitter* emitter, int32_t id) {
    const int32_t offset = RpPrtStdPropTabGetPropOffset(emitter->emtClass->propTab, id);
    // Null when the emitter's class has no such property.
    return offset < 0 ? nullptr : emitter->block + offset;
}

RpPrtStdEmitter* RpPrtStdEmitterCreate(RpPrtStdEmitterClass* emitterClass, RpPrtStdParticleClass* particleClass,
                                       int32_t batchCapacity) {
    if (!ClassesFit(emitterClass, particleClass, batchCapacity))
        return nullptr;
    RpPrtStdEmitter* emitter = Allocate(emitterClass);
    // Initialise destroys the emitter itself when it fails, so nothing is left to free here.
    return emitter ? Initialise(emitter, particleClass, batchCapacity) : nullptr;
}

RpPrtStdEmitter* RpPrtStdEmitterStreamRead(RpAtomic* atomic, RwStream* stream) {
    // Emitter class id, flags, particle class id, batch capacity, and whether the classes are
    // embedded, in the order RpPrtStdEmitterStreamWrite stores them.
    int32_t record[5] = {};
    if (!RwStreamReadInt32(stream, record, sizeof(record))) {
        RwErrorRaise(RpPluginIdPrtStd, RwErrStreamRead, "emitter record");
        return nullptr;
    }
    // Has to live until the function returns: the embedded classes are held only by this object
    // until the emitter has taken its references.
    SEmbedded read;
    RpPrtStdEmitterClass* emitterClass = nullptr;
    RpPrtStdParticleClass* particleClass = nullptr;
    // Zero means the stream carries just ids, and the classes must already be known under them.
    if (record[4] == 0) {
        emitterClass = RpPrtStdEClassGet(record[0]);
        particleClass = RpPrtStdPClassGet(record[2]);
    } else if (ReadEmbedded(stream, read)) {
        emitterClass = read.emitterClass;
        particleClass = read.particleClass;
    }
    // An unknown id or a failed embedded read arrives here as a null class and is turned away
    // together with bad sizes.
    if (!ClassesFit(emitterClass, particleClass, record[3])) {
        RwErrorRaise(RpPluginIdPrtStd, RwErrStreamRead, "emitter of classes %d and %d", record[0], record[2]);
        return nullptr;
    }
    RpPrtStdEmitter* emitter = Allocate(emitterClass);
    if (!emitter || !Initialise(emitter, particleClass, record[3]))
        return nullptr;
    // Set after the create slots, replacing any flags they left, and before the stream slots,
    // which can therefore see that the emitter is being read.
    emitter->flag = uint32_t(record[1]) | rpPRTSTDEMITTERFLAGSTREAMREAD;
    if (!EmitterSlots(atomic, emitter, rpPRTSTDEMITTERCALLBACKSTREAMREAD, stream)) {
        RpPrtStdEmitterDestroy(emitter);
        return nullptr;
    }
    // Attached last, so an emitter that failed on the way never reaches the atomic.
    if (atomic)
        RpPrtStdAtomicAddEmitter(atomic, emitter);
    return emitter;
}

RpPrtStdEmitter* RpPrtStdEmitterStreamWrite(RpAtomic* atomic, RpPrtStdEmitter* emitter, RwStream* stream) {
    const int32_t embed = RpPrtStdState().embed;
    const int32_t record[5] = {emitter->emtClass->id, int32_t(emitter->flag), emitter->prtClass->id, emitter->maxPrt,
                               embed};
    if (!RwStreamWriteInt32(stream, record, sizeof(record)))
        return nullptr;
    // Tables are written before the classes, because ReadEmbedded needs both tables to match the
    // classes to them.
    if (embed && (!RpPrtStdPropTabStreamWrite(emitter->prtClass->propTab, stream) ||
                  !RpPrtStdPropTabStreamWrite(emitter->emtClass->propTab, stream) ||
                  !RpPrtStdClassStreamWrite(emitter->prtClass->id, emitter->prtClass->propTab, stream) ||
                  !RpPrtStdClassStreamWrite(emitter->emtClass->id, emitter->emtClass->propTab, stream)))
        return nullptr;
    return EmitterSlots(atomic, emitter, rpPRTSTDEMITTERCALLBACKSTREAMWRITE, stream) ? emitter : nullptr;
}

RpPrtStdEmitter* RpPrtStdEmitterStreamGetSize(RpAtomic* atomic, RpPrtStdEmitter* emitter, int32_t* size) {
    // The five 32-bit integers of the emitter record.
    int32_t total = 20;
    // Embedding adds four chunk headers, the contents of the two tables and 16 bytes for the two
    // class records together.
    if (RpPrtStdState().embed)
        total += 4 * int32_t(RwChunkHeaderSize) + RpPrtStdPropTabStreamGetSize(emitter->prtClass->propTab) +
                 RpPrtStdPropTabStreamGetSize(emitter->emtClass->propTab) + 16;
    const RpPrtStdEmitterClass* emitterClass = emitter->emtClass;
    for (int32_t set = 0; set < emitterClass->numCallback; ++set)
        if (RpPrtStdEmitterCallBack callback = emitterClass->callback[set].slots[rpPRTSTDEMITTERCALLBACKSTREAMGETSIZE]) {
            // Cleared for each callback set, so a callback that adds to it or leaves it alone is
            // still counted correctly. The caller's size is written only when every set has
            // succeeded.
            int32_t part = 0;
            if (callback(atomic, emitter, &part) != emitter)
                return nullptr;
            total += part;
        }
    *size = total;
    return emitter;
}

// The copy shares the source's classes and capacity but starts without batches, so living
// particles are not carried over. Property values are left to the clone slots, which get the
// source as their data.
RpPrtStdEmitter* RpPrtStdEmitterClone(RpPrtStdEmitter* source) {
    RpPrtStdEmitter* copy = Allocate(source->emtClass);
    if (!copy || !Initialise(copy, source->prtClass, source->maxPrt))
        return nullptr;
    copy->flag = source->flag;
    if (!EmitterSlots(nullptr, copy, rpPRTSTDEMITTERCALLBACKCLONE, source)) {
        RpPrtStdEmitterDestroy(copy);
        return nullptr;
    }
    return copy;
}

RwBool RpPrtStdEmitterDestroy(RpPrtStdEmitter* emitter) {
    // The batches go first, while the particle class that supplies their destroy slots is still
    // held.
    DestroyBatches(emitter);
    // The answer is ignored: a callback that fails cannot stop the emitter from being destroyed.
    EmitterSlots(emitter->atomic, emitter, rpPRTSTDEMITTERCALLBACKDESTROY, nullptr);
    RpPrtStdEmitterDestroyPTank(emitter);
    // The classes are let go after the slots and the tank, since the callbacks and property
    // offsets come from them.
    Release(emitter->prtClass, RpPrtStdPClassDestroy);
    Release(emitter->emtClass, RpPrtStdEClassDestroy);
    RwFree(emitter);
    return 1;
}

RpPrtStdParticleBatch* RpPrtStdEmitterNewBatch(RpPrtStdEmitter* emitter) {
    RpPrtStdParticleBatch* batch = nullptr;
    // A retired batch is reused before new memory is asked for; it was made by this emitter, so
    // its capacity already fits.
    if (emitter->inactiveBatch) {
        batch = emitter->inactiveBatch->next;
        RpPrtStdRingRemove(emitter->inactiveBatch, batch);
    } else {
        const size_t bytes = size_t(BatchHeaderBytes) + size_t(emitter->maxPrt) * size_t(emitter->prtClass->objSize);
        batch = static_cast<RpPrtStdParticleBatch*>(RwMalloc(bytes, RpPrtStdMemoryHint));
        if (!batch)
            return nullptr;
        *batch = RpPrtStdParticleBatch{nullptr, emitter->prtClass, 0, emitter->maxPrt, 0, BatchHeaderBytes};
    }
    // A reused batch still carries the values from its earlier life.
    batch->numPrt = 0;
    batch->newPrtIdx = 0;
    if (!ParticleSlots(emitter, batch, rpPRTSTDPARTICLECALLBACKCREATE, nullptr)) {
        // The batch is kept on the inactive ring instead of being freed, so the next attempt can
        // use it again.
        RpPrtStdRingAdd(emitter->inactiveBatch, batch);
        return nullptr;
    }
    // Becomes the head of the active ring, which is where emission looks for free places.
    MakeActive(emitter, batch);
    return batch;
}

RpPrtStdEmitter* RpPrtStdEmitterUpdate(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* timeStep) {
    if (!(emitter->flag & rpPRTSTDEMITTERFLAGACTIVE))
        return emitter;
    // The answers are not used; the calls are there so that the offset caches are filled before
    // the callbacks read them.
    RpPrtStdEmitterOffsets(emitter->emtClass->propTab);
    RpPrtStdParticleOffsets(emitter->prtClass->propTab);
    auto* tank = RpPrtStdEmitterGet<RpPrtStdEmitterPTank>(emitter, rpPRTSTDPROPERTYCODEEMITTERPTANK);
    if (emitter->flag & rpPRTSTDEMITTERFLAGPTANK) {
        // The tank atomic is made on the first update that needs it. The flag without the tank
        // property is an error.
        if (!tank || (!emitter->pTank && !RpPrtStdEmitterCreatePTank(emitter)))
            return nullptr;
    } else {
        // Clearing the pointer switches off every tank step below.
        tank = nullptr;
    }
    // Comes before the batches, which need the matrix and the time set by the begin slots.
    if ((emitter->flag & rpPRTSTDEMITTERFLAGUPDATE) &&
        !EmitterSlots(atomic, emitter, rpPRTSTDEMITTERCALLBACKBEGINUPDATE, timeStep))
        return nullptr;
    // The sphere is brought up to date first, because the end of this function only ever enlarges
    // its radius.
    if ((atomic->interpolator.morph.flags & RpInterpolatorDirtySphere) && atomic->geometry)
        AtomicUpdateBoundingSphere(atomic);
    // Holds squared distances while the batches run, starting again from zero in each update.
    emitter->boundingSphere = 0.0f;
    bool locked = false;
    if (emitter->activeBatch && (emitter->flag & rpPRTSTDEMITTERFLAGUPDATEPARTICLE)) {
        if (tank && emitter->pTank) {
            RpPrtStdEmitterLockPTank(emitter);
            // The surviving particles are all written again from the start of the tank, so its
            // count starts over as well.
            tank->numPrt = 0;
            locked = true;
        }
        if (!UpdateBatches(emitter, timeStep))
            return nullptr;
    }
    // No batch was updated, so the old entries are still valid. The write pointers are moved
    // behind them, and emission appends instead of overwriting.
    if (tank && emitter->pTank && !locked) {
        RpPrtStdEmitterLockPTank(emitter);
        SkipWritten(emitter, tank);
    }
    if ((emitter->flag & rpPRTSTDEMITTERFLAGEMIT) &&
        !EmitterSlots(atomic, emitter, rpPRTSTDEMITTERCALLBACKEMIT, timeStep))
        return nullptr;
    if (tank && emitter->pTank) {
        // The final count, survivors and new particles together, is handed to the tank before it
        // is unlocked.
        RpPTankData* data = RpPTankAtomicGetData(emitter->pTank);
        data->pendingFlags |= rpPTANKIFLAGACTNUMCHG;
        data->inUse = tank->numPrt;
        RpPTankAtomicUnlock(emitter->pTank);
    }
    if ((emitter->flag & rpPRTSTDEMITTERFLAGUPDATE) &&
        !EmitterSlots(atomic, emitter, rpPRTSTDEMITTERCALLBACKENDUPDATE, timeStep))
        return nullptr;
    // The root is taken once here: a squared distance of 9 gives 3, which raises an atomic radius
    // of 2 but leaves one of 5 alone.
    if (emitter->boundingSphere > 0.0f) {
        emitter->boundingSphere = RwTableSqrt(emitter->boundingSphere);
        if (emitter->boundingSphere > atomic->boundingSphere.radius)
            atomic->boundingSphere.radius = emitter->boundingSphere;
    }
    return emitter;
}

RpPrtStdEmitter* RpPrtStdEmitterRender(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* data) {
    if (!(emitter->flag & rpPRTSTDEMITTERFLAGACTIVE))
        return emitter;
    RpPrtStdEmitterOffsets(emitter->emtClass->propTab);
    RpPrtStdParticleOffsets(emitter->prtClass->propTab);
    // This flag governs the begin and end slots alone; the batches have a flag of their own, so
    // either can be drawn without the other.
    const bool render = emitter->flag & rpPRTSTDEMITTERFLAGRENDER;
    if (render && !EmitterSlots(atomic, emitter, rpPRTSTDEMITTERCALLBACKBEGINRENDER, data))
        return nullptr;
    if (emitter->activeBatch && (emitter->flag & rpPRTSTDEMITTERFLAGRENDERPARTICLE)) {
        RpPrtStdParticleBatch* head = emitter->activeBatch;
        RpPrtStdParticleBatch* batch = head;
        do {
            batch = batch->next;
            // A failing batch ends the rendering at once, and the end slots are not run.
            if (!ParticleSlots(emitter, batch, rpPRTSTDPARTICLECALLBACKRENDER, data))
                return nullptr;
        } while (batch != head);
    }
    if (render && !EmitterSlots(atomic, emitter, rpPRTSTDEMITTERCALLBACKENDRENDER, data))
        return nullptr;
    return emitter;
}
