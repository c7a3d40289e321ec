#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

struct RpAtomic;
struct RwStream;

// The standard particle plug-in (0x130): rings of emitters on atomics, read
// and written as the atomic's extension chunk, updated with a time step each
// frame and drawn through particle tanks. An emitter and a particle are each
// one block of memory whose properties sit where a property table puts them;
// an emitter class or particle class pairs a table with callback sets. Tables
// and classes are shared by reference counts and live on engine-wide rings
// until their last reference goes or the engine stops. Every function
// answers the object (or 1) on success and null (or 0) on failure; nothing
// throws, nothing logs. Times are seconds, angles radians, colours 0-255.
//
// The emitter header and batch header are native records; the property
// blocks keep the 32-bit layouts the files describe, so a pointer slot in a
// property holds a small handle that names a field of the emitter header
// (see RpPrtStdHandle), never a pointer.

constexpr uint32_t RpPluginIdPrtStd = 0x130;
constexpr uint32_t RpPrtStdChunkType = 0x25;
constexpr uint32_t RpPrtStdMemoryHint = 0x30130;
constexpr uint32_t RpPrtStdScratchHint = 0x1040130;
// The atomic extension's stream version written.
constexpr int32_t RpPrtStdStreamVersion = 3;

// Bounds on what a stream may ask for.
constexpr int32_t RpPrtStdMaxBlockSize = 64 * 1024;
constexpr int32_t RpPrtStdMaxBatchSize = 65536;
// A standard emitter's tank holds no more than one batch.
constexpr int32_t RpPrtStdMaxTankSize = RpPrtStdMaxBatchSize;

// Emitter property ids.
enum RpPrtStdEmitterPropertyId : int32_t {
    rpPRTSTDPROPERTYCODEEMITTER = 0,
    rpPRTSTDPROPERTYCODEEMITTERSTANDARD = 1,
    rpPRTSTDPROPERTYCODEEMITTERPRTCOLOR = 2,
    rpPRTSTDPROPERTYCODEEMITTERPRTTEXCOORDS = 3,
    rpPRTSTDPROPERTYCODEEMITTERPRT2DROTATE = 4,
    rpPRTSTDPROPERTYCODEEMITTERPRTSIZE = 5,
    rpPRTSTDPROPERTYCODEEMITTERPTANK = 6,
    rpPRTSTDPROPERTYCODEEMITTERPRTMATRIX = 8,
};

// Particle property ids.
enum RpPrtStdParticlePropertyId : int32_t {
    rpPRTSTDPROPERTYCODEPARTICLESTANDARD = 0,
    rpPRTSTDPROPERTYCODEPARTICLEPOSITION = 1,
    rpPRTSTDPROPERTYCODEPARTICLECOLOR = 2,
    rpPRTSTDPROPERTYCODEPARTICLETEXCOORDS = 3,
    rpPRTSTDPROPERTYCODEPARTICLE2DROTATE = 4,
    rpPRTSTDPROPERTYCODEPARTICLESIZE = 5,
    rpPRTSTDPROPERTYCODEPARTICLEVELOCITY = 6,
    rpPRTSTDPROPERTYCODEPARTICLEMATRIX = 7,
};
// The ids 0-8 an offset cache keeps.
constexpr int32_t RpPrtStdCachedIds = 9;

// Emitter flags.
enum RpPrtStdEmitterFlag : uint32_t {
    rpPRTSTDEMITTERFLAGALIVE = 0x001,
    rpPRTSTDEMITTERFLAGACTIVE = 0x002,        // updated and rendered
    rpPRTSTDEMITTERFLAGPTANK = 0x004,         // draws through a particle tank
    rpPRTSTDEMITTERFLAGEMIT = 0x008,          // emits
    rpPRTSTDEMITTERFLAGUPDATE = 0x010,        // slots 1 and 2 around the update
    rpPRTSTDEMITTERFLAGUPDATEPARTICLE = 0x020,
    rpPRTSTDEMITTERFLAGRENDER = 0x040,        // slots 3 and 4 when rendered
    rpPRTSTDEMITTERFLAGRENDERPARTICLE = 0x080,
    rpPRTSTDEMITTERFLAGSTREAMREAD = 0x200,    // owns its texture
};

// The handles the pointer slots of the property blocks hold (0: none).
enum RpPrtStdHandle : uint32_t {
    RpPrtStdHandleNone = 0,
    RpPrtStdHandleTexture = 1,
    RpPrtStdHandleReferenceMatrix = 2,
    RpPrtStdHandleTank = 3,
    RpPrtStdHandleReadPositions = 4,
    RpPrtStdHandleWritePositions = 5,
    RpPrtStdHandleStrides = 6,
};

struct RpPrtStdEmitter;
struct RpPrtStdParticleBatch;

// Emitter callback slots.
enum RpPrtStdEmitterSlot : int32_t {
    rpPRTSTDEMITTERCALLBACKEMIT,
    rpPRTSTDEMITTERCALLBACKBEGINUPDATE,
    rpPRTSTDEMITTERCALLBACKENDUPDATE,
    rpPRTSTDEMITTERCALLBACKBEGINRENDER,
    rpPRTSTDEMITTERCALLBACKENDRENDER,
    rpPRTSTDEMITTERCALLBACKCREATE,
    rpPRTSTDEMITTERCALLBACKDESTROY,
    rpPRTSTDEMITTERCALLBACKSTREAMREAD,
    rpPRTSTDEMITTERCALLBACKSTREAMWRITE,
    rpPRTSTDEMITTERCALLBACKSTREAMGETSIZE,
    rpPRTSTDEMITTERCALLBACKCLONE,
    rpPRTSTDEMITTERCALLBACKMAX
};
// Particle callback slots (4 to 6 are not used).
enum RpPrtStdParticleSlot : int32_t {
    rpPRTSTDPARTICLECALLBACKUPDATE,
    rpPRTSTDPARTICLECALLBACKRENDER,
    rpPRTSTDPARTICLECALLBACKCREATE,
    rpPRTSTDPARTICLECALLBACKDESTROY,
    rpPRTSTDPARTICLECALLBACKMAX = 7
};

// Data: the frame's time step (float*) for updates, null for render, create
// and destroy, the stream for stream slots, an int32_t* byte count for sizes,
// the source emitter for clone. Each answers its emitter or batch on success.
using RpPrtStdEmitterCallBack = RpPrtStdEmitter* (*)(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* data);
using RpPrtStdParticleCallBack = RpPrtStdParticleBatch* (*)(RpPrtStdEmitter* emitter, RpPrtStdParticleBatch* batch,
                                                            void* data);
struct RpPrtStdEmitterCallBacks {
    RpPrtStdEmitterCallBack slots[rpPRTSTDEMITTERCALLBACKMAX];
};
struct RpPrtStdParticleCallBacks {
    RpPrtStdParticleCallBack slots[rpPRTSTDPARTICLECALLBACKMAX];
};

// A property table: where each property lies in a block. Offsets are the
// running sums of the padded sizes in table order; offsets[n] is the total.
struct RpPrtStdPropertyTable {
    void* raw;  // the one allocation that holds the record and its arrays
    RpPrtStdPropertyTable* next;
    int32_t id;  // what streams call it; a shared table takes the id of the latest read
    int32_t refCount;
    int32_t numProp;
    int32_t* propID;
    int32_t* propOffset;
    int32_t* propSize;    // padded to a multiple of 4
    int32_t* propSizeUA;  // as requested
};

struct RpPrtStdEmitterClass {
    RpPrtStdEmitterClass* next;
    int32_t id;
    int32_t refCount;
    int32_t objSize;  // the sum of the table's padded sizes
    RpPrtStdPropertyTable* propTab;
    int32_t numCallback;
    RpPrtStdEmitterCallBacks* callback;
};

struct RpPrtStdParticleClass {
    RpPrtStdParticleClass* next;
    int32_t id;
    int32_t refCount;
    int32_t objSize;
    RpPrtStdPropertyTable* propTab;
    int32_t numCallback;
    RpPrtStdParticleCallBacks* callback;
};

// The fields the tank lock fills, one per array bit from 0x1 upward (9).
constexpr int32_t RpPrtStdTankArrays = 9;
struct RpPrtStdTankLock {
    uint8_t* read[RpPrtStdTankArrays];
    uint8_t* write[RpPrtStdTankArrays];
    int32_t stride[RpPrtStdTankArrays];
};

// An emitter: this header, then the property block of the class's block
// size. The table's property 0 names the header; its bytes in the block are
// not used.
struct RpPrtStdEmitter {
    RpPrtStdEmitter* next;  // the atomic's ring
    uint32_t flag;
    RpAtomic* atomic;
    RpPrtStdEmitterClass* emtClass;  // one reference
    int32_t prtActive;               // live particles
    int32_t maxPrt;                  // particles a batch
    RpPrtStdParticleClass* prtClass;  // one reference
    RpPrtStdParticleBatch* inactiveBatch;  // free ring head
    RpPrtStdParticleBatch* activeBatch;    // active ring head: the batch taken last
    float boundingSphere;  // squared, then its root
    // What the handle slots of the properties name.
    struct RwTexture* texture;
    struct RwMatrix* ltm;
    RpAtomic* pTank;
    RpPrtStdTankLock* lock;  // null until the tank is linked
    uint8_t* block;          // the properties, at their table offsets
};

// A batch: this header, then maxPrt particles of the class's block size from `offset`.
struct RpPrtStdParticleBatch {
    RpPrtStdParticleBatch* next;
    RpPrtStdParticleClass* prtClass;
    int32_t numPrt;     // the first numPrt particles live
    int32_t maxPrt;
    int32_t newPrtIdx;  // first particle emitted in this update; -1 once the update started
    int32_t offset;     // bytes from the batch to its first particle
};

inline uint8_t* RpPrtStdParticleAt(RpPrtStdParticleBatch* batch, int32_t index) {
    return reinterpret_cast<uint8_t*>(batch) + batch->offset + index * batch->prtClass->objSize;
}

using RpPrtStdEClassSetupCallBack = RpPrtStdEmitterClass* (*)(RpPrtStdEmitterClass* emitterClass);
using RpPrtStdPClassSetupCallBack = RpPrtStdParticleClass* (*)(RpPrtStdParticleClass* particleClass);
using RpPrtStdPropTabCallBack = RpPrtStdPropertyTable* (*)(RpPrtStdPropertyTable* table);
using RpPrtStdEmitterWalk = RpPrtStdEmitter* (*)(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* data);

// Registers the engine and atomic extensions and the atomic's stream
// callbacks (RpPrtStdPluginAttach calls it); false when a registration failed.
RwBool RpPrtStdRegisterPlugin();
void RpPrtStdSetEClassSetupCallBack(RpPrtStdEClassSetupCallBack callback);
void RpPrtStdSetPClassSetupCallBack(RpPrtStdPClassSetupCallBack callback);
// The read callback answers the table to use: the one it was given, another,
// or null to fail the read; it releases its reference on the given table
// whenever it does not answer that table.
void RpPrtStdSetPropTabReadCallBack(RpPrtStdPropTabCallBack callback);
void RpPrtStdSetPropTabDestroyCallBack(RpPrtStdPropTabCallBack callback);
// 1: emitter writes carry their tables and classes (the default).
void RpPrtStdSetEmbedFlag(int32_t embed);

// Atomics.
RwBool RpPrtStdAtomicHasEmitters(RpAtomic* atomic);
// In the order added; null as soon as the callback answers another emitter.
RpAtomic* RpPrtStdAtomicForAllEmitters(RpAtomic* atomic, RpPrtStdEmitterWalk callback, void* data);
RpAtomic* RpPrtStdAtomicAddEmitter(RpAtomic* atomic, RpPrtStdEmitter* emitter);
// Null without emitters or when an emitter's update failed.
RpAtomic* RpPrtStdAtomicUpdate(RpAtomic* atomic, void* timeStep);
// The render callback an atomic gets when emitters are read onto it.
RpAtomic* RpPrtStdAtomicRender(RpAtomic* atomic);

// Property tables.
// A table of `count` properties (ids and requested sizes), shared with an
// equal one on the ring (a reference taken) or new; null when a size is
// negative, the block would pass RpPrtStdMaxBlockSize or memory ran out.
RpPrtStdPropertyTable* RpPrtStdPropTabCreate(int32_t count, const int32_t* ids, const int32_t* sizes);
// The index of the first entry of `id`, -1 when none.
int32_t RpPrtStdPropTabGetPropIndex(const RpPrtStdPropertyTable* table, int32_t id);
// The offset of `id`, -1 when none.
int32_t RpPrtStdPropTabGetPropOffset(const RpPrtStdPropertyTable* table, int32_t id);
RpPrtStdPropertyTable* RpPrtStdPropTabGetProperties(RpPrtStdPropertyTable* table, int32_t* count, int32_t** ids,
                                                    int32_t** offsets, int32_t** sizes);
// Reads a table after its chunk header of `length` bytes.
RpPrtStdPropertyTable* RpPrtStdPropTabStreamRead(RwStream* stream, uint32_t length);
RpPrtStdPropertyTable* RpPrtStdPropTabStreamWrite(RpPrtStdPropertyTable* table, RwStream* stream);
int32_t RpPrtStdPropTabStreamGetSize(const RpPrtStdPropertyTable* table);
RwBool RpPrtStdPropTabDestroy(RpPrtStdPropertyTable* table);

// Classes.
RpPrtStdEmitterClass* RpPrtStdEClassCreate();
RpPrtStdParticleClass* RpPrtStdPClassCreate();
RwBool RpPrtStdEClassDestroy(RpPrtStdEmitterClass* emitterClass);
RwBool RpPrtStdPClassDestroy(RpPrtStdParticleClass* particleClass);
RpPrtStdEmitterClass* RpPrtStdEClassSetPropTab(RpPrtStdEmitterClass* emitterClass, RpPrtStdPropertyTable* table);
RpPrtStdParticleClass* RpPrtStdPClassSetPropTab(RpPrtStdParticleClass* particleClass, RpPrtStdPropertyTable* table);
RpPrtStdEmitterClass* RpPrtStdEClassSetCallBacks(RpPrtStdEmitterClass* emitterClass, int32_t count,
                                                 const RpPrtStdEmitterCallBacks* sets);
RpPrtStdParticleClass* RpPrtStdPClassSetCallBacks(RpPrtStdParticleClass* particleClass, int32_t count,
                                                  const RpPrtStdParticleCallBacks* sets);
// The classes run through the set-up callback of their kind; null when it fails.
RpPrtStdEmitterClass* RpPrtStdEClassSetup(RpPrtStdEmitterClass* emitterClass);
RpPrtStdParticleClass* RpPrtStdPClassSetup(RpPrtStdParticleClass* particleClass);
// Read after a chunk header; a class of the read id on the ring gets a reference.
RpPrtStdEmitterClass* RpPrtStdEClassStreamRead(RwStream* stream);
RpPrtStdParticleClass* RpPrtStdPClassStreamRead(RwStream* stream);
// The class id and its table's id as one chunk.
RwBool RpPrtStdClassStreamWrite(int32_t classId, const RpPrtStdPropertyTable* table, RwStream* stream);
RpPrtStdEmitterClass* RpPrtStdEClassGet(int32_t id);
RpPrtStdParticleClass* RpPrtStdPClassGet(int32_t id);

// Emitters.
// A new emitter of these classes (a reference taken on each), its properties
// cleared and given their defaults by the create slots; null when a table
// gives a known property less room than it needs, or on failure.
RpPrtStdEmitter* RpPrtStdEmitterCreate(RpPrtStdEmitterClass* emitterClass, RpPrtStdParticleClass* particleClass,
                                       int32_t batchCapacity);
RpPrtStdEmitter* RpPrtStdEmitterStreamRead(RpAtomic* atomic, RwStream* stream);
RpPrtStdEmitter* RpPrtStdEmitterStreamWrite(RpAtomic* atomic, RpPrtStdEmitter* emitter, RwStream* stream);
RpPrtStdEmitter* RpPrtStdEmitterStreamGetSize(RpAtomic* atomic, RpPrtStdEmitter* emitter, int32_t* size);
// Same classes, flags and settings; no particles, no tank.
RpPrtStdEmitter* RpPrtStdEmitterClone(RpPrtStdEmitter* emitter);
RwBool RpPrtStdEmitterDestroy(RpPrtStdEmitter* emitter);
RpPrtStdEmitter* RpPrtStdEmitterUpdate(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* timeStep);
RpPrtStdEmitter* RpPrtStdEmitterRender(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* data);
// A batch from the free ring, else a new one, made ready and put at the head of the active ring.
RpPrtStdParticleBatch* RpPrtStdEmitterNewBatch(RpPrtStdEmitter* emitter);

// A property of the emitter's block, or null when its table lacks it.
uint8_t* RpPrtStdEmitterProperty(RpPrtStdEmitter* emitter, int32_t id);
template <typename T>
T* RpPrtStdEmitterGet(RpPrtStdEmitter* emitter, int32_t id) {
    return reinterpret_cast<T*>(RpPrtStdEmitterProperty(emitter, id));
}

// The offsets of ids 0-8 in the last emitter and particle tables asked for
// (-1 where absent), recomputed when the table changes.
const int32_t* RpPrtStdEmitterOffsets(const RpPrtStdPropertyTable* table);
const int32_t* RpPrtStdParticleOffsets(const RpPrtStdPropertyTable* table);
