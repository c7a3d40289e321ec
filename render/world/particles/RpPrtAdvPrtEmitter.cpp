/*
 * Lets the particles of one emitter set off emissions of another. Emit gives each new particle its
 * first trigger time and its interval; RpPrtAdvPrtEmitterUpdateCB later compares that time with
 * the particle's age and, when it has passed, has Trigger run the next emitter's update from
 * there. Trigger borrows the atomic's frame to carry the particle's heading, and the update
 * callback puts the frame back after the walk. The other callbacks check, stream and copy the
 * property; the target is never streamed or copied, but marked afresh at the first update.
 */
#include "render/core/RwFrame.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwVector.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/particles/RpPrtAdv.h"
#include "render/world/particles/RpPrtAdvInternal.h"
#include "render/world/particles/RpPrtStdEmission.h"
#include "render/world/particles/RpPrtStdProperties.h"
#include "render/world/ptank/RpPTank.h"

#include <cmath>
#include <cstring>

// Particle emitters: every particle, from a randomised delay after its birth
// and then at randomised intervals, triggers one emission of the next emitter
// on its atomic's ring, from the particle's position and heading. The target
// emits only when triggered: the trigger sets its emit flag and clears its
// particle-update flag around its update, and leaves them the other way.
namespace {

constexpr int32_t TankPositionIndex = 0;  // array bit 0x1

RpPrtAdvEmitterPrtEmitter* PropertyOf(RpPrtStdEmitter* emitter) {
    return RpPrtAdvEmitterProp<RpPrtAdvEmitterPrtEmitter>(emitter, rpPRTADVPROPERTYCODEEMITTERPRTEMITTER);
}

// Asks the table itself and not the offset cache, since it is also called for the target emitter:
// a cached lookup would move the cache to the target's table.
RpPrtStdEmitterStandard* StandardOf(RpPrtStdEmitter* emitter) {
    const int32_t offset = RpPrtStdPropTabGetPropOffset(emitter->emtClass->propTab, rpPRTSTDPROPERTYCODEEMITTERSTANDARD);
    return offset < 0 ? nullptr : reinterpret_cast<RpPrtStdEmitterStandard*>(emitter->block + offset);
}

// Needs the standard emission to have run, as it works on the particles that it added. If a
// property or the particle state is missing, nothing is drawn and the seed stays as it was.
RpPrtStdEmitter* Emit(RpAtomic*, RpPrtStdEmitter* emitter, void*) {
    const RpPrtAdvEmitterPrtEmitter* property = PropertyOf(emitter);
    RpPrtStdEmitterStandard* standard = StandardOf(emitter);
    const RpPrtAdvNewParticles made = RpPrtAdvNewlyEmitted(emitter);
    const int32_t state = RpPrtAdvParticleOffset(emitter->prtClass, rpPRTADVPROPERTYCODEEMITTERPRTEMITTER);
    const int32_t life = RpPrtStdParticleOffsets(emitter->prtClass->propTab)[rpPRTSTDPROPERTYCODEPARTICLESTANDARD];
    if (!property || !standard || state < 0 || life < 0 || made.Count() <= 0)
        return emitter;
    // Continues the emitter's own random sequence. The seed is stored back after the loop;
    // otherwise the next emission would start from the same draws.
    RpPrtStdRandom random{standard->seed};
    for (int32_t i = made.first; i < made.last; ++i) {
        uint8_t* block = RpPrtStdParticleAt(made.batch, i);
        const float age = reinterpret_cast<const RpPrtStdParticleStandard*>(block + life)->currTime;
        auto* particle = reinterpret_cast<RpPrtAdvParticlePrtEmitter*>(block + state);
        // A particle of age 0 with time 1.0, timeVar 0.5 and a draw of -0.5 first triggers at
        // 0.75. The age is added because nextEmit is compared with currTime, which need not be 0
        // here.
        particle->nextEmit = age + property->time + random.Signed() * property->timeVar;
        // Drawn once per particle and then kept, so one particle triggers at even steps while its
        // neighbours differ.
        particle->interval = property->interval + random.Signed() * property->intervalVar;
    }
    standard->seed = random.seed;
    return emitter;
}

// A table that gives the property or the particle state less than its record is refused.
RpPrtStdEmitter* Create(RpAtomic*, RpPrtStdEmitter* emitter, void*) {
    // A room of -1 means the table lacks the property, which is allowed; only a property that is
    // present but too short is refused.
    const int32_t room = RpPrtAdvPropertyRoom(emitter->emtClass->propTab, rpPRTADVPROPERTYCODEEMITTERPRTEMITTER);
    const int32_t state = RpPrtAdvPropertyRoom(emitter->prtClass->propTab, rpPRTADVPROPERTYCODEEMITTERPRTEMITTER);
    if ((room >= 0 && room < int32_t(sizeof(RpPrtAdvEmitterPrtEmitter))) ||
        (state >= 0 && state < int32_t(sizeof(RpPrtAdvParticlePrtEmitter)))) {
        RpPrtAdvRefuse("bytes of a particle emitter", int32_t(sizeof(RpPrtAdvEmitterPrtEmitter)), room);
        return nullptr;
    }
    if (RpPrtAdvEmitterPrtEmitter* property = PropertyOf(emitter))
        property->target = RpPrtAdvHandleNone;
    return emitter;
}

// Read and Write start at the record's address, so these times must stay its first 16 bytes.
constexpr uint32_t StreamedBytes = 16;  // the four times

// An emitter without the property takes nothing from the stream and still succeeds. Null is
// returned only when the read fails.
RpPrtStdEmitter* Read(RpAtomic*, RpPrtStdEmitter* emitter, void* stream) {
    RpPrtAdvEmitterPrtEmitter* property = PropertyOf(emitter);
    if (!property)
        return emitter;
    if (!RpPrtAdvRead(static_cast<RwStream*>(stream), property, StreamedBytes, "particle emitter"))
        return nullptr;
    property->target = RpPrtAdvHandleNone;
    return emitter;
}

RpPrtStdEmitter* Write(RpAtomic*, RpPrtStdEmitter* emitter, void* stream) {
    const RpPrtAdvEmitterPrtEmitter* property = PropertyOf(emitter);
    return !property || RpPrtAdvWrite(static_cast<RwStream*>(stream), property, StreamedBytes) ? emitter : nullptr;
}

// Must agree with what Write puts out: 16 bytes with the property, 0 without. The value is set,
// not added to.
RpPrtStdEmitter* Size(RpAtomic*, RpPrtStdEmitter* emitter, void* size) {
    *static_cast<int32_t*>(size) = PropertyOf(emitter) ? int32_t(StreamedBytes) : 0;
    return emitter;
}

// The copy finds its own target.
RpPrtStdEmitter* Clone(RpAtomic*, RpPrtStdEmitter* emitter, void* data) {
    // `emitter` is the copy and `data` the source. If either lacks the property, the copy is left
    // as it is.
    RpPrtAdvEmitterPrtEmitter* to = PropertyOf(emitter);
    const RpPrtAdvEmitterPrtEmitter* from = PropertyOf(static_cast<RpPrtStdEmitter*>(data));
    if (to && from) {
        *to = *from;
        to->target = RpPrtAdvHandleNone;
    }
    return emitter;
}

// The particle's heading: `at` along its velocity, `right` and `up` from the
// axis of at's smallest component (x before y before z on ties).
RwMatrix Heading(const RwV3d& velocity, const RwV3d& position) {
    // A particle at rest has no direction to normalise, so it heads along +z.
    RwV3d at{0.0f, 0.0f, 1.0f};
    if (velocity.x != 0.0f || velocity.y != 0.0f || velocity.z != 0.0f)
        RwVector3Normalize(&at, &velocity);
    const float ax = std::fabs(at.x);
    const float ay = std::fabs(at.y);
    const float az = std::fabs(at.z);
    // The axis on which `at` is smallest is the one farthest from parallel to it, so the cross
    // product below cannot vanish. For at = (0, 0, 1), x and y tie and x wins: right becomes (0,
    // -1, 0) and up (1, 0, 0).
    RwV3d side{0.0f, 0.0f, 1.0f};
    if (ax <= ay && ax <= az)
        side = {1.0f, 0.0f, 0.0f};
    else if (ay <= az)
        side = {0.0f, 1.0f, 0.0f};
    const RwV3d right{side.y * at.z - side.z * at.y, side.z * at.x - side.x * at.z, side.x * at.y - side.y * at.x};
    const RwV3d up{at.y * right.z - at.z * right.y, at.z * right.x - at.x * right.z, at.x * right.y - at.y * right.x};
    RwMatrix matrix{};
    matrix.right = right;
    matrix.up = up;
    matrix.at = at;
    matrix.pos = position;
    return matrix;
}

// Where the batch's particles lay in the tank at the last update, and how many entries are left there.
struct SPositions {
    const uint8_t* read = nullptr;
    int32_t stride = 0;
    int32_t available = 0;
};

// Returns empty positions, with a null `read`, when the emitter has no tank property, no tank, no
// lock or no position pointer.
SPositions TankPositions(RpPrtStdEmitter* emitter) {
    SPositions positions;
    if (RpPrtStdPropTabGetPropOffset(emitter->emtClass->propTab, rpPRTSTDPROPERTYCODEEMITTERPTANK) < 0 ||
        !emitter->pTank || !emitter->lock || !emitter->lock->read[TankPositionIndex])
        return positions;
    const RpPTankData* data = RpPTankAtomicGetData(emitter->pTank);
    const RpPTankArrayLock& array = data->tank.arrays[RpPTankSlotPosition];
    positions.read = emitter->lock->read[TankPositionIndex];
    positions.stride = emitter->lock->stride[TankPositionIndex];
    // The division below needs a positive stride, and a read pointer before the array's start
    // would give more entries than the tank has.
    if (!array.data || positions.stride <= 0 || positions.read < array.data)
        return SPositions{};
    // With room for 100 particles and a read pointer 30 entries in, 70 entries are left.
    positions.available = data->maxParticles - int32_t((positions.read - array.data) / positions.stride);
    return positions;
}

// One emission of the target from the particle's place and heading, at the particle's age.
void Trigger(RpAtomic* atomic, RwFrame* frame, RpPrtStdEmitter* target, RpPrtStdEmitterStandard& targetStandard,
             const RwMatrix& heading, float age, void* timeStep) {
    // Overwrites the atomic's own frame matrix. The caller saves it before the first trigger and
    // restores it after the last.
    RwFrameTransform(frame, &heading, RwCombineReplace);
    target->ltm = RwFrameGetWorldMatrix(frame);
    targetStandard.ltm = RpPrtStdHandleReferenceMatrix;
    // The target's clock is lent out for one call. With both times set to the particle's age the
    // emission is not ahead of the clock, and putting them back keeps triggers from particles of
    // different ages apart.
    const float time = targetStandard.currTime;
    const float next = targetStandard.emtEmitTime;
    targetStandard.currTime = age;
    targetStandard.emtEmitTime = age;
    // Particle update is off during the call because several triggers may hit the same target in
    // one walk, and each would otherwise also update the particles it already has.
    target->flag = (target->flag | rpPRTSTDEMITTERFLAGEMIT) & ~uint32_t(rpPRTSTDEMITTERFLAGUPDATEPARTICLE);
    RpPrtStdEmitterUpdate(atomic, target, timeStep);
    target->flag = (target->flag & ~uint32_t(rpPRTSTDEMITTERFLAGEMIT)) | rpPRTSTDEMITTERFLAGUPDATEPARTICLE;
    targetStandard.currTime = time;
    targetStandard.emtEmitTime = next;
}

}  // namespace

RpPrtStdParticleBatch* RpPrtAdvPrtEmitterUpdateCB(RpPrtStdEmitter* emitter, RpPrtStdParticleBatch* batch,
                                                  void* data) {
    RpPrtAdvEmitterPrtEmitter* property = PropertyOf(emitter);
    const int32_t state = RpPrtAdvParticleOffset(emitter->prtClass, rpPRTADVPROPERTYCODEEMITTERPRTEMITTER);
    // The offsets are copied into integers before the walk. This array belongs to a shared cache,
    // which the target's update may refill for its own tables.
    const int32_t* particle = RpPrtStdParticleOffsets(emitter->prtClass->propTab);
    const int32_t life = particle[rpPRTSTDPROPERTYCODEPARTICLESTANDARD];
    const int32_t velocity = particle[rpPRTSTDPROPERTYCODEPARTICLEVELOCITY];
    RpAtomic* atomic = emitter->atomic;
    if (!property || state < 0 || life < 0 || !atomic)
        return batch;
    // This only marks the property; the target itself is taken from the ring at each update, so it
    // follows changes in the ring.
    if (property->target == RpPrtAdvHandleNone)
        property->target = RpPrtAdvHandleSuccessor;
    // Alone on its ring an emitter would be its own target, re-entering the walk it is in.
    RpPrtStdEmitter* target = emitter->next;
    if (!target || target == emitter)
        return batch;
    RpPrtStdEmitterStandard* targetStandard = StandardOf(target);
    // Without a tank position array there is nowhere to trigger from.
    const SPositions positions = TankPositions(emitter);
    RwFrame* frame = RpAtomicGetFrame(atomic);
    if (!targetStandard || !positions.read || !frame)
        return batch;
    // Taken before the first trigger, which replaces the matrix.
    const RwMatrix saved = frame->modelling;
    bool triggered = false;
    // Entries past the tank's end are not read: 50 particles with 40 entries left give a walk over
    // 40.
    const int32_t count = batch->numPrt < positions.available ? batch->numPrt : positions.available;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* block = RpPrtStdParticleAt(batch, i);
        const auto* standard = reinterpret_cast<const RpPrtStdParticleStandard*>(block + life);
        auto* timing = reinterpret_cast<RpPrtAdvParticlePrtEmitter*>(block + state);
        // Skips particles at the end of their life and those whose time has not yet passed; equal
        // times wait for a later update. Written as negated comparisons, the test also skips a
        // particle whose times are not numbers.
        if (!(standard->currTime < standard->endTime) || !(timing->nextEmit < standard->currTime))
            continue;
        RwV3d position;
        // Particle i of the batch is matched with entry i from the read pointer, so the batch and
        // the tank must be in the same order.
        std::memcpy(&position, positions.read + i * positions.stride, sizeof(position));
        RwV3d heading{0.0f, 0.0f, 0.0f};
        if (velocity >= 0)
            heading = *reinterpret_cast<const RwV3d*>(block + velocity);
        Trigger(atomic, frame, target, *targetStandard, Heading(heading, position), standard->currTime, data);
        // Moves on by one interval, so a particle triggers at most once per update. At age 1.0
        // with nextEmit 0.2 and interval 0.3 it triggers now, and 0.5 is already due at the next
        // update.
        timing->nextEmit += timing->interval;
        triggered = true;
    }
    if (triggered) {
        // The matrix is put back directly, so the frame has to be marked dirty by hand before its
        // world matrix is asked for again.
        frame->modelling = saved;
        RwFrameMarkDirty(frame);
        RwFrameGetWorldMatrix(frame);
        // The target's update took the offset caches for its own tables.
        RpPrtStdEmitterOffsets(emitter->emtClass->propTab);
        RpPrtStdParticleOffsets(emitter->prtClass->propTab);
        RpPrtAdvEmitterOffsets(emitter->emtClass->propTab);
        RpPrtAdvParticleOffsets(emitter->prtClass->propTab);
    }
    return batch;
}

// Built once, on the first call, and shared by reference from then on. Slots not named here stay
// empty; the per-particle part is installed separately, through the particle class.
const RpPrtStdEmitterCallBacks& RpPrtAdvPrtEmitterCallBacks() {
    static const RpPrtStdEmitterCallBacks set = [] {
        RpPrtStdEmitterCallBacks made{};
        made.slots[rpPRTSTDEMITTERCALLBACKEMIT] = Emit;
        made.slots[rpPRTSTDEMITTERCALLBACKCREATE] = Create;
        made.slots[rpPRTSTDEMITTERCALLBACKSTREAMREAD] = Read;
        made.slots[rpPRTSTDEMITTERCALLBACKSTREAMWRITE] = Write;
        made.slots[rpPRTSTDEMITTERCALLBACKSTREAMGETSIZE] = Size;
        made.slots[rpPRTSTDEMITTERCALLBACKCLONE] = Clone;
        return made;
    }();
    return set;
}
