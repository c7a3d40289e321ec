/*
 * Gives birth to, ages and retires the particles of one emitter, and mirrors them into its
 * particle tank when that is linked and locked. The begin-update callback moves the emitter's
 * clock and fetches its world matrix; the batch update then ages the survivors, and emission adds
 * new particles once the clock reaches the emission time, which the end-update callback then moves
 * on. The tank pointers in the emitter's lock are handed from one batch to the next and on to
 * emission, so each writer continues where the last one stopped. The random seed lives in the
 * standard emitter property, so the order of the draws decides the values.
 */
#include "render/world/particles/RpPrtStdEmission.h"

#include "render/core/RwFrame.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwVector.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/particles/RpPrtStdProperties.h"
#include "render/world/ptank/RpPTank.h"

#include <cstring>

namespace {

// Tank arrays the particles are written to, by their bit's index.
constexpr int32_t PositionArray = 0;  // 0x1
constexpr int32_t ColourArray = 1;    // 0x2
constexpr int32_t SizeArray = 2;      // 0x4
constexpr int32_t MatrixArray = 3;    // 0x8
constexpr int32_t RotateArray = 5;    // 0x20
constexpr int32_t TexArray = 7;       // 0x80

// A negative offset marks a property the class lacks and becomes null, so callers can test the
// pointer instead of the offset.
template <typename T>
T* At(uint8_t* block, int32_t offset) {
    return offset < 0 ? nullptr : reinterpret_cast<T*>(block + offset);
}

// The properties one emitter works with, from the offset caches.
struct SEmitterView {
    RpPrtStdEmitterStandard* standard;
    RpPrtStdEmitterPrtColor* colour;
    RpPrtStdEmitterPrtTexCoords* texCoords;
    RpPrtStdEmitterPrt2DRotate* rotate;
    RpPrtStdEmitterPrtSize* size;
    RpPrtStdEmitterPTank* tank;
    RpPrtStdEmitterPrtMatrix* matrix;
    // The pointers lead into the emitter's own block, so writing through the view changes the
    // emitter. A property missing from the class's table leaves its pointer null.
    explicit SEmitterView(RpPrtStdEmitter* emitter) {
        const int32_t* offsets = RpPrtStdEmitterOffsets(emitter->emtClass->propTab);
        uint8_t* block = emitter->block;
        standard = At<RpPrtStdEmitterStandard>(block, offsets[rpPRTSTDPROPERTYCODEEMITTERSTANDARD]);
        colour = At<RpPrtStdEmitterPrtColor>(block, offsets[rpPRTSTDPROPERTYCODEEMITTERPRTCOLOR]);
        texCoords = At<RpPrtStdEmitterPrtTexCoords>(block, offsets[rpPRTSTDPROPERTYCODEEMITTERPRTTEXCOORDS]);
        rotate = At<RpPrtStdEmitterPrt2DRotate>(block, offsets[rpPRTSTDPROPERTYCODEEMITTERPRT2DROTATE]);
        size = At<RpPrtStdEmitterPrtSize>(block, offsets[rpPRTSTDPROPERTYCODEEMITTERPRTSIZE]);
        tank = At<RpPrtStdEmitterPTank>(block, offsets[rpPRTSTDPROPERTYCODEEMITTERPTANK]);
        matrix = At<RpPrtStdEmitterPrtMatrix>(block, offsets[rpPRTSTDPROPERTYCODEEMITTERPRTMATRIX]);
    }
};

// The tank is written only while it is linked, locked and drawn through.
bool TankWritable(const RpPrtStdEmitter* emitter, const RpPrtStdEmitterPTank* tank) {
    // The tank property is tested first, and callers rely on a true answer before they follow the
    // emitter's lock and tank pointers.
    return tank && emitter->pTank && emitter->lock && (emitter->flag & rpPRTSTDEMITTERFLAGPTANK);
}

// Truncated toward zero to a byte; out of range values stop at 0 and 255.
uint8_t ColourByte(float value) {
    // Written as a negated comparison so that NaN also ends up as 0 and never reaches the integer
    // cast.
    if (!(value > 0.0f))
        return 0;
    // 254.9 becomes 254, since the fraction is cut and not rounded.
    return value >= 255.0f ? 255 : uint8_t(int32_t(value));
}

RwV3d Add(const RwV3d& a, const RwV3d& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
RwV3d Scale(const RwV3d& v, float s) {
    return {v.x * s, v.y * s, v.z * s};
}
RwV3d Cross(const RwV3d& a, const RwV3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Left squared so that no root is taken per particle; the emitter update takes one root for the
// largest distance at the end.
float SquaredLength(const RwV3d& v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}
// Takes three draws, x then y then z, even where a variation is zero, so the later draws do not
// shift with the data. With a base of 5, a variation of 2 and a draw of -0.5 the result is 4.
RwV3d Randomised(const RwV3d& base, const RwV3d& variation, RpPrtStdRandom& random) {
    const float x = base.x + random.Signed() * variation.x;
    const float y = base.y + random.Signed() * variation.y;
    const float z = base.z + random.Signed() * variation.z;
    return {x, y, z};
}

// Where the emission writes into the tank, and which arrays it may write.
struct STankCursor {
    // Working copies of the lock's write pointers; emission puts them back into the lock when it
    // has finished.
    uint8_t* write[RpPrtStdTankArrays] = {};
    int32_t stride[RpPrtStdTankArrays] = {};
    // One bit per array index, so the matrix array with index 3 is bit 0x8.
    uint32_t writable = 0;

    // Copies bytes, so the entry needs no alignment, then steps by the stride of that array, which
    // may be larger than the value. There is no null check here: callers ask Wants first.
    template <typename T>
    void Put(int32_t array, const T& value) {
        std::memcpy(write[array], &value, sizeof(T));
        write[array] += stride[array];
    }
    bool Wants(int32_t array) const { return writable & (1u << array); }
};

// The values of one new particle that the tank receives.
struct SNewParticle {
    RwV3d position;
    RpPrtStdSize size;
    // Kept as floats on the 0 to 255 scale; ColourByte cuts them to bytes when they are written.
    RpPrtStdColor colour;
    float angle;
    // In the order u0, v0, u1, v1, as the tank entry is filled from it in one copy.
    float uv[4];
};

// Builds the particle's axes from a randomised at and up, with the size carried in the lengths of
// right and up. For at (0,0,1), up (0,1,0) and a size of 2 by 3, the cross products give right
// (-1,0,0) and up (0,1,0), written as (-2,0,0) and (0,3,0).
void EmitMatrix(STankCursor& cursor, const SEmitterView& view, const SNewParticle& particle,
                RpPrtStdRandom& random) {
    RwV3d at = Randomised(view.matrix->at, view.matrix->atVar, random);
    RwV3d up = Randomised(view.matrix->up, view.matrix->upVar, random);
    RwVector3Normalize(&at, &at);
    RwVector3Normalize(&up, &up);
    RwV3d right = Cross(at, up);
    // The drawn up need not be perpendicular to at, so it is replaced by one that is perpendicular
    // to both right and at.
    up = Cross(right, at);
    RwMatrix written{};
    written.right = Scale(right, particle.size.width);
    written.up = Scale(up, particle.size.height);
    written.at = at;
    written.pos = particle.position;
    cursor.Put(MatrixArray, written);
}

// Writes the arrays the tank accepts for one particle. The pointers move per array, so an array
// that is not wanted stays where it is.
void WriteNew(STankCursor& cursor, const SEmitterView& view, const SNewParticle& particle, RpPrtStdRandom& random) {
    if (cursor.Wants(PositionArray))
        cursor.Put(PositionArray, particle.position);
    // This step takes six more draws after those of InitParticle, so turning the matrix array on
    // changes the random values of the particles that follow.
    if (cursor.Wants(MatrixArray) && view.matrix)
        EmitMatrix(cursor, view, particle, random);
    if (cursor.Wants(SizeArray))
        cursor.Put(SizeArray, particle.size);
    if (cursor.Wants(ColourArray)) {
        const uint8_t bytes[4] = {ColourByte(particle.colour.red), ColourByte(particle.colour.green),
                                  ColourByte(particle.colour.blue), ColourByte(particle.colour.alpha)};
        cursor.Put(ColourArray, bytes);
    }
    if (cursor.Wants(TexArray))
        cursor.Put(TexArray, particle.uv);
    if (cursor.Wants(RotateArray))
        cursor.Put(RotateArray, particle.angle);
}

// The particle offsets of one class.
struct SParticleView {
    // Byte offsets into a particle block, negative when the class lacks the property. The
    // callbacks turn away a class without the standard property before the loop, so the code per
    // particle uses that offset unchecked.
    int32_t standard, position, colour, texCoords, rotate, size, velocity, matrix;
    explicit SParticleView(const RpPrtStdParticleClass* particleClass) {
        const int32_t* offsets = RpPrtStdParticleOffsets(particleClass->propTab);
        standard = offsets[rpPRTSTDPROPERTYCODEPARTICLESTANDARD];
        position = offsets[rpPRTSTDPROPERTYCODEPARTICLEPOSITION];
        colour = offsets[rpPRTSTDPROPERTYCODEPARTICLECOLOR];
        texCoords = offsets[rpPRTSTDPROPERTYCODEPARTICLETEXCOORDS];
        rotate = offsets[rpPRTSTDPROPERTYCODEPARTICLE2DROTATE];
        size = offsets[rpPRTSTDPROPERTYCODEPARTICLESIZE];
        velocity = offsets[rpPRTSTDPROPERTYCODEPARTICLEVELOCITY];
        matrix = offsets[rpPRTSTDPROPERTYCODEPARTICLEMATRIX];
    }
};

// Steps 1-8 of one new particle: its properties, in the draw order of the emission.
SNewParticle InitParticle(uint8_t* block, const SParticleView& p, const SEmitterView& view, const RwMatrix* ltm,
                          RpPrtStdRandom& random) {
    const RpPrtStdEmitterStandard& standard = *view.standard;
    SNewParticle made{};
    auto* life = At<RpPrtStdParticleStandard>(block, p.standard);
    life->currTime = 0.0f;
    // A life of 2 with a bias of 0.5 and a draw of 0.4 gives 2.2. If the result is zero or less,
    // the next batch update drops the particle, because its time of 0 is not below its end time.
    life->endTime = standard.prtLife + random.Signed() * standard.prtLifeBias;
    // Stored so that ageing multiplies instead of dividing for every particle.
    life->invEndTime = 1.0f / life->endTime;

    RwV3d local = standard.emtPos;
    // Only classes with a velocity take these draws: three for the direction, one for the speed,
    // three for the position. Without velocity the particle starts exactly at emtPos, with no
    // spread over emtSize.
    if (p.velocity >= 0) {
        RwV3d direction = Randomised(standard.prtInitDir, standard.prtInitDirBias, random);
        RwVector3Normalize(&direction, &direction);
        // The direction is turned into world space before the speed is applied, so the stored
        // velocity is a world one and later movement of the emitter does not bend it.
        if (ltm)
            RwVectorTransformVector(&direction, &direction, ltm);
        const float speed = standard.prtInitVel + random.Signed() * standard.prtInitVelBias;
        *At<RwV3d>(block, p.velocity) = Scale(direction, speed);
        local = Randomised(standard.emtPos, standard.emtSize, random);
    }
    // Without a matrix the local position already counts as the world position.
    made.position = local;
    if (ltm)
        RwVectorTransformPoint(&made.position, &local, ltm);
    // The tank receives the position in any case; the block keeps one only if the class has room
    // for it.
    if (p.position >= 0)
        *At<RwV3d>(block, p.position) = made.position;
    // WriteMatrix multiplies by this matrix at each update, so identity leaves the orientation
    // unchanged until something else sets it.
    if (p.matrix >= 0)
        RwMatrixSetIdentity(At<RwMatrix>(block, p.matrix));

    // The fixed size of the standard property applies unless the emitter has a size property.
    made.size = standard.prtSize;
    if (view.size) {
        made.size.width = view.size->start.width + random.Signed() * view.size->startVar.width;
        made.size.height = view.size->start.height + random.Signed() * view.size->startVar.height;
        if (p.size >= 0) {
            auto* size = At<RpPrtStdParticleSize>(block, p.size);
            // The current size must be set here too, because the first update reads it as the
            // previous size when it rescales the tank matrix.
            size->start = size->current = made.size;
            // The delta is measured from the drawn start, so the drawn end is reached exactly when
            // the life fraction is 1. A start of 1 and an end of 3 store 2, which gives a size of
            // 2 at half life.
            size->delta.width = view.size->end.width + random.Signed() * view.size->endVar.width - made.size.width;
            size->delta.height =
                view.size->end.height + random.Signed() * view.size->endVar.height - made.size.height;
        }
    }

    made.colour = {float(standard.prtColor[0]), float(standard.prtColor[1]), float(standard.prtColor[2]),
                   float(standard.prtColor[3])};
    if (view.colour) {
        const RpPrtStdEmitterPrtColor& c = *view.colour;
        made.colour.red = c.start.red + random.Signed() * c.startVar.red;
        made.colour.green = c.start.green + random.Signed() * c.startVar.green;
        made.colour.blue = c.start.blue + random.Signed() * c.startVar.blue;
        made.colour.alpha = c.start.alpha + random.Signed() * c.startVar.alpha;
        // Without the particle property no end colour is drawn, and the update carries the
        // starting bytes along unchanged.
        if (p.colour >= 0) {
            auto* colour = At<RpPrtStdParticleColor>(block, p.colour);
            colour->start = made.colour;
            // A start of 200 with a drawn end of 50 stores -150, so half way through the life the
            // channel is 125.
            colour->delta.red = c.end.red + random.Signed() * c.endVar.red - made.colour.red;
            colour->delta.green = c.end.green + random.Signed() * c.endVar.green - made.colour.green;
            colour->delta.blue = c.end.blue + random.Signed() * c.endVar.blue - made.colour.blue;
            colour->delta.alpha = c.end.alpha + random.Signed() * c.endVar.alpha - made.colour.alpha;
        }
    }

    if (view.rotate) {
        // An angle of 4.0 is wrapped to about -2.283. Without the rotate property the angle stays
        // at the 0 it was cleared to.
        made.angle = RpPrtStdWrapAngle(view.rotate->start + random.Signed() * view.rotate->startVar);
        if (p.rotate >= 0) {
            auto* rotate = At<RpPrtStdParticle2DRotate>(block, p.rotate);
            rotate->start = made.angle;
            // The delta is not wrapped: going from 0 to an end of 10 turns the particle through 10
            // radians over its life.
            rotate->delta = view.rotate->end + random.Signed() * view.rotate->endVar - made.angle;
        }
    }

    made.uv[0] = standard.texCoords[0].u;
    made.uv[1] = standard.texCoords[0].v;
    made.uv[2] = standard.texCoords[1].u;
    made.uv[3] = standard.texCoords[1].v;
    // The fixed corners set above are replaced by drawn ones, in the order u then v, first corner
    // then second.
    if (view.texCoords) {
        const RpPrtStdEmitterPrtTexCoords& t = *view.texCoords;
        made.uv[0] = t.start0.u + random.Signed() * t.start0Var.u;
        made.uv[1] = t.start0.v + random.Signed() * t.start0Var.v;
        made.uv[2] = t.start1.u + random.Signed() * t.start1Var.u;
        made.uv[3] = t.start1.v + random.Signed() * t.start1Var.v;
        if (p.texCoords >= 0) {
            auto* uv = At<RpPrtStdParticleTexCoords>(block, p.texCoords);
            uv->start0 = {made.uv[0], made.uv[1]};
            uv->start1 = {made.uv[2], made.uv[3]};
            uv->delta0.u = t.end0.u + random.Signed() * t.end0Var.u - made.uv[0];
            uv->delta0.v = t.end0.v + random.Signed() * t.end0Var.v - made.uv[1];
            uv->delta1.u = t.end1.u + random.Signed() * t.end1Var.u - made.uv[2];
            uv->delta1.v = t.end1.v + random.Signed() * t.end1Var.v - made.uv[3];
        }
    }
    return made;
}

// How many particles to emit now: the drawn count, within the tank's room.
int32_t EmissionCount(const RpPrtStdEmitter* emitter, const SEmitterView& view, RpPrtStdRandom& random) {
    // With a count of 10, a bias of 4 and a draw of 0.9, the 3.6 is cut to 3 and 13 are due; a
    // draw of -0.9 gives 7. One draw is taken whatever the limits below decide.
    const RpPrtStdEmitterStandard& standard = *view.standard;
    // Kept in 64 bits and bounded, so no count a file gives overflows.
    const float drawn = random.Signed() * float(standard.emtPrtEmitBias);
    int64_t count = int64_t(standard.emtPrtEmit) + int64_t(drawn);
    // With 95 active particles in a tank for 100, a count of 13 shrinks to 5. A full tank can
    // leave zero or less, which the last line turns into 0.
    if (view.tank && int64_t(emitter->prtActive) + count > view.tank->maxPrt)
        count = int64_t(view.tank->maxPrt) - emitter->prtActive;
    if (count > RpPrtStdMaxBatchSize)
        count = RpPrtStdMaxBatchSize;
    return int32_t(count < 0 ? 0 : count);
}

}  // namespace

RpPrtStdEmitter* RpPrtStdEmitterStdBeginUpdateCB(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* data) {
    const float dt = *static_cast<const float*>(data);
    SEmitterView view(emitter);
    // The clock and the emission data live in the standard property, so without it there is
    // nothing to advance. Returning the emitter tells the caller to carry on with the next
    // callback set.
    if (!view.standard)
        return emitter;
    RwFrame* frame = atomic ? RpAtomicGetFrame(atomic) : nullptr;
    // Kept on the emitter for the rest of this update: the batch update takes its origin from it
    // and emission places new particles with it. Null leaves particles in the emitter's own
    // coordinates.
    emitter->ltm = frame ? RwFrameGetWorldMatrix(frame) : nullptr;
    view.standard->ltm = emitter->ltm ? RpPrtStdHandleReferenceMatrix : RpPrtStdHandleNone;
    // Advanced before emission runs, so the test there already sees this frame's time.
    view.standard->currTime += dt;
    // In this mode the whole tank shares one angle, so it is turned once here instead of for each
    // particle.
    if (view.tank && (view.tank->updateFlags & rpPTANKDFLAGCNS2DROTATE) && emitter->pTank) {
        RpPTankData* tank = RpPTankAtomicGetData(emitter->pTank);
        float& rotation = tank->tank.properties.rotation;
        // A rotation of 3.1 with a step of 0.1 and a speed of 1 reaches 3.2 and is wrapped to
        // about -3.083.
        rotation = RpPrtStdWrapAngle(rotation + dt * view.standard->prtRotSpeed);
        tank->pendingFlags |= rpPTANKIFLAGCNS2DROTATE;
    }
    return emitter;
}

// Null means failure and stops the emitter update; having nothing to emit yet is a success and
// returns the emitter.
RpPrtStdEmitter* RpPrtStdEmitterStdEmitCB(RpAtomic*, RpPrtStdEmitter* emitter, void*) {
    SEmitterView view(emitter);
    if (!view.standard || view.standard->currTime < view.standard->emtEmitTime)
        return emitter;
    // Draws come from a local copy of the seed, which is written back only at the end of a
    // completed emission.
    RpPrtStdRandom random{view.standard->seed};
    int32_t count = EmissionCount(emitter, view, random);
    if (count <= 0)
        return emitter;  // the state stays: the next draw repeats this one
    RpPrtStdParticleBatch* batch = emitter->activeBatch;
    // One emission is never split between batches. With 45 of 50 places taken and 10 particles
    // due, a new batch is started and the 5 free places stay unused by this emission.
    if (!batch || batch->maxPrt - batch->numPrt < count) {
        batch = RpPrtStdEmitterNewBatch(emitter);
        if (!batch)
            return nullptr;
        batch->numPrt = 0;
        batch->newPrtIdx = 0;
        // A fresh batch can still be smaller than the count; the surplus is dropped, not carried
        // over.
        if (count > batch->maxPrt)
            count = batch->maxPrt;
    }
    const SParticleView p(emitter->prtClass);
    if (p.standard < 0)
        return nullptr;
    STankCursor cursor;
    const bool tankWritten = TankWritable(emitter, view.tank);
    if (tankWritten) {
        std::memcpy(cursor.write, emitter->lock->write, sizeof(cursor.write));
        std::memcpy(cursor.stride, emitter->lock->stride, sizeof(cursor.stride));
        // An array is written if the tank has it and the emitter wants it filled at emission. With
        // data flags 0x7 and emit flags 0x5, position and size pass the first two masks.
        cursor.writable = view.tank->dataFlags & view.tank->emitFlags & RpPTankArrayBits;
        // An array the lock gave no write pointer for is dropped here, so Put never copies to
        // null.
        for (int32_t array = 0; array < RpPrtStdTankArrays; ++array)
            if (!cursor.write[array])
                cursor.writable &= ~(1u << array);
    }
    const RwMatrix* ltm = emitter->ltm;
    // The batch's count stays fixed during the loop, so the new particles fill the places straight
    // after the existing ones.
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* block = RpPrtStdParticleAt(batch, batch->numPrt + i);
        const SNewParticle made = InitParticle(block, p, view, ltm, random);
        if (tankWritten)
            WriteNew(cursor, view, made, random);
    }
    if (tankWritten) {
        // The moved pointers go back into the lock so that a later callback set would append after
        // these particles.
        std::memcpy(emitter->lock->write, cursor.write, sizeof(cursor.write));
        view.tank->numPrt += count;
    }
    // Must be taken before the count grows: with 20 particles and 5 new ones, the first new index
    // is 20 and the count becomes 25.
    batch->newPrtIdx = batch->numPrt;
    batch->numPrt += count;
    emitter->prtActive += count;
    view.standard->seed = random.seed;
    return emitter;
}

RpPrtStdEmitter* RpPrtStdEmitterStdEndUpdateCB(RpAtomic*, RpPrtStdEmitter* emitter, void*) {
    SEmitterView view(emitter);
    RpPrtStdEmitterStandard* standard = view.standard;
    // The same test as in emission, so the schedule moves on only in a frame in which an emission
    // was due, even if it produced no particles.
    if (!standard || standard->currTime < standard->emtEmitTime)
        return emitter;
    RpPrtStdRandom random{standard->seed};
    standard->prevEmitTime = standard->currTime;
    // Counted from the present time and not from the missed one, so a slow frame builds up no
    // backlog. If the emission was due at 1.0, the clock is at 1.3 and the gap is 0.5, the next is
    // due at 1.8 before the random part.
    standard->emtEmitTime = standard->currTime + standard->emtEmitGap + random.Signed() * standard->emtEmitGapBias;
    standard->seed = random.seed;
    return emitter;
}

namespace {

// The tank arrays one batch update reads and writes.
struct SUpdateCursor {
    // Reading and writing move separately: the read pointers pass every particle, the write
    // pointers only survivors, so the write side falls behind once one has died.
    uint8_t* read[RpPrtStdTankArrays] = {};
    uint8_t* write[RpPrtStdTankArrays] = {};
    int32_t stride[RpPrtStdTankArrays] = {};
    uint32_t writable = 0;
    bool Wants(int32_t array) const { return writable & (1u << array); }
    template <typename T>
    void Put(int32_t array, const T& value) {
        std::memcpy(write[array], &value, sizeof(T));
        write[array] += stride[array];
    }
    // The read entry as it is, into the write position.
    void Copy(int32_t array, size_t bytes) {
        // memmove, because both positions can be the same entry as long as no particle has died.
        std::memmove(write[array], read[array], bytes);
        write[array] += stride[array];
    }
};

struct SUpdateContext {
    // A reference to the caller's offsets, which must outlive the context.
    const SParticleView& p;
    const RpPrtStdEmitterStandard* standard;
    const RwMatrix* spin;
    RwV3d origin;
    float dt;
    // A squared distance from the origin, the largest seen so far in this batch.
    float largest = 0.0f;
};

// Moves, rescales and turns the matrix that the tank already holds, since the size and orientation
// are stored in its axes and not rebuilt from the block.
void WriteMatrix(SUpdateCursor& cursor, SUpdateContext& context, uint8_t* block, const RwV3d& step,
                 const RpPrtStdSize& previous) {
    RwMatrix read;
    std::memcpy(&read, cursor.read[MatrixArray], sizeof(read));
    float sx = 1.0f;
    float sy = 1.0f;
    if (context.p.size >= 0) {
        const RpPrtStdSize& now = At<RpPrtStdParticleSize>(block, context.p.size)->current;
        // The axes already contain the previous size, so they are multiplied by the ratio: going
        // from a width of 2 to 3 scales right by 1.5. A previous size of zero has no ratio and
        // leaves the axis as it is.
        sx = previous.width != 0.0f ? now.width / previous.width : 1.0f;
        sy = previous.height != 0.0f ? now.height / previous.height : 1.0f;
    }
    const RwV3d position = Add(read.pos, step);
    RwMatrix written = read;
    written.right = Scale(read.right, sx);
    written.up = Scale(read.up, sy);
    // The particle's own matrix takes precedence over the emitter's spin matrix, which is null
    // when spinning is off.
    const RwMatrix* by = context.p.matrix >= 0 ? At<RwMatrix>(block, context.p.matrix) : context.spin;
    if (by) {
        RwMatrix local = written;
        // The position is taken out first so that the matrix turns the particle about its own
        // centre, not about the world origin. It is added back afterwards, on top of any
        // translation in the matrix.
        local.pos = {0.0f, 0.0f, 0.0f};
        RwMatrixMultiply(&written, &local, by);
        written.pos = Add(written.pos, position);
    } else {
        written.pos = position;
    }
    const RwV3d away{written.pos.x - context.origin.x, written.pos.y - context.origin.y,
                     written.pos.z - context.origin.z};
    const float distance = SquaredLength(away);
    if (distance > context.largest)
        context.largest = distance;
    cursor.Put(MatrixArray, written);
}

// Ages one live particle and writes it into the tank.
void UpdateParticle(SUpdateCursor& cursor, SUpdateContext& context, uint8_t* block) {
    const SParticleView& p = context.p;
    const float dt = context.dt;
    auto* life = At<RpPrtStdParticleStandard>(block, p.standard);
    life->currTime += dt;
    // The fraction of life used up, held at 1 and with NaN also sent to 1. With an end time of 2,
    // a step from 1.9 to 2.1 gives 1.05, so the particle shows its end values once before the next
    // update drops it.
    float t = life->currTime * life->invEndTime;
    if (!(t < 1.0f))
        t = 1.0f;
    RwV3d step{0.0f, 0.0f, 0.0f};
    if (p.velocity >= 0) {
        RwV3d& velocity = *At<RwV3d>(block, p.velocity);
        // The force changes the velocity before the step is taken from it. From rest, a force of
        // -10 over 0.1 gives a velocity of -1 and a step of -0.1 in this same update.
        if (context.standard)
            velocity = Add(velocity, Scale(context.standard->force, dt));
        step = Scale(velocity, dt);
        if (p.position >= 0) {
            RwV3d& position = *At<RwV3d>(block, p.position);
            position = Add(position, step);
        }
    }
    RpPrtStdSize previous{0.0f, 0.0f};
    if (p.size >= 0) {
        auto* size = At<RpPrtStdParticleSize>(block, p.size);
        // Saved before it is overwritten, because WriteMatrix needs the old and the new size to
        // form its ratio.
        previous = size->current;
        size->current = {size->start.width + t * size->delta.width, size->start.height + t * size->delta.height};
    }
    if (cursor.Wants(PositionArray)) {
        if (p.velocity >= 0) {
            RwV3d read;
            std::memcpy(&read, cursor.read[PositionArray], sizeof(read));
            // The step is added to the tank's own entry and not to the block's position, so
            // classes that store no position move as well.
            const RwV3d written = Add(read, step);
            const RwV3d away{written.x - context.origin.x, written.y - context.origin.y, written.z - context.origin.z};
            const float distance = SquaredLength(away);
            if (distance > context.largest)
                context.largest = distance;
            cursor.Put(PositionArray, written);
        } else {
            // Even an unchanged entry has to be copied: after a death the write position is an
            // earlier one, and the entry must stay beside its particle.
            cursor.Copy(PositionArray, sizeof(RwV3d));
        }
    }
    // Has to follow the size update above, which supplies the current size it reads.
    if (cursor.Wants(MatrixArray))
        WriteMatrix(cursor, context, block, step, previous);
    if (cursor.Wants(SizeArray)) {
        if (p.size >= 0)
            cursor.Put(SizeArray, At<RpPrtStdParticleSize>(block, p.size)->current);
        else
            cursor.Copy(SizeArray, sizeof(RpPrtStdSize));
    }
    if (cursor.Wants(ColourArray)) {
        if (p.colour >= 0) {
            const auto* colour = At<RpPrtStdParticleColor>(block, p.colour);
            const uint8_t bytes[4] = {ColourByte(colour->start.red + t * colour->delta.red),
                                      ColourByte(colour->start.green + t * colour->delta.green),
                                      ColourByte(colour->start.blue + t * colour->delta.blue),
                                      ColourByte(colour->start.alpha + t * colour->delta.alpha)};
            cursor.Put(ColourArray, bytes);
        } else {
            cursor.Copy(ColourArray, 4);
        }
    }
    if (cursor.Wants(TexArray)) {
        if (p.texCoords >= 0) {
            const auto* uv = At<RpPrtStdParticleTexCoords>(block, p.texCoords);
            const float values[4] = {uv->start0.u + t * uv->delta0.u, uv->start0.v + t * uv->delta0.v,
                                     uv->start1.u + t * uv->delta1.u, uv->start1.v + t * uv->delta1.v};
            cursor.Put(TexArray, values);
        } else {
            cursor.Copy(TexArray, 16);
        }
    }
    if (cursor.Wants(RotateArray)) {
        if (p.rotate >= 0) {
            const auto* rotate = At<RpPrtStdParticle2DRotate>(block, p.rotate);
            cursor.Put(RotateArray, rotate->start + t * rotate->delta);
        } else {
            cursor.Copy(RotateArray, 4);
        }
    }
}

}  // namespace

RpPrtStdParticleBatch* RpPrtStdParticleStdUpdateCB(RpPrtStdEmitter* emitter, RpPrtStdParticleBatch* batch,
                                                   void* data) {
    // The offsets come from the batch's own class, and they are fetched once for all its
    // particles.
    const SParticleView p(batch->prtClass);
    if (p.standard < 0)
        return nullptr;
    SEmitterView view(emitter);
    const RwMatrix* spin = view.matrix && view.matrix->spin ? &view.matrix->matrix : nullptr;
    SUpdateContext context{p, view.standard, spin, {0.0f, 0.0f, 0.0f}, *static_cast<const float*>(data)};
    // Distances for the bounding sphere are measured from the emitter's world position, or from
    // zero without a matrix.
    if (emitter->ltm)
        context.origin = emitter->ltm->pos;
    SUpdateCursor cursor;
    const bool tankWritten = TankWritable(emitter, view.tank);
    // The tank never takes more than it holds, whatever the batches claim.
    int32_t room = 0;
    if (tankWritten) {
        std::memcpy(cursor.read, emitter->lock->read, sizeof(cursor.read));
        std::memcpy(cursor.write, emitter->lock->write, sizeof(cursor.write));
        // Arrays outside the update flags keep a stride of 0, so their read and write pointers
        // stay put.
        for (int32_t array = 0; array < RpPrtStdTankArrays; ++array)
            if (view.tank->updateFlags & (1u << array))
                cursor.stride[array] = emitter->lock->stride[array];
        cursor.writable = view.tank->dataFlags & view.tank->updateFlags & RpPTankArrayBits;
        for (int32_t array = 0; array < RpPrtStdTankArrays; ++array)
            if (!cursor.write[array])
                cursor.writable &= ~(1u << array);
        // Earlier batches have already added their survivors to numPrt: a tank for 100 with 60
        // written leaves room for 40 here.
        room = RpPTankAtomicGetData(emitter->pTank)->maxParticles - view.tank->numPrt;
    }
    const int32_t size = batch->prtClass->objSize;
    int32_t survivors = 0;
    for (int32_t i = 0; i < batch->numPrt; ++i) {
        uint8_t* block = RpPrtStdParticleAt(batch, i);
        const auto* life = At<RpPrtStdParticleStandard>(block, p.standard);
        // Tested with the age from before this update, so a particle that runs out during this
        // step is still written one last time.
        if (life->currTime < life->endTime) {
            uint8_t* survivor = RpPrtStdParticleAt(batch, survivors);
            // Closes the gaps left by the dead. If 1 and 3 of five particles died, 2 moves to 1
            // and 4 to 2. The target index never passes the source, so no particle is overwritten
            // before it is read.
            if (survivor != block)
                std::memcpy(survivor, block, size_t(size));
            // Past the tank's room the particle still ages and stays in the batch, but nothing
            // more is written to the tank.
            if (survivors >= room)
                cursor.writable = 0;
            UpdateParticle(cursor, context, survivor);
            ++survivors;
        }
        // The read side steps past dead particles as well; otherwise the next survivor would pick
        // up a dead one's entry.
        for (int32_t array = 0; array < RpPrtStdTankArrays; ++array)
            cursor.read[array] += cursor.stride[array];
    }
    batch->numPrt = survivors;
    if (tankWritten) {
        // Counts what was really written, not all survivors, when the room ran out.
        view.tank->numPrt += survivors < room ? survivors : room;
        std::memcpy(emitter->lock->read, cursor.read, sizeof(cursor.read));
        std::memcpy(emitter->lock->write, cursor.write, sizeof(cursor.write));
    }
    // Both values are squared distances here, so they can be compared directly; across the batches
    // the largest one remains.
    if (context.largest > emitter->boundingSphere)
        emitter->boundingSphere = context.largest;
    return batch;
}
