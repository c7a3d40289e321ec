// The advanced plug-in's set-ups, the fix-up of old tables, and the emitter
// shapes: where point lists, circles and spheres put new particles, their
// stream records, clones, and the counts a stream may not exceed.
#include "ParticleEngine.h"

#include "render/core/RwError.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwVector.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/particles/RpPrtAdv.h"
#include "render/world/particles/RpPrtStd.h"
#include "render/world/particles/RpPrtStdProperties.h"
#include "render/world/ptank/RpPTank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace ParticleTest;
using Entries = std::vector<std::pair<int32_t, int32_t>>;

constexpr int32_t PointList = rpPRTADVPROPERTYCODEEMITTERPOINTLIST;
constexpr int32_t Circle = rpPRTADVPROPERTYCODEEMITTERCIRCLE;
constexpr int32_t Sphere = rpPRTADVPROPERTYCODEEMITTERSPHERE;
constexpr int32_t Moving = 0x20;  // particle class id without advanced bits

// The entry for id 0 takes 16 bytes, so the position (id 1) starts at byte 16 of a particle's
// block; the sphere test reads it there directly.
const Entries MovingParticle = {{0, 16}, {1, 12}, {6, 12}};

// The shape comes last in the table, and the test that damages a point count relies on its record
// being the last in the stream.
Entries WithShape(int32_t id, int32_t bytes) {
    return {{0, 40}, {1, 172}, {6, 52}, {id, bytes}};
}

// The shape is a number and not one bit per shape: 3 means a sphere, not a list and a circle
// together.
int32_t ShapeClass(int32_t shape) {
    return shape << RpPrtAdvShapeShift;
}

// Takes separate ids because a shape acts on the emitter side only and the particle class stays a
// plain one. The class references are released here in any case; the result is null when the
// layouts are refused.
RpPrtStdEmitter* AdvEmitter(int32_t emitterId, const Entries& emitterTable, int32_t particleId,
                            const Entries& particleTable, int32_t batch = 64) {
    RpPrtStdEmitterClass* emitterClass = EmitterClass(emitterId, emitterTable);
    RpPrtStdParticleClass* particleClass = ParticleClass(particleId, particleTable);
    RpPrtStdEmitter* emitter = RpPrtStdEmitterCreate(emitterClass, particleClass, batch);
    RpPrtStdEClassDestroy(emitterClass);
    RpPrtStdPClassDestroy(particleClass);
    return emitter;
}

RpPrtStdEmitterStandard& Standard(RpPrtStdEmitter* emitter) {
    return *RpPrtStdEmitterGet<RpPrtStdEmitterStandard>(emitter, 1);
}

// Positions come first and directions follow, starting after the room for positions and not after
// the points in use. With room for four, the third direction is at index 4 + 2.
RwV3d* Points(RpPrtAdvPointList* list) {
    return reinterpret_cast<RwV3d*>(RpPrtAdvStorage(list, sizeof(RpPrtAdvPointList)));
}

// Positions of the particles of the head batch from `first` on.
std::vector<RwV3d> NewPositions(RpPrtStdEmitter* emitter, int32_t first = 0) {
    std::vector<RwV3d> positions;
    RpPrtStdParticleBatch* batch = emitter->activeBatch;
    const int32_t offset = RpPrtStdPropTabGetPropOffset(emitter->prtClass->propTab, 1);
    for (int32_t i = first; batch && i < batch->numPrt; ++i)
        positions.push_back(*reinterpret_cast<RwV3d*>(RpPrtStdParticleAt(batch, i) + offset));
    return positions;
}

// Reads what the tank holds, which is a copy apart from the particle's block; a shape has to move
// both.
RwV3d TankPosition(RpPrtStdEmitter* emitter, int32_t index) {
    const RpPTankArrayLock& array = RpPTankAtomicGetData(emitter->pTank)->tank.arrays[RpPTankSlotPosition];
    RwV3d p;
    std::memcpy(&p, array.data + index * array.stride, sizeof(p));
    return p;
}

class PrtAdvShapes : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(engine.Start(true)); }
    // Destroys the atomics while the engine still runs, since the `engine` member goes later.
    void TearDown() override {
        for (RpAtomic* atomic : atomics)
            DestroyAtomicWithFrame(atomic);
    }
    // The emitter on a new atomic: long lives, a new emission at every update, no spread.
    RpPrtStdEmitter* OnAtomic(RpPrtStdEmitter* emitter, int32_t count) {
        if (!emitter)
            return nullptr;
        // Makes a new atomic for this emitter. A test that wants several emitters on one atomic
        // adds the others to it directly.
        atomics.push_back(AtomicOnFrame());
        RpPrtStdAtomicAddEmitter(atomics.back(), emitter);
        RpPrtStdEmitterStandard& standard = Standard(emitter);
        standard.maxPrt = 200;
        standard.emtPrtEmit = count;
        standard.prtLife = 100.0f;
        standard.emtEmitGap = 0.0f;
        standard.prtInitDir = {0, 1, 0};
        standard.prtInitVel = 1.0f;
        return emitter;
    }
    // The default step of 0 emits without moving anything, so the positions read afterwards are
    // exactly the points of emission. The emitter must already be on an atomic.
    static void Update(RpPrtStdEmitter* emitter, float step = 0.0f) {
        ASSERT_NE(RpPrtStdAtomicUpdate(emitter->atomic, &step), nullptr);
    }
    ParticleEngine engine;
    std::vector<RpAtomic*> atomics;
};

// The sets are the callback sets counted in numCallback. For Everything, 0x31F00, the emitter gets
// five: standard, shape, particle emitter, keys and frames. The particle gets four, as a shape
// adds none there.
struct SSetupCase {
    const char* name;
    int32_t emitterId;
    int32_t emitterSets;
    int32_t particleSets;
};

class PrtAdvSetup : public testing::TestWithParam<SSetupCase> {
protected:
    void SetUp() override { ASSERT_TRUE(engine.Start(true)); }
    ParticleEngine engine;
};

TEST_P(PrtAdvSetup, TheClassIdSelectsTheSetsWithTheStandardSetFirstForEmittersAndLastForParticles) {
    const SSetupCase& row = GetParam();
    // The tables hold only basic properties whatever the id, which shows that the id alone picks
    // the sets.
    RpPrtStdEmitterClass* emitterClass = EmitterClass(row.emitterId, {{0, 40}, {1, 172}});
    RpPrtStdParticleClass* particleClass = ParticleClass(row.emitterId, {{0, 16}});
    ASSERT_NE(emitterClass, nullptr);
    ASSERT_NE(particleClass, nullptr);
    EXPECT_EQ(emitterClass->numCallback, row.emitterSets);
    EXPECT_EQ(particleClass->numCallback, row.particleSets);
    // Slot 0 is compared as a sample of the whole set: it must be the standard one at the front
    // for emitters and at the back for particles.
    EXPECT_EQ(emitterClass->callback[0].slots[0], RpPrtStdEmitterStandardCallBacks().slots[0]);
    const RpPrtStdParticleCallBacks& last = particleClass->callback[particleClass->numCallback - 1];
    RpPrtStdParticleClass* standard = nullptr;
    {
        // A class without advanced bits has the standard update alone.
        standard = ParticleClass(0x1, {{0, 16}});
        EXPECT_EQ(last.slots[0], standard->callback[0].slots[0]);
    }
    RpPrtStdPClassDestroy(standard);
    RpPrtStdEClassDestroy(emitterClass);
    RpPrtStdPClassDestroy(particleClass);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, PrtAdvSetup,
    testing::Values(SSetupCase{"Plain", 0x1, 1, 1}, SSetupCase{"PointList", 0x10000, 2, 1},
                    SSetupCase{"Circle", 0x20000, 2, 1}, SSetupCase{"Sphere", 0x30000, 2, 1},
                    SSetupCase{"ShapeFourIsNoShape", 0x40000, 1, 1}, SSetupCase{"ParticleEmitter", 0x100, 2, 2},
                    SSetupCase{"AnyKeyBit", 0x1000, 2, 2}, SSetupCase{"Frames", 0x800, 2, 2},
                    SSetupCase{"Everything", 0x31F00, 5, 4}),
    [](const testing::TestParamInfo<SSetupCase>& info) { return std::string(info.param.name); });

TEST_F(PrtAdvShapes, ASequentialListOfThreeGivesPointsZeroOneTwoZeroOne) {
    RpPrtStdEmitter* emitter =
        OnAtomic(AdvEmitter(ShapeClass(1), WithShape(PointList, 24 + 3 * 24), Moving, MovingParticle), 2);
    ASSERT_NE(emitter, nullptr);
    auto* list = RpPrtStdEmitterGet<RpPrtAdvPointList>(emitter, PointList);
    // Each point takes 24 bytes, a position and a direction, so 24 + 3 * 24 gives room for three.
    ASSERT_EQ(list->numPoints, 3);
    Points(list)[0] = {1, 0, 0};
    Points(list)[1] = {0, 2, 0};
    Points(list)[2] = {0, 0, 3};
    std::vector<RwV3d> seen;
    // Three updates emit points 0 and 1, then 2 and 0, then 1. The place in the list must
    // therefore carry over from one update to the next and wrap in the middle of one.
    for (int32_t count : {2, 2, 1}) {
        Standard(emitter).emtPrtEmit = count;
        Update(emitter);
        // newPrtIdx is the index of the first particle made by this update; earlier ones are still
        // in the batch and would be counted twice.
        for (const RwV3d& p : NewPositions(emitter, emitter->activeBatch->newPrtIdx))
            seen.push_back(p);
    }
    const float expected[5][3] = {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}, {1, 0, 0}, {0, 2, 0}};
    ASSERT_EQ(seen.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(seen[i].x, expected[i][0]) << i;
        EXPECT_EQ(seen[i].y, expected[i][1]) << i;
        EXPECT_EQ(seen[i].z, expected[i][2]) << i;
    }
    // The tank's entries of this update's particles were rewritten too.
    const int32_t inUse = RpPTankAtomicGetData(emitter->pTank)->inUse;
    EXPECT_EQ(inUse, 5);
    // The fifth particle comes from point 1, whose y is 2.
    EXPECT_EQ(TankPosition(emitter, 4).y, 2.0f);
}

TEST_F(PrtAdvShapes, ACircleOfRadiusTwoEmitsOnThatCircleInTheFramesXYPlane) {
    RpPrtStdEmitter* emitter =
        OnAtomic(AdvEmitter(ShapeClass(2), WithShape(Circle, 20), Moving, MovingParticle), 40);
    ASSERT_NE(emitter, nullptr);
    *RpPrtStdEmitterGet<RpPrtAdvCircle>(emitter, Circle) = {2.0f, 0.0f, 0.0f, 0, 0.0f};
    // The frame turned a quarter about x and moved: its x-y plane is the world's x-z plane through (5, 1, 0).
    RwFrame* frame = RpAtomicGetFrame(emitter->atomic);
    const RwV3d xAxis{1, 0, 0};
    const RwV3d moved{5, 1, 0};
    // Replace drops the old matrix and PostConcat applies the move after the turn. In the other
    // order the centre would be turned as well and would not be (5, 1, 0).
    RwFrameRotate(frame, &xAxis, 90.0f, RwCombineReplace);
    RwFrameTranslate(frame, &moved, RwCombinePostConcat);
    Update(emitter);
    const std::vector<RwV3d> positions = NewPositions(emitter);
    ASSERT_EQ(positions.size(), 40u);
    // Starting values outside the possible range of x, which runs from 3 to 7, so the first
    // particle replaces both.
    float smallestX = 10.0f;
    float largestX = -10.0f;
    for (size_t i = 0; i < positions.size(); ++i) {
        const RwV3d& p = positions[i];
        // After the turn the circle is flat in y, at the height of the frame. The distance from
        // the centre is then measured in x and z alone.
        EXPECT_NEAR(p.y, 1.0f, 1e-5f) << i;
        EXPECT_NEAR(std::hypot(p.x - 5.0f, p.z), 2.0f, 1e-4f) << i;
        const RwV3d tank = TankPosition(emitter, int32_t(i));
        EXPECT_EQ(tank.x, p.x);
        EXPECT_EQ(tank.z, p.z);
        smallestX = std::min(smallestX, p.x);
        largestX = std::max(largestX, p.x);
    }
    // Spread round the whole circle, not one arc.
    EXPECT_LT(smallestX, 4.0f);
    // The circle reaches from 3 to 7 in x, so positions beyond both 4 and 6 must come from
    // opposite sides.
    EXPECT_GT(largestX, 6.0f);
}

TEST_F(PrtAdvShapes, ASphereWithRadialDirectionsSendsParticlesOutAlongTheTurnedRadius) {
    RpPrtStdEmitter* emitter =
        OnAtomic(AdvEmitter(ShapeClass(3), WithShape(Sphere, 12), Moving, MovingParticle), 10);
    ASSERT_NE(emitter, nullptr);
    *RpPrtStdEmitterGet<RpPrtAdvSphere>(emitter, Sphere) = {1.5f, 0.0f, 1};
    Standard(emitter).prtInitVel = 3.0f;
    RwFrame* frame = RpAtomicGetFrame(emitter->atomic);
    const RwV3d axis{0.3f, 0.4f, 0.866f};
    const RwV3d moved{2, -1, 4};
    // Sets the place once. The turns in the loop are applied before this move, so the origin stays
    // at (2, -1, 4) while the orientation changes.
    RwFrameTranslate(frame, &moved, RwCombineReplace);
    const int32_t velocity = RpPrtStdPropTabGetPropOffset(emitter->prtClass->propTab, 6);
    for (int32_t turn = 0; turn < 4; ++turn) {
        RwFrameRotate(frame, &axis, 35.0f, RwCombinePreConcat);
        const RwV3d origin = RwFrameGetWorldMatrix(frame)->pos;
        Update(emitter);
        const RpPrtStdParticleBatch* batch = emitter->activeBatch;
        // Only this update's particles are checked, since older ones were sent out under an
        // earlier orientation.
        for (int32_t i = batch->newPrtIdx; i < batch->numPrt; ++i) {
            const uint8_t* block = RpPrtStdParticleAt(emitter->activeBatch, i);
            // Byte 16, directly after the 16 bytes of id 0.
            const RwV3d p = *reinterpret_cast<const RwV3d*>(block + 4 * 4);
            const RwV3d v = *reinterpret_cast<const RwV3d*>(block + velocity);
            const RwV3d out{p.x - origin.x, p.y - origin.y, p.z - origin.z};
            const float radius = RwVector3Length(&out);
            EXPECT_NEAR(radius, 1.5f, 2e-3f);
            EXPECT_NEAR(RwVector3Length(&v), 3.0f, 2e-3f);
            // The speed along the radius must equal the full speed of 3, which holds only if the
            // velocity points straight outward. Turning the position but not the velocity, or the
            // reverse, would make it smaller.
            EXPECT_NEAR((out.x * v.x + out.y * v.y + out.z * v.z) / radius, 3.0f, 5e-3f) << turn << " " << i;
        }
    }
}

TEST_F(PrtAdvShapes, APointListWithoutPositionsEmitsFromTheStandardPosition) {
    RpPrtStdEmitter* emitter =
        OnAtomic(AdvEmitter(ShapeClass(1), WithShape(PointList, 24 + 2 * 24), Moving, MovingParticle), 3);
    ASSERT_NE(emitter, nullptr);
    auto* list = RpPrtStdEmitterGet<RpPrtAdvPointList>(emitter, PointList);
    // Tells the emitter that it has no position array, though the storage is still there. The
    // point (9, 9, 9) written next would turn up in the results if the list were used.
    list->positions = RpPrtAdvHandleNone;
    Points(list)[0] = {9, 9, 9};
    Standard(emitter).emtPos = {0.5f, 0.25f, -1};
    Update(emitter);
    for (const RwV3d& p : NewPositions(emitter)) {
        EXPECT_EQ(p.x, 0.5f);
        EXPECT_EQ(p.z, -1.0f);
    }
}

class PrtAdvShapeStreams : public PrtAdvShapes {
protected:
    RpAtomic* ReadBack(const std::string& bytes) {
        // Stored before the read, so TearDown destroys the atomic even if the read is refused.
        atomics.push_back(AtomicOnFrame());
        ReadStream stream(bytes);
        return ReadExtension(atomics.back(), stream.get(), int32_t(bytes.size())) ? atomics.back() : nullptr;
    }
    // Keeps the first emitter visited and lets the enumeration run on by returning the emitter.
    // The result is null when the atomic has none.
    static RpPrtStdEmitter* First(RpAtomic* atomic) {
        RpPrtStdEmitter* found = nullptr;
        RpPrtStdAtomicForAllEmitters(
            atomic,
            [](RpAtomic*, RpPrtStdEmitter* emitter, void* data) {
                auto** first = static_cast<RpPrtStdEmitter**>(data);
                if (!*first)
                    *first = emitter;
                return emitter;
            },
            &found);
        return found;
    }
};

TEST_F(PrtAdvShapeStreams, EveryShapeReadsBackAsWritten) {
    Entries all = {{0, 40}, {1, 172}, {6, 52}, {PointList, 24 + 4 * 24}};
    RpPrtStdEmitter* points = OnAtomic(AdvEmitter(ShapeClass(1), all, Moving, MovingParticle), 1);
    ASSERT_NE(points, nullptr);
    auto* list = RpPrtStdEmitterGet<RpPrtAdvPointList>(points, PointList);
    // Uses three points in a room for four, so the record's count and the table's room differ, and
    // the directions must still be found at index 4.
    list->numPoints = 3;
    list->useDirection = 1;
    list->random = 1;
    Points(list)[1] = {1, 2, 3};
    Points(list)[4 + 2] = {0, 0, -1};  // the third direction
    RpPrtStdEmitter* circle =
        AdvEmitter(ShapeClass(2), WithShape(Circle, 20), Moving, MovingParticle);
    *RpPrtStdEmitterGet<RpPrtAdvCircle>(circle, Circle) = {2.0f, 0.5f, 0.25f, 1, 0.3f};
    // Added to the same atomic, so the stream holds three emitters, and they read back in the
    // order list, circle, sphere.
    RpPrtStdAtomicAddEmitter(points->atomic, circle);
    RpPrtStdEmitter* sphere = AdvEmitter(ShapeClass(3), WithShape(Sphere, 12), Moving, MovingParticle);
    *RpPrtStdEmitterGet<RpPrtAdvSphere>(sphere, Sphere) = {4.0f, 1.0f, 1};
    RpPrtStdAtomicAddEmitter(points->atomic, sphere);

    const std::string bytes = WriteExtension(points->atomic);
    ASSERT_GT(bytes.size(), 20u) << bytes;
    RpAtomic* read = ReadBack(bytes);
    ASSERT_NE(read, nullptr);
    RpPrtStdEmitter* first = First(read);
    ASSERT_NE(first, nullptr);
    const auto* readList = RpPrtStdEmitterGet<RpPrtAdvPointList>(first, PointList);
    EXPECT_EQ(readList->numPoints, 3);
    EXPECT_EQ(readList->useDirection, 1);
    EXPECT_EQ(readList->random, 1);
    EXPECT_EQ(readList->nextPoint, 0);
    EXPECT_EQ(Points(const_cast<RpPrtAdvPointList*>(readList))[1].z, 3.0f);
    // The third direction is back at index 4 + 2, so the read places directions by the room of the
    // table and not by the three points read.
    EXPECT_EQ(Points(const_cast<RpPrtAdvPointList*>(readList))[4 + 2].z, -1.0f);
    const auto* readCircle = RpPrtStdEmitterGet<RpPrtAdvCircle>(first->next, Circle);
    ASSERT_NE(readCircle, nullptr);
    EXPECT_EQ(readCircle->dirRotation, 0.3f);
    EXPECT_EQ(readCircle->useCircleDirection, 1);
    const auto* readSphere = RpPrtStdEmitterGet<RpPrtAdvSphere>(first->next->next, Sphere);
    ASSERT_NE(readSphere, nullptr);
    EXPECT_EQ(readSphere->radius, 4.0f);
    // As many bytes again (the flags now say it was read).
    EXPECT_EQ(WriteExtension(read).size(), bytes.size());
}

TEST_F(PrtAdvShapeStreams, APointCountBeyondTheRoomOfItsTableIsRefused) {
    RpPrtStdEmitter* points =
        OnAtomic(AdvEmitter(ShapeClass(1), WithShape(PointList, 24 + 2 * 24), Moving, MovingParticle), 1);
    ASSERT_NE(points, nullptr);
    std::string bytes = WriteExtension(points->atomic);
    // The point count is the last record's first word: 20 bytes before the end
    // of a record with both arrays of two points (20 + 2 * 24 bytes).
    const size_t count = bytes.size() - (20 + 2 * 24);
    int32_t written = 0;
    std::memcpy(&written, bytes.data() + count, 4);
    ASSERT_EQ(written, 2);
    // One point more than the room, a very large count and a negative one. The unchanged bytes are
    // read afterwards to show that only the count caused the refusals.
    for (int32_t bad : {3, 1000000, -1}) {
        std::string damaged = bytes;
        std::memcpy(damaged.data() + count, &bad, 4);
        EXPECT_EQ(ReadBack(damaged), nullptr) << bad;
    }
    EXPECT_NE(ReadBack(bytes), nullptr);
}

TEST_F(PrtAdvShapeStreams, FlagsOtherThanOneReadAsZero) {
    RpPrtStdEmitter* circle = OnAtomic(AdvEmitter(ShapeClass(2), WithShape(Circle, 20), Moving, MovingParticle), 1);
    ASSERT_NE(circle, nullptr);
    // The write accepts the 7, and the read turns it into 0: a value that isn't 1 counts as off.
    RpPrtStdEmitterGet<RpPrtAdvCircle>(circle, Circle)->useCircleDirection = 7;
    RpAtomic* read = ReadBack(WriteExtension(circle->atomic));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(RpPrtStdEmitterGet<RpPrtAdvCircle>(First(read), Circle)->useCircleDirection, 0);
}

TEST_F(PrtAdvShapes, AClonedPointListKeepsItsPointsAndDirectionsOnlyWhenItUsesThem) {
    for (int32_t useDirection : {0, 1}) {
        RpPrtStdEmitter* emitter =
            OnAtomic(AdvEmitter(ShapeClass(1), WithShape(PointList, 24 + 2 * 24), Moving, MovingParticle), 1);
        ASSERT_NE(emitter, nullptr);
        auto* list = RpPrtStdEmitterGet<RpPrtAdvPointList>(emitter, PointList);
        list->useDirection = useDirection;
        list->nextPoint = 1;
        Points(list)[1] = {4, 5, 6};
        // With room for two points, index 3 is the second direction.
        Points(list)[3] = {0, 1, 0};
        RpPrtStdEmitter* copy = RpPrtStdEmitterClone(emitter);
        ASSERT_NE(copy, nullptr);
        auto* copied = RpPrtStdEmitterGet<RpPrtAdvPointList>(copy, PointList);
        // The source stood at point 1, but a copy starts its list from the beginning.
        EXPECT_EQ(copied->nextPoint, 0);
        EXPECT_EQ(copied->numPoints, 2);
        EXPECT_EQ(Points(copied)[1].y, 5.0f);
        EXPECT_EQ(copied->directions, useDirection ? uint32_t(RpPrtAdvHandleStorage) : uint32_t(RpPrtAdvHandleNone));
        if (useDirection)
            EXPECT_EQ(Points(copied)[3].y, 1.0f);
        // The copy is on no atomic, so TearDown would not reach it.
        RpPrtStdEmitterDestroy(copy);
    }
}

TEST_F(PrtAdvShapes, AShapeWithLessRoomThanItsRecordIsRefused) {
    // A circle needs 20 bytes and gets 16; the point list needs 24 for its header alone and gets
    // 20.
    EXPECT_EQ(AdvEmitter(ShapeClass(2), WithShape(Circle, 16), Moving, MovingParticle), nullptr);
    EXPECT_EQ(AdvEmitter(ShapeClass(1), WithShape(PointList, 20), Moving, MovingParticle), nullptr);
}

// Old streams: emitter key and frame headers grow by their offset words,
// particle states shrink by as many, the offsets follow.
TEST_F(PrtAdvShapeStreams, AVersionTwoTableGetsTheSizesOfTodaysLayouts) {
    const Entries emitterTable = {{0, 40}, {0x1000002, 8 + 40}, {0x1000003, 8 + 40}, {0x1000004, 8 + 40},
                                  {0x1000005, 8 + 24}};
    // Emitter: +12, +20, +20, +12; particle: -12, -20, -12, -12.
    const Entries particleTable = {{0, 16}, {0x1000002, 52}, {0x1000003, 60}, {0x1000004, 36}, {0x1000005, 36}};
    Bytes record;
    // The particle table and class come before the emitter's, and the class chunks name their
    // tables by id, 301 and 300.
    record.Int(0x1E00).Int(0x7F).Int(0x1E00).Int(16).Int(1);
    record.Append(TableChunk(301, particleTable)).Append(TableChunk(300, emitterTable));
    record.Append(ClassChunk(0x1E00, 301)).Append(ClassChunk(0x1E00, 300));
    // Colour, texture-coordinate and size keys, then frames: one each.
    for (int32_t floats : {10, 10, 6, 10}) {
        record.Int(1);
        for (int32_t i = 0; i < floats; ++i)
            record.Float(0.5f);
    }
    // The 2 in the top byte is the version, which is what makes the reader adjust the table sizes.
    const std::string bytes = Bytes().Int(1 | (2 << 24)).Append(record.str()).str();
    RpAtomic* read = ReadBack(bytes);
    RwError error;
    // Fetched before the assertion so that a failed read reports its error code and plug-in.
    RwErrorGet(&error);
    ASSERT_NE(read, nullptr) << std::hex << error.errorCode << " " << error.pluginID;
    RpPrtStdEmitter* emitter = First(read);
    const RpPrtStdPropertyTable* table = emitter->emtClass->propTab;
    // Only the headers grow: 48 becomes 60 or 68, and 32 becomes 44. An offset is the sum of the
    // sizes before it, for example 40 + 60 = 100.
    const int32_t emitterSizes[] = {40, 60, 68, 68, 44};
    const int32_t emitterOffsets[] = {0, 40, 100, 168, 236, 280};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(table->propSize[i], emitterSizes[i]) << i;
        EXPECT_EQ(table->propOffset[i], emitterOffsets[i]) << i;
    }
    // The entry after the last property holds the total size, here 280 bytes.
    EXPECT_EQ(table->propOffset[5], emitterOffsets[5]);
    const RpPrtStdPropertyTable* particles = emitter->prtClass->propTab;
    const int32_t particleSizes[] = {16, 40, 40, 24, 24};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(particles->propSize[i], particleSizes[i]) << i;
    // 16 + 40 + 40 + 24 + 24.
    EXPECT_EQ(particles->propOffset[5], 144);
    // The offsets come from the count read.
    const auto* colour = RpPrtStdEmitterGet<RpPrtAdvEmitterColorKeys>(emitter, 0x1000002);
    EXPECT_EQ(colour->numKeys, 1);
    // For one key the state holds the index (4 bytes) and one time (4), so the start colours begin
    // at 8. They take 16 bytes, which puts the slopes at 24.
    EXPECT_EQ(colour->startOffset, 8);
    EXPECT_EQ(colour->slopeOffset, 24);
}

TEST_F(PrtAdvShapeStreams, AnOldTableWithNoRoomForTodaysLayoutFailsTheReadOnce) {
    // The particle state's colour keys would shrink by 12 below nothing.
    Bytes record;
    record.Int(0x300).Int(0x7F).Int(0x300).Int(16).Int(1);
    // The colour key state has 8 bytes, so taking off 12 would leave -4. The emitter's entry could
    // grow as usual; the particle side alone makes the read fail.
    record.Append(TableChunk(501, {{0, 16}, {0x1000002, 8}})).Append(TableChunk(500, {{0, 40}, {0x1000002, 48}}));
    record.Append(ClassChunk(0x300, 501)).Append(ClassChunk(0x300, 500));
    EXPECT_EQ(ReadBack(Bytes().Int(1 | (2 << 24)).Append(record.str()).str()), nullptr);
}

TEST_F(PrtAdvShapeStreams, AnOldTableSharedWithNewerEmittersIsNotChangedUnderThem) {
    // Today's table of the same requested sizes, held by a class while the old stream is read.
    RpPrtStdEmitterClass* holder = EmitterClass(0x55, {{0, 40}, {0x1000002, 48}});
    ASSERT_NE(holder, nullptr);
    Bytes record;
    record.Int(0x200).Int(0x7F).Int(0x200).Int(16).Int(1);
    // The emitter table has the same ids and sizes as the holder's, which is the case where the
    // two could end up sharing one table.
    record.Append(TableChunk(401, {{0, 16}, {0x1000002, 52}})).Append(TableChunk(400, {{0, 40}, {0x1000002, 48}}));
    record.Append(ClassChunk(0x200, 401)).Append(ClassChunk(0x200, 400));
    record.Int(1);
    for (int32_t i = 0; i < 10; ++i)
        record.Float(0.25f);
    RpAtomic* read = ReadBack(Bytes().Int(1 | (2 << 24)).Append(record.str()).str());
    ASSERT_NE(read, nullptr);
    // The holder keeps 48 bytes for the property and 40 + 48 = 88 in all, while the emitter that
    // was read has 60. Growing a shared table in place would change the layout under the holder's
    // class.
    EXPECT_EQ(holder->propTab->propSize[1], 48);
    EXPECT_EQ(holder->objSize, 88);
    EXPECT_EQ(First(read)->emtClass->propTab->propSize[1], 60);
    RpPrtStdEClassDestroy(holder);
}

}  // namespace
