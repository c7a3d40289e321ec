/*
 * Places freshly emitted particles on a shape. RpPrtAdvShapeCallBacks hands out the callback set
 * for a shape number; each set's emit function gives EmitShape a small function that draws one
 * local position and maybe a direction. EmitShape turns these into world space, writes them into
 * the particle blocks and rewrites the matching tank entries, for which TakeBack first moves the
 * tank's write pointer back over the new particles. This works only after the standard emission
 * has made the particles and filled their entries. Random draws continue the seed in the emitter's
 * standard property.
 */
#include "render/core/RwMatrix.h"
#include "render/core/RwVector.h"
#include "render/world/particles/RpPrtAdv.h"
#include "render/world/particles/RpPrtAdvInternal.h"
#include "render/world/particles/RpPrtStdEmission.h"
#include "render/world/particles/RpPrtStdProperties.h"
#include "render/world/ptank/RpPTank.h"

#include <cmath>
#include <cstring>

// The emitter shapes: after the standard emission they move the particles it
// just made to points of a list, a circle or a sphere, and may turn their
// velocities to the shape's directions.
namespace {

// pi one unit in the last place below its single-precision value, so the angles stay in [-pi, pi).
constexpr float ShapePi = 3.1415925f;
// A point list's arrays begin right after its header, inside the same property.
constexpr int32_t PointListHeader = int32_t(sizeof(RpPrtAdvPointList));
constexpr int32_t PointBytes = 12;
constexpr int32_t TankPositionIndex = 0;  // array bit 0x1
constexpr int32_t TankMatrixIndex = 3;    // array bit 0x8

// One drawn place in the emitter's own space. The direction need not have unit length, as
// EmitShape normalises it, and it counts only when hasDirection is set.
struct SPlaced {
    RwV3d local;
    RwV3d direction;
    bool hasDirection;
};

RpPrtStdEmitterStandard* StandardOf(RpPrtStdEmitter* emitter) {
    const int32_t offset = RpPrtStdEmitterOffsets(emitter->emtClass->propTab)[rpPRTSTDPROPERTYCODEEMITTERSTANDARD];
    return offset < 0 ? nullptr : reinterpret_cast<RpPrtStdEmitterStandard*>(emitter->block + offset);
}

// Where the new particles' tank entries are rewritten: the position array, or
// the matrix array, whose entries the standard emission's matrices keep.
struct STankRewrite {
    // Points at the lock's own write pointer, not at a copy, so stepping it through the entries
    // also brings the lock back to where the standard emission left it.
    uint8_t** write = nullptr;
    int32_t stride = 0;
    int32_t skip = 0;  // new particles before the first one the tank holds
    bool writePosition = false;
};

// Moves the write pointer back over the entries of the last `count` particles and tells how to
// walk forward again. Without a tank, a lock or a usable array nothing moves, and `write` stays
// null.
STankRewrite TakeBack(RpPrtStdEmitter* emitter, int32_t count) {
    STankRewrite rewrite;
    const int32_t tankOffset = RpPrtStdEmitterOffsets(emitter->emtClass->propTab)[rpPRTSTDPROPERTYCODEEMITTERPTANK];
    if (tankOffset < 0 || !emitter->pTank || !emitter->lock || !(emitter->flag & rpPRTSTDEMITTERFLAGPTANK))
        return rewrite;
    const auto* tank = reinterpret_cast<const RpPrtStdEmitterPTank*>(emitter->block + tankOffset);
    // When the lock has a matrix pointer, that array is the one stepped through, otherwise the
    // position array.
    const bool matrix = emitter->lock->write[TankMatrixIndex] != nullptr;
    const int32_t index = matrix ? TankMatrixIndex : TankPositionIndex;
    const RpPTankArrayLock& array =
        RpPTankAtomicGetData(emitter->pTank)->tank.arrays[matrix ? RpPTankSlotMatrix : RpPTankSlotPosition];
    // A reference into the lock: the subtraction below moves the lock's pointer itself.
    uint8_t*& write = emitter->lock->write[index];
    const int32_t stride = emitter->lock->stride[index];
    if (!write || !array.data || stride <= 0)
        return rewrite;
    // Never back past the array's start, whatever the batches claim.
    const int32_t written = int32_t((write - array.data) / stride);
    const int32_t back = count < written ? count : written;
    write -= back * stride;
    rewrite.write = &write;
    rewrite.stride = stride;
    // With 10 new particles but only 7 entries written, the pointer goes back 7 and the first 3
    // particles are passed over, so the rest still meet their own entries.
    rewrite.skip = count - back;
    // Positions are written only if the tank both holds them and has them marked for update.
    // Otherwise the entries are just stepped over.
    rewrite.writePosition = !matrix && (tank->dataFlags & tank->updateFlags & rpPTANKDFLAGPOSITION);
    return rewrite;
}

// Places every new particle with `place`, which draws a local position and maybe a direction.
template <typename Place>
RpPrtStdEmitter* EmitShape(RpPrtStdEmitter* emitter, Place place) {
    RpPrtStdEmitterStandard* standard = StandardOf(emitter);
    const RpPrtAdvNewParticles made = RpPrtAdvNewlyEmitted(emitter);
    if (!standard || made.Count() <= 0)
        return emitter;
    // The offsets are copied out at once, because the array is a cache shared with other tables.
    const int32_t* particle = RpPrtStdParticleOffsets(emitter->prtClass->propTab);
    const int32_t velocity = particle[rpPRTSTDPROPERTYCODEPARTICLEVELOCITY];
    const int32_t position = particle[rpPRTSTDPROPERTYCODEPARTICLEPOSITION];
    if (velocity < 0)
        return emitter;  // no shape places particles that do not move
    // Comes after all the early returns: once the pointer has been moved back, only the loop below
    // brings it forward again.
    STankRewrite tank = TakeBack(emitter, made.Count());
    const RwMatrix* ltm = emitter->ltm;
    // Picks up the random sequence where the last emission left it; the seed is stored back after
    // the loop so that the next emission does not repeat these draws.
    RpPrtStdRandom random{standard->seed};
    for (int32_t i = made.first; i < made.last; ++i) {
        uint8_t* block = RpPrtStdParticleAt(made.batch, i);
        SPlaced placed = place(random, *standard);
        // Without a matrix the local position is used as the world position.
        RwV3d world = placed.local;
        if (ltm)
            RwVectorTransformPoint(&world, &placed.local, ltm);
        if (placed.hasDirection) {
            // Normalised before the transform, not after, so a scale in the matrix carries over
            // into the velocity.
            RwV3d direction = placed.direction;
            RwVector3Normalize(&direction, &direction);
            if (ltm)
                RwVectorTransformVector(&direction, &direction, ltm);
            // A speed of 10 with a bias of 2 and a draw of -0.5 gives 9. The draw is made only for
            // shapes with directions; the others keep the velocity from the standard emission.
            const float speed = standard->prtInitVel + random.Signed() * standard->prtInitVelBias;
            *reinterpret_cast<RwV3d*>(block + velocity) = {speed * direction.x, speed * direction.y,
                                                           speed * direction.z};
        }
        // The position property is optional, so particles without one get their place only through
        // the tank.
        if (position >= 0)
            *reinterpret_cast<RwV3d*>(block + position) = world;
        // Counts from the first new particle. With a skip of 3, the fourth is the first to have an
        // entry. The pointer steps on even when no position is written, so it ends where it was
        // before TakeBack.
        if (tank.write && i - made.first >= tank.skip) {
            if (tank.writePosition)
                std::memcpy(*tank.write, &world, sizeof(world));
            *tank.write += tank.stride;
        }
    }
    standard->seed = random.seed;
    return emitter;
}

// Spreads each axis on its own: a base of 2 with a variation of 0.5 lands between 1.5 and 2.5.
// Separate statements keep the draws in x, y, z order, on which the outcome for a given seed
// depends.
RwV3d Jittered(const RwV3d& base, const RwV3d& variation, RpPrtStdRandom& random) {
    const float x = base.x + random.Signed() * variation.x;
    const float y = base.y + random.Signed() * variation.y;
    const float z = base.z + random.Signed() * variation.z;
    return {x, y, z};
}

// Room checks: a table that gives a shape less than its record is refused.
template <typename T>
RpPrtStdEmitter* CheckRoom(RpPrtStdEmitter* emitter, int32_t id) {
    // A missing property gives -1 and passes; the shape's other callbacks then find no record and
    // do nothing.
    const int32_t room = RpPrtAdvPropertyRoom(emitter->emtClass->propTab, id);
    if (room >= 0 && room < int32_t(sizeof(T))) {
        RpPrtAdvRefuse("bytes of a shape", int32_t(sizeof(T)), room);
        return nullptr;
    }
    return emitter;
}

// ---- Point list ----

RpPrtAdvPointList* PointListOf(RpPrtStdEmitter* emitter) {
    return RpPrtAdvEmitterProp<RpPrtAdvPointList>(emitter, rpPRTADVPROPERTYCODEEMITTERPOINTLIST);
}

// The points the table gives room for.
int32_t PointRoom(RpPrtStdEmitter* emitter) {
    const int32_t room = RpPrtAdvPropertyRoom(emitter->emtClass->propTab, rpPRTADVPROPERTYCODEEMITTERPOINTLIST);
    // Every point takes 24 bytes, 12 for its position and 12 for its direction, whether directions
    // are used or not. With 100 bytes after the header there is room for 4 points. A missing
    // property gives 0.
    return room < PointListHeader ? 0 : (room - PointListHeader) / (2 * PointBytes);
}

RwV3d* Positions(RpPrtAdvPointList* list) {
    return reinterpret_cast<RwV3d*>(RpPrtAdvStorage(list, PointListHeader));
}

// Directions start after the room for positions, not after the points in use, so their place does
// not shift with numPoints. Every caller must pass the PointRoom of the same emitter.
RwV3d* Directions(RpPrtAdvPointList* list, int32_t room) {
    return Positions(list) + room;
}

RpPrtStdEmitter* PointListEmit(RpAtomic*, RpPrtStdEmitter* emitter, void*) {
    RpPrtAdvPointList* list = PointListOf(emitter);
    // Without positions the list places nothing: the particles keep the standard position.
    if (!list || list->positions != RpPrtAdvHandleStorage || list->numPoints <= 0)
        return emitter;
    const RwV3d* positions = Positions(list);
    // Directions are used only if they are both switched on and stored; otherwise the particles
    // keep their standard velocity.
    const RwV3d* directions = list->useDirection == 1 && list->directions == RpPrtAdvHandleStorage
                                  ? Directions(list, PointRoom(emitter))
                                  : nullptr;
    // The function holds a pointer to the list, so the nextPoint it advances stays in the property
    // and the next emission carries on from there.
    return EmitShape(emitter, [list, positions, directions](RpPrtStdRandom& random,
                                                            const RpPrtStdEmitterStandard& standard) {
        // Drawn even when points are taken in turn, so both modes use the same number of draws per
        // particle.
        const float u = random.Unit();
        int32_t point = 0;
        if (list->random == 1) {
            // With 4 points, a draw of 0.6 gives 2.4 and so point 2. The product can round up to
            // the number of points itself, hence the clamp to the last one.
            point = int32_t(float(list->numPoints) * u);
            if (point >= list->numPoints)
                point = list->numPoints - 1;
        } else {
            // A stored index outside the list starts over at 0. Three points are then used in the
            // order 0, 1, 2, 0.
            if (list->nextPoint < 0 || list->nextPoint >= list->numPoints)
                list->nextPoint = 0;
            point = list->nextPoint;
            if (++list->nextPoint >= list->numPoints)
                list->nextPoint = 0;
        }
        SPlaced placed{};
        // The standard emitter size serves here as the spread around each point.
        placed.local = Jittered(positions[point], standard.emtSize, random);
        if (directions) {
            placed.direction = Jittered(directions[point], standard.prtInitDirBias, random);
            placed.hasDirection = true;
        }
        return placed;
    });
}

// Sets up the header only, with both arrays marked as held in the property's storage; the points
// themselves are not filled here. The room check has to come first, since writing the header into
// a shorter property would run into the next one.
RpPrtStdEmitter* PointListCreate(RpAtomic*, RpPrtStdEmitter* emitter, void*) {
    RpPrtAdvPointList* list = PointListOf(emitter);
    if (!list)
        return emitter;
    if (!CheckRoom<RpPrtAdvPointList>(emitter, rpPRTADVPROPERTYCODEEMITTERPOINTLIST))
        return nullptr;
    *list = RpPrtAdvPointList{PointRoom(emitter), 0, 0, 0, RpPrtAdvHandleStorage, RpPrtAdvHandleStorage};
    return emitter;
}

// Reads four words (point count, direction switch, random switch, positions present), then the
// positions, one more word that tells whether directions follow, and the directions.
// PointListWrite and PointListSize must keep to the same layout.
RpPrtStdEmitter* PointListRead(RpAtomic*, RpPrtStdEmitter* emitter, void* stream) {
    RpPrtAdvPointList* list = PointListOf(emitter);
    if (!list)
        return emitter;
    auto* in = static_cast<RwStream*>(stream);
    int32_t head[4];
    if (!RpPrtAdvRead(in, head, sizeof(head), "point list"))
        return nullptr;
    const int32_t room = PointRoom(emitter);
    // The count comes from the stream, so it is held against the table's room before anything is
    // read into the arrays.
    if (head[0] < 0 || head[0] > room) {
        RpPrtAdvRefuse("points", head[0], room);
        return nullptr;
    }
    list->numPoints = head[0];
    list->nextPoint = 0;
    list->useDirection = RpPrtAdvFlag(head[1]);
    list->random = RpPrtAdvFlag(head[2]);
    // For 5 points this is 60 bytes. The product cannot overflow, as the count is no larger than
    // the room just checked.
    const uint32_t bytes = uint32_t(head[0]) * PointBytes;
    // The stream says only whether the array is present; the handle is set anew from that.
    list->positions = RpPrtAdvFlag(head[3]) ? RpPrtAdvHandleStorage : RpPrtAdvHandleNone;
    if (list->positions && !RpPrtAdvRead(in, Positions(list), bytes, "point positions"))
        return nullptr;
    int32_t present = 0;
    if (!RpPrtAdvRead(in, &present, 4, "point list"))
        return nullptr;
    list->directions = RpPrtAdvFlag(present) ? RpPrtAdvHandleStorage : RpPrtAdvHandleNone;
    // A short read returns null with the header already filled in, so the caller must not go on
    // using the emitter as if it were complete.
    if (list->directions && !RpPrtAdvRead(in, Directions(list, room), bytes, "point directions"))
        return nullptr;
    return emitter;
}

RpPrtStdEmitter* PointListWrite(RpAtomic*, RpPrtStdEmitter* emitter, void* stream) {
    RpPrtAdvPointList* list = PointListOf(emitter);
    if (!list)
        return emitter;
    auto* out = static_cast<RwStream*>(stream);
    const uint32_t bytes = uint32_t(list->numPoints) * PointBytes;
    const int32_t positions = list->positions == RpPrtAdvHandleStorage ? 1 : 0;
    const int32_t directions = list->directions == RpPrtAdvHandleStorage ? 1 : 0;
    const int32_t head[4] = {list->numPoints, list->useDirection, list->random, positions};
    // The chain of conditions writes the parts in the order PointListRead expects and stops at the
    // first one that fails.
    if (!RpPrtAdvWrite(out, head, sizeof(head)) || (positions && !RpPrtAdvWrite(out, Positions(list), bytes)) ||
        !RpPrtAdvWrite(out, &directions, 4) ||
        (directions && !RpPrtAdvWrite(out, Directions(list, PointRoom(emitter)), bytes)))
        return nullptr;
    return emitter;
}

RpPrtStdEmitter* PointListSize(RpAtomic*, RpPrtStdEmitter* emitter, void* size) {
    const RpPrtAdvPointList* list = PointListOf(emitter);
    int32_t bytes = 0;
    if (list) {
        // Four header words and the word for the directions. Five points with both arrays make 20
        // + 60 + 60 = 140 bytes.
        bytes = 20;
        if (list->positions == RpPrtAdvHandleStorage)
            bytes += PointBytes * list->numPoints;
        if (list->directions == RpPrtAdvHandleStorage)
            bytes += PointBytes * list->numPoints;
    }
    *static_cast<int32_t*>(size) = bytes;
    return emitter;
}

// The two emitters may have tables with different room, so the points are copied array by array
// and not as one block.
RpPrtStdEmitter* PointListClone(RpAtomic*, RpPrtStdEmitter* emitter, void* data) {
    auto* source = static_cast<RpPrtStdEmitter*>(data);
    RpPrtAdvPointList* to = PointListOf(emitter);
    RpPrtAdvPointList* from = PointListOf(source);
    if (!to || !from)
        return emitter;
    const int32_t room = PointRoom(emitter);
    // Points beyond the copy's room are dropped: 8 points copied into room for 5 leave the first
    // 5.
    const int32_t count = from->numPoints < room ? from->numPoints : room;
    to->numPoints = count;
    // The copy starts at its first point, wherever the source had got to.
    to->nextPoint = 0;
    to->useDirection = from->useDirection;
    to->random = from->random;
    to->positions = from->positions;
    if (to->positions == RpPrtAdvHandleStorage)
        std::memcpy(Positions(to), Positions(from), size_t(count) * PointBytes);
    // Directions that the source does not use are not copied, and the copy is marked as having
    // none.
    to->directions = from->useDirection == 1 ? from->directions : RpPrtAdvHandleNone;
    // Each side's directions are found with its own room, since the two arrays may start at
    // different distances from their headers.
    if (to->directions == RpPrtAdvHandleStorage)
        std::memcpy(Directions(to, room), Directions(from, PointRoom(source)), size_t(count) * PointBytes);
    return emitter;
}

// ---- Circle and sphere ----

template <typename T, int32_t Id>
T* ShapeOf(RpPrtStdEmitter* emitter) {
    return RpPrtAdvEmitterProp<T>(emitter, Id);
}

// Checks the room and leaves the record's values alone; they come from a stream, a clone or the
// program.
template <typename T, int32_t Id>
RpPrtStdEmitter* ShapeCreate(RpAtomic*, RpPrtStdEmitter* emitter, void*) {
    return CheckRoom<T>(emitter, Id);
}

// The whole record is copied by assignment, since unlike a point list it has no arrays behind it.
template <typename T, int32_t Id>
RpPrtStdEmitter* ShapeClone(RpAtomic*, RpPrtStdEmitter* emitter, void* data) {
    T* to = ShapeOf<T, Id>(emitter);
    const T* from = ShapeOf<T, Id>(static_cast<RpPrtStdEmitter*>(data));
    if (to && from)
        *to = *from;
    return emitter;
}

// Puts out the record just as it lies in memory, and CircleRead and SphereRead take it back the
// same way, so a change to the record's layout changes the stream format too.
template <typename T, int32_t Id>
RpPrtStdEmitter* ShapeWrite(RpAtomic*, RpPrtStdEmitter* emitter, void* stream) {
    const T* shape = ShapeOf<T, Id>(emitter);
    return !shape || RpPrtAdvWrite(static_cast<RwStream*>(stream), shape, sizeof(T)) ? emitter : nullptr;
}

// Reports the same byte count that ShapeWrite puts out, and 0 for an emitter without the shape.
template <typename T, int32_t Id>
RpPrtStdEmitter* ShapeSize(RpAtomic*, RpPrtStdEmitter* emitter, void* size) {
    *static_cast<int32_t*>(size) = ShapeOf<T, Id>(emitter) ? int32_t(sizeof(T)) : 0;
    return emitter;
}

RpPrtStdEmitter* CircleRead(RpAtomic*, RpPrtStdEmitter* emitter, void* stream) {
    auto* circle = ShapeOf<RpPrtAdvCircle, rpPRTADVPROPERTYCODEEMITTERCIRCLE>(emitter);
    if (!circle)
        return emitter;
    if (!RpPrtAdvRead(static_cast<RwStream*>(stream), circle, sizeof(*circle), "circle"))
        return nullptr;
    // The switch goes through RpPrtAdvFlag because CircleEmit acts only on a value of exactly 1.
    circle->useCircleDirection = RpPrtAdvFlag(circle->useCircleDirection);
    return emitter;
}

RpPrtStdEmitter* SphereRead(RpAtomic*, RpPrtStdEmitter* emitter, void* stream) {
    auto* sphere = ShapeOf<RpPrtAdvSphere, rpPRTADVPROPERTYCODEEMITTERSPHERE>(emitter);
    if (!sphere)
        return emitter;
    if (!RpPrtAdvRead(static_cast<RwStream*>(stream), sphere, sizeof(*sphere), "sphere"))
        return nullptr;
    sphere->useSphereDirection = RpPrtAdvFlag(sphere->useSphereDirection);
    return emitter;
}

RpPrtStdEmitter* CircleEmit(RpAtomic*, RpPrtStdEmitter* emitter, void*) {
    const auto* circle = ShapeOf<RpPrtAdvCircle, rpPRTADVPROPERTYCODEEMITTERCIRCLE>(emitter);
    if (!circle)
        return emitter;
    // The tilt is the same for all particles of one emission, so its sine and cosine are worked
    // out once, outside the function called per particle.
    const float tiltSin = std::sin(circle->dirRotation);
    const float tiltCos = std::cos(circle->dirRotation);
    return EmitShape(emitter, [circle, tiltSin, tiltCos](RpPrtStdRandom& random,
                                                         const RpPrtStdEmitterStandard& standard) {
        const float angle = random.Signed() * ShapePi;
        // The variation only adds: a radius of 2 with a variation of 1 puts particles between 2
        // and 3 from the axis.
        const float radius = circle->radius + random.Unit() * circle->radiusVar;
        // The height reaches both ways from the circle's plane, so a height of 1 spans z from -1
        // to 1.
        const float z = random.Signed() * circle->height;
        const float sinA = std::sin(angle);
        const float cosA = std::cos(angle);
        SPlaced placed{};
        // The angle is measured from the y axis: angle 0 lies at (0, radius).
        placed.local = {radius * sinA, radius * cosA, z};
        if (circle->useCircleDirection == 1) {
            const RwV3d& variation = standard.prtInitDirBias;
            // With a tilt of 0 the direction is (0, 0, 1), along the circle's axis; with a quarter
            // turn it points straight outwards. The variation is added before EmitShape normalises
            // the result, so it bends the direction without changing the speed.
            const float x = tiltSin * sinA + random.Signed() * variation.x;
            const float y = tiltSin * cosA + random.Signed() * variation.y;
            const float up = tiltCos + random.Signed() * variation.z;
            placed.direction = {x, y, up};
            placed.hasDirection = true;
        }
        return placed;
    });
}

RpPrtStdEmitter* SphereEmit(RpAtomic*, RpPrtStdEmitter* emitter, void*) {
    const auto* sphere = ShapeOf<RpPrtAdvSphere, rpPRTADVPROPERTYCODEEMITTERSPHERE>(emitter);
    if (!sphere)
        return emitter;
    return EmitShape(emitter, [sphere](RpPrtStdRandom& random, const RpPrtStdEmitterStandard&) {
        const float angle = random.Signed() * ShapePi;
        // An even draw of z together with an even angle spreads the points evenly over the sphere;
        // drawing two angles would crowd them at the poles.
        const float z = random.Signed();
        // The radius of the unit sphere's slice at height z: z = 0.6 gives 0.8.
        const float ring = RwTableSqrt(1.0f - z * z);
        const float radius = sphere->radius + random.Unit() * sphere->radiusVar;
        SPlaced placed{};
        placed.local = {radius * std::cos(angle) * ring, radius * std::sin(angle) * ring, radius * z};
        if (sphere->useSphereDirection == 1) {
            // The direction from the centre through the point, so the particles fly straight
            // outwards. Unlike the circle and the point list, the sphere adds no direction
            // variation.
            placed.direction = placed.local;
            placed.hasDirection = true;
        }
        return placed;
    });
}

// All six parameters have the same type, so swapped arguments would still compile; the order is
// emit, create, read, write, size, clone.
RpPrtStdEmitterCallBacks ShapeSet(RpPrtStdEmitterCallBack emit, RpPrtStdEmitterCallBack create,
                                  RpPrtStdEmitterCallBack read, RpPrtStdEmitterCallBack write,
                                  RpPrtStdEmitterCallBack size, RpPrtStdEmitterCallBack clone) {
    RpPrtStdEmitterCallBacks set{};
    set.slots[rpPRTSTDEMITTERCALLBACKEMIT] = emit;
    set.slots[rpPRTSTDEMITTERCALLBACKCREATE] = create;
    set.slots[rpPRTSTDEMITTERCALLBACKSTREAMREAD] = read;
    set.slots[rpPRTSTDEMITTERCALLBACKSTREAMWRITE] = write;
    set.slots[rpPRTSTDEMITTERCALLBACKSTREAMGETSIZE] = size;
    set.slots[rpPRTSTDEMITTERCALLBACKCLONE] = clone;
    return set;
}

}  // namespace

// The sets are built once and live as long as the program, so the pointer stays valid. A number
// that names no shape gives null, and RpPrtAdvEClassSetup then adds no shape set.
const RpPrtStdEmitterCallBacks* RpPrtAdvShapeCallBacks(int32_t shape) {
    using Circle = RpPrtAdvCircle;
    using Sphere = RpPrtAdvSphere;
    constexpr int32_t CircleId = rpPRTADVPROPERTYCODEEMITTERCIRCLE;
    constexpr int32_t SphereId = rpPRTADVPROPERTYCODEEMITTERSPHERE;
    static const RpPrtStdEmitterCallBacks pointList =
        ShapeSet(PointListEmit, PointListCreate, PointListRead, PointListWrite, PointListSize, PointListClone);
    static const RpPrtStdEmitterCallBacks circle =
        ShapeSet(CircleEmit, ShapeCreate<Circle, CircleId>, CircleRead, ShapeWrite<Circle, CircleId>,
                 ShapeSize<Circle, CircleId>, ShapeClone<Circle, CircleId>);
    static const RpPrtStdEmitterCallBacks sphere =
        ShapeSet(SphereEmit, ShapeCreate<Sphere, SphereId>, SphereRead, ShapeWrite<Sphere, SphereId>,
                 ShapeSize<Sphere, SphereId>, ShapeClone<Sphere, SphereId>);
    switch (shape) {
    case RpPrtAdvShapePointList:
        return &pointList;
    case RpPrtAdvShapeCircle:
        return &circle;
    case RpPrtAdvShapeSphere:
        return &sphere;
    default:
        return nullptr;
    }
}
