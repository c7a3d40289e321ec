// Particle emitters, keys and texture frames: what triggers what and when,
// the key segments a particle passes through, frames a quarter second each,
// their streams and clones, and the counts and targets that are refused or
// left inert.
#include "ParticleEngine.h"

#include "render/core/RwFrame.h"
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

// One id serves two tables: the emitter's settings in an emitter table and the per-particle state
// in a particle table. The sizes differ, so PrtEmitter takes 20 bytes in Head and 8 in
// HeadParticle.
constexpr int32_t PrtEmitter = rpPRTADVPROPERTYCODEEMITTERPRTEMITTER;
constexpr int32_t ColourKeys = rpPRTADVPROPERTYCODEEMITTERPRTCOLORKEYS;
constexpr int32_t Frames = rpPRTADVPROPERTYCODEEMITTERPRTTEXFRAMES;

// Gives the emitter class and the particle class the same id, so one id switches a feature on for
// both sides. Both class references are dropped here whether or not the creation works, so a
// caller holds only the emitter, or null when the layouts are refused.
RpPrtStdEmitter* AdvEmitter(int32_t id, const Entries& emitterTable, const Entries& particleTable,
                            int32_t batch = 64) {
    RpPrtStdEmitterClass* emitterClass = EmitterClass(id, emitterTable);
    RpPrtStdParticleClass* particleClass = ParticleClass(id, particleTable);
    RpPrtStdEmitter* emitter = RpPrtStdEmitterCreate(emitterClass, particleClass, batch);
    RpPrtStdEClassDestroy(emitterClass);
    RpPrtStdPClassDestroy(particleClass);
    return emitter;
}

// Dereferences the result at once, so the emitter's table must have an entry for id 1, the
// 172-byte standard property.
RpPrtStdEmitterStandard& Standard(RpPrtStdEmitter* emitter) {
    return *RpPrtStdEmitterGet<RpPrtStdEmitterStandard>(emitter, 1);
}

// Looks up where property `id` lies in a particle's block and returns a pointer into the live
// batch. `index` counts within the active batch only, and T must match the property's layout. An
// update changes the block in place, so copy a value that has to outlast one.
template <typename T>
T* Particle(RpPrtStdEmitter* emitter, int32_t index, int32_t id) {
    const int32_t offset = RpPrtStdPropTabGetPropOffset(emitter->prtClass->propTab, id);
    return reinterpret_cast<T*>(RpPrtStdParticleAt(emitter->activeBatch, index) + offset);
}

class PrtAdvFeatures : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.Start(true));
        atomic = AtomicOnFrame();
    }
    // The atomic goes before the `engine` member, whose destructor shuts the engine down after
    // this has run.
    void TearDown() override { DestroyAtomicWithFrame(atomic); }
    // Long lives, `count` particles at the first update and then every `gap` seconds.
    RpPrtStdEmitter* Add(RpPrtStdEmitter* emitter, int32_t count, float gap = 1000.0f) {
        // A refused emitter passes through as null, so the ASSERT_NE in the calling test reports
        // it.
        if (!emitter)
            return nullptr;
        // Emitters line up on the atomic in the order of these calls. The trigger tests depend on
        // that: the head must be added before the trail to have it as its successor.
        RpPrtStdAtomicAddEmitter(atomic, emitter);
        RpPrtStdEmitterStandard& standard = Standard(emitter);
        standard.maxPrt = 400;
        standard.emtPrtEmit = count;
        // With a life of 100 seconds no particle dies during a test, so counts only grow. Tests
        // that need the end of a life set prtLife after this call and before the first update,
        // when the particle is born.
        standard.prtLife = 100.0f;
        standard.emtEmitGap = gap;
        standard.prtInitDir = {0, 1, 0};
        standard.prtInitVel = 1.0f;
        return emitter;
    }
    // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
    void Update(float step) { ASSERT_NE(RpPrtStdAtomicUpdate(atomic, &step), nullptr); }
    ParticleEngine engine;
    RpAtomic* atomic = nullptr;
};

// Entries are property id and size in bytes. The particle tables hold the position under id 1 and
// the velocity under id 6, 12 bytes each, which is what the tests read as RwV3d.
const Entries Trail = {{0, 40}, {1, 172}, {6, 52}};
const Entries TrailParticle = {{0, 16}, {1, 12}, {6, 12}};
const Entries Head = {{0, 40}, {1, 172}, {6, 52}, {PrtEmitter, 20}};
const Entries HeadParticle = {{0, 16}, {1, 12}, {6, 12}, {PrtEmitter, 8}};

TEST_F(PrtAdvFeatures, AParticleTriggersTheNextEmitterOnceAnUpdateWhichThenEmitsOnlyWhenTriggered) {
    // The head emits one particle and then waits out its gap of 1000 seconds. The trail has a gap
    // of 0, so it would emit three at each update if left alone; that makes the switch to emitting
    // only on a trigger visible.
    RpPrtStdEmitter* head = Add(AdvEmitter(0x100, Head, HeadParticle), 1);
    RpPrtStdEmitter* trail = Add(AdvEmitter(0x1, Trail, TrailParticle), 3, 0.0f);
    ASSERT_NE(head, nullptr);
    ASSERT_NE(trail, nullptr);
    *RpPrtStdEmitterGet<RpPrtAdvEmitterPrtEmitter>(head, PrtEmitter) = {0.0f, 0.0f, 0.1f, 0.0f, 0};
    Update(0.25f);  // the head's particle is born; the trail still emits on its own
    Update(0.25f);
    RwFrame* frame = RpAtomicGetFrame(atomic);
    // Copied by value, to show at the end that emitting from a particle's position leaves the
    // atomic's own frame as it was.
    const RwMatrix before = frame->modelling;
    for (int32_t update = 0; update < 4; ++update) {
        // Count and position are taken before the update, because the update moves the head's
        // particle in place.
        const int32_t live = trail->prtActive;
        const RwV3d from = *Particle<RwV3d>(head, 0, 1);
        Update(0.25f);
        // One trigger, three particles, from where the head's particle was
        // (and moved since by the trail's own update).
        ASSERT_EQ(trail->prtActive, live + 3) << update;
        // A triggered emitter has 0x20 set and 0x08 clear. The test with no position array checks
        // the opposite case, where 0x08 is still set on a trail that was not triggered.
        EXPECT_EQ(trail->flag & 0x28u, 0x20u);
        // New particles are appended, so the last one in the active batch belongs to this update's
        // trigger. The few particles made here fit one batch of 64.
        const int32_t newest = trail->activeBatch->numPrt - 1;
        const RwV3d at = *Particle<RwV3d>(trail, newest, 1);
        const RwV3d moved = *Particle<RwV3d>(trail, newest, 6);
        EXPECT_NEAR(at.x, from.x + 0.25f * moved.x, 1e-5f);
        EXPECT_NEAR(at.y, from.y + 0.25f * moved.y, 1e-5f);
        EXPECT_NEAR(at.z, from.z + 0.25f * moved.z, 1e-5f);
        // The next trigger falls further behind the age.
        EXPECT_FLOAT_EQ(Particle<RpPrtAdvParticlePrtEmitter>(head, 0, PrtEmitter)->nextEmit, 0.1f * float(update + 1));
    }
    // The test wrote 0 as the target; after the updates it names the successor.
    EXPECT_EQ(RpPrtStdEmitterGet<RpPrtAdvEmitterPrtEmitter>(head, PrtEmitter)->target,
              uint32_t(RpPrtAdvHandleSuccessor));
    EXPECT_EQ(std::memcmp(&frame->modelling, &before, sizeof(before)), 0);
    // Untriggered, the trail emits nothing of its own.
    *RpPrtStdEmitterGet<RpPrtAdvEmitterPrtEmitter>(head, PrtEmitter) = {};
    // Pushes the next trigger far beyond the particle's age of under two seconds, so the coming
    // update can't trigger. The trail's own gap is still 0, yet its count has to stay the same.
    Particle<RpPrtAdvParticlePrtEmitter>(head, 0, PrtEmitter)->nextEmit = 1000.0f;
    const int32_t live = trail->prtActive;
    Update(0.25f);
    EXPECT_EQ(trail->prtActive, live);
}

TEST_F(PrtAdvFeatures, AnEmitterAloneOnItsRingTriggersNothing) {
    RpPrtStdEmitter* head = Add(AdvEmitter(0x100, Head, HeadParticle), 5, 0.1f);
    ASSERT_NE(head, nullptr);
    *RpPrtStdEmitterGet<RpPrtAdvEmitterPrtEmitter>(head, PrtEmitter) = {0.0f, 0.0f, 0.05f, 0.0f, 0};
    for (int32_t update = 0; update < 10; ++update)
        Update(0.25f);
    // Ten updates of five particles make 50. A step of 0.25 covers the gap of 0.1 twice but gives
    // one emission, and a head that triggered itself would push the count past 50.
    EXPECT_EQ(head->prtActive, 50);
    EXPECT_EQ(RpPTankAtomicGetData(head->pTank)->inUse, 50);
}

TEST_F(PrtAdvFeatures, AParticleEmitterWhoseTankHasNoPositionArrayTriggersNothing) {
    Entries matrixTank = Head;
    // Property 8 gives the tank matrices in place of a position array, so there is no position to
    // trigger from. The head's nextEmit then stays at 0 and the trail keeps its first three
    // particles.
    matrixTank.push_back({8, 116});
    RpPrtStdEmitter* head = Add(AdvEmitter(0x100, matrixTank, HeadParticle), 2);
    RpPrtStdEmitter* trail = Add(AdvEmitter(0x1, Trail, TrailParticle), 3, 1000.0f);
    ASSERT_NE(head, nullptr);
    ASSERT_NE(trail, nullptr);
    for (int32_t update = 0; update < 5; ++update)
        Update(0.25f);
    EXPECT_EQ(trail->prtActive, 3);  // its own first emission only
    EXPECT_NE(trail->flag & 0x08u, 0u);
    EXPECT_EQ(Particle<RpPrtAdvParticlePrtEmitter>(head, 0, PrtEmitter)->nextEmit, 0.0f);
}

// The emitter side is a 20-byte header and 40 bytes a key. The particle side is a 4-byte index of
// the next key and 36 bytes a key: a time (4), a start colour (16) and a slope (16), so three keys
// need 112 bytes.
const Entries KeyedEmitter = {{0, 40}, {1, 172}, {2, 64}, {6, 52}, {ColourKeys, 20 + 3 * 40}};
const Entries KeyedParticle = {{0, 16}, {1, 12}, {6, 12}, {2, 32}, {ColourKeys, 4 + 36 * 3}};

// Only time and red vary and the other terms are zero, so the expected reds can be worked out
// exactly. Time is a fraction of the particle's life, not seconds.
RpPrtAdvColorKey Key(float time, float red) {
    return {time, 0.0f, {red, 0, 0, 255}, {0, 0, 0, 0}};
}

// The colour keys and the particle's state arrays of one emitter.
struct SColourKeys {
    // Both pointers lead into the emitter's own block, the keys directly behind the header. They
    // hold only while the emitter lives, and its table must include the colour keys.
    RpPrtAdvEmitterColorKeys* header;
    RpPrtAdvColorKey* keys;
    explicit SColourKeys(RpPrtStdEmitter* emitter)
        : header(RpPrtStdEmitterGet<RpPrtAdvEmitterColorKeys>(emitter, ColourKeys)),
          keys(reinterpret_cast<RpPrtAdvColorKey*>(RpPrtAdvStorage(header, sizeof(*header)))) {}
};

// Reads the first byte of the colour entry, stepping by the tank's stride since the arrays may be
// interleaved.
uint8_t TankRed(RpPrtStdEmitter* emitter, int32_t index) {
    const RpPTankArrayLock& colours = RpPTankAtomicGetData(emitter->pTank)->tank.arrays[RpPTankSlotColor];
    return colours.data[index * colours.stride];
}

TEST_F(PrtAdvFeatures, ThreeColourKeysOnALifeOfTwoSwitchAtHalfOneAndOneAndAHalf) {
    RpPrtStdEmitter* emitter = Add(AdvEmitter(0x200, KeyedEmitter, KeyedParticle), 1);
    ASSERT_NE(emitter, nullptr);
    Standard(emitter).prtLife = 2.0f;
    *RpPrtStdEmitterGet<RpPrtStdEmitterPrtColor>(emitter, 2) = {{0, 0, 0, 255}, {}, {0, 0, 0, 255}, {}};
    SColourKeys keys(emitter);
    // The count comes from the room in the table: 20 + 3 * 40 bytes hold three keys.
    ASSERT_EQ(keys.header->numKeys, 3);
    keys.keys[0] = Key(0.25f, 100);
    keys.keys[1] = Key(0.5f, 200);
    keys.keys[2] = Key(0.75f, 50);
    Update(0.25f);  // born at age 0
    // With a life of 2 the keys fall at ages 0.5, 1 and 1.5, and entry i is checked at age 0.25 *
    // (i + 1). At age 0.75 red is halfway from 100 to 200, so 150, and key 1 is next; at 1.25 it
    // is halfway from 200 to 50, so 125. After the last key it runs down to the end colour 0 at
    // age 2.
    const int32_t expectedNext[] = {0, 1, 1, 2, 2, 3, 3, 3};
    const int32_t expectedRed[] = {50, 100, 150, 200, 125, 50, 25, 0};
    for (int32_t update = 0; update < 8; ++update) {
        Update(0.25f);
        EXPECT_EQ(*Particle<int32_t>(emitter, 0, ColourKeys), expectedNext[update]) << update;
        EXPECT_EQ(TankRed(emitter, 0), expectedRed[update]) << update;
    }
}

TEST_F(PrtAdvFeatures, AtMostOneKeyIsTakenAnUpdateAndEqualKeyTimesGiveSlopeZero) {
    RpPrtStdEmitter* emitter = Add(AdvEmitter(0x200, KeyedEmitter, KeyedParticle), 1);
    ASSERT_NE(emitter, nullptr);
    Standard(emitter).prtLife = 2.0f;
    SColourKeys keys(emitter);
    keys.keys[0] = Key(0.25f, 100);
    keys.keys[1] = Key(0.25f, 200);
    keys.keys[2] = Key(0.5f, 50);
    Update(0.0f);
    // The offset is in bytes from the start of the particle's key state, so it is divided by 4 to
    // step a float pointer. A slope has four floats, which puts the second segment's red at index
    // 4.
    const int32_t slopes = keys.header->slopeOffset;
    const float* slope = Particle<float>(emitter, 0, ColourKeys) + slopes / 4;
    EXPECT_EQ(slope[0], 0.0f);           // red of the segment between the equal times
    EXPECT_EQ(slope[4], -150.0f / 0.25f);  // red of the next one
    // Age 1.5 lies past the key ages 0.5, 0.5 and 1, yet the index moves to 1 only. The update
    // with step 0 then moves it to 2, so the advance goes by updates and not by elapsed time.
    Update(1.5f);  // every key is due
    EXPECT_EQ(*Particle<int32_t>(emitter, 0, ColourKeys), 1);
    Update(0.0f);
    EXPECT_EQ(*Particle<int32_t>(emitter, 0, ColourKeys), 2);
}

// A first key at time 0 would divide the way to it by zero: the value holds
// until the key takes over at the first update.
TEST_F(PrtAdvFeatures, AFirstKeyAtTimeZeroTakesOverAtTheFirstUpdate) {
    RpPrtStdEmitter* emitter = Add(AdvEmitter(0x200, KeyedEmitter, KeyedParticle), 1);
    ASSERT_NE(emitter, nullptr);
    Standard(emitter).prtLife = 2.0f;
    SColourKeys keys(emitter);
    keys.keys[0] = Key(0.0f, 120);
    keys.keys[1] = Key(0.5f, 200);
    keys.keys[2] = Key(1.0f, 40);
    Update(0.0f);
    const auto* colour = Particle<RpPrtStdParticleColor>(emitter, 0, 2);
    EXPECT_EQ(colour->delta.red, 0.0f);
    Update(0.5f);
    // Age 0.5 of a life of 2 is the fraction 0.25, halfway between the key times 0 and 0.5.
    EXPECT_EQ(*Particle<int32_t>(emitter, 0, ColourKeys), 1);
    EXPECT_EQ(TankRed(emitter, 0), 160);  // halfway from 120 to 200
}

// A frame needs 20 bytes of particle state, a time and two texture coordinates, without the slopes
// that keys carry. Four frames and the index make 84 bytes.
const Entries FramedEmitter = {{0, 40}, {1, 172}, {3, 64}, {6, 52}, {Frames, 28 + 4 * 40}};
const Entries FramedParticle = {{0, 16}, {1, 12}, {6, 12}, {3, 32}, {Frames, 4 + 20 * 4}};

TEST_F(PrtAdvFeatures, FourFramesOnALifeOfOneShowEachForAQuarterSecond) {
    RpPrtStdEmitter* emitter = Add(AdvEmitter(0x800, FramedEmitter, FramedParticle), 1);
    ASSERT_NE(emitter, nullptr);
    Standard(emitter).prtLife = 1.0f;
    auto* header = RpPrtStdEmitterGet<RpPrtAdvEmitterTexFrames>(emitter, Frames);
    ASSERT_EQ(header->numFrames, 4);
    auto* frames = reinterpret_cast<RpPrtAdvTexCoordKey*>(RpPrtAdvStorage(header, sizeof(*header)));
    // Lays the frames out as a two by two grid of half-size cells. Frame 3 starts at 0.75 of the
    // life and covers 0.5 to 1 in both directions.
    for (int32_t i = 0; i < 4; ++i) {
        const float u = float(i % 2) * 0.5f;
        const float v = float(i / 2) * 0.5f;
        frames[i] = {0.25f * float(i), 0.0f, {u, v}, {}, {u + 0.5f, v + 0.5f}, {}};
    }
    Update(0.0f);
    for (int32_t step = 1; step < 8; ++step) {
        Update(0.125f);  // age step / 8
        // Integer division gives the frame due at this age: step 3 is age 0.375, frame 1. Even
        // steps land exactly on a frame's start time and must already show the new frame. The loop
        // stops at 7, short of the full life.
        const int32_t frame = step / 2;
        const auto* uv = Particle<RpPrtStdParticleTexCoords>(emitter, 0, 3);
        EXPECT_EQ(uv->start0.u, float(frame % 2) * 0.5f) << step;
        EXPECT_EQ(uv->start0.v, float(frame / 2) * 0.5f) << step;
        EXPECT_EQ(uv->start1.u, float(frame % 2) * 0.5f + 0.5f) << step;
        // A zero delta means the coordinates jump from frame to frame and do not blend.
        EXPECT_EQ(uv->delta0.u, 0.0f);
    }
}

class PrtAdvFeatureStreams : public PrtAdvFeatures {
protected:
    RpAtomic* ReadBack(const std::string& bytes) {
        // Stored before the read, so that TearDown also destroys the atomic of a refused read.
        read.push_back(AtomicOnFrame());
        ReadStream stream(bytes);
        return ReadExtension(read.back(), stream.get(), int32_t(bytes.size())) ? read.back() : nullptr;
    }
    void TearDown() override {
        for (RpAtomic* one : read)
            DestroyAtomicWithFrame(one);
        PrtAdvFeatures::TearDown();
    }
    std::vector<RpAtomic*> read;
};

// The room differs between features (two colour keys, one texture-coordinate key, two size keys,
// three frames), so a mixed-up offset or count is likely to show.
const Entries Everything = {{0, 40}, {1, 172}, {2, 64}, {3, 64}, {5, 32}, {6, 52}, {PrtEmitter, 20},
                            {ColourKeys, 20 + 2 * 40}, {0x1000003, 28 + 40}, {0x1000005, 20 + 2 * 24},
                            {Frames, 28 + 3 * 40}};
const Entries EverythingParticle = {{0, 16},          {1, 12},         {2, 32},         {3, 32},
                                    {5, 24},          {6, 12},         {PrtEmitter, 8}, {ColourKeys, 4 + 36 * 2},
                                    {0x1000003, 4 + 36}, {0x1000005, 4 + 20 * 2}, {Frames, 4 + 20 * 3}};

TEST_F(PrtAdvFeatureStreams, EveryFeatureReadsBackAndClonesAsWritten) {
    RpPrtStdEmitter* emitter = Add(AdvEmitter(0x1F00, Everything, EverythingParticle), 1);
    ASSERT_NE(emitter, nullptr);
    *RpPrtStdEmitterGet<RpPrtAdvEmitterPrtEmitter>(emitter, PrtEmitter) = {0.5f, 0.1f, 0.2f, 0.05f,
                                                                          RpPrtAdvHandleSuccessor};
    SColourKeys keys(emitter);
    keys.header->numKeys = 1;  // fewer than the room holds
    keys.keys[0] = Key(0.3f, 77);
    auto* frames = RpPrtStdEmitterGet<RpPrtAdvEmitterTexFrames>(emitter, Frames);
    // Changes the last of the three frames, which is right only if the whole array is carried
    // over.
    reinterpret_cast<RpPrtAdvTexCoordKey*>(RpPrtAdvStorage(frames, sizeof(*frames)))[2].uv1.v = 0.75f;
    const std::string bytes = WriteExtension(emitter->atomic);
    RpAtomic* atomicRead = ReadBack(bytes);
    ASSERT_NE(atomicRead, nullptr);
    // The emitter read from the stream and the clone go through the same checks; slot 0 is filled
    // by the callback below.
    RpPrtStdEmitter* copies[2] = {nullptr, RpPrtStdEmitterClone(emitter)};
    RpPrtStdAtomicForAllEmitters(
        atomicRead,
        [](RpAtomic*, RpPrtStdEmitter* one, void* data) {
            *static_cast<RpPrtStdEmitter**>(data) = one;
            return one;
        },
        &copies[0]);
    for (RpPrtStdEmitter* copy : copies) {
        ASSERT_NE(copy, nullptr);
        const auto* prt = RpPrtStdEmitterGet<RpPrtAdvEmitterPrtEmitter>(copy, PrtEmitter);
        EXPECT_EQ(prt->interval, 0.2f);
        // The link to a successor is not carried over: both copies start without a target, though
        // the source names one.
        EXPECT_EQ(prt->target, uint32_t(RpPrtAdvHandleNone));
        SColourKeys copied(copy);
        EXPECT_EQ(copied.header->numKeys, 1);
        EXPECT_EQ(copied.header->slopeOffset, keys.header->slopeOffset);
        EXPECT_EQ(copied.keys[0].value.red, 77.0f);
        auto* copiedFrames = RpPrtStdEmitterGet<RpPrtAdvEmitterTexFrames>(copy, Frames);
        EXPECT_EQ(copiedFrames->numFrames, 3);
        EXPECT_EQ(reinterpret_cast<RpPrtAdvTexCoordKey*>(RpPrtAdvStorage(copiedFrames, 28))[2].uv1.v, 0.75f);
    }
    // Only the clone is destroyed by hand, since it was never added to an atomic.
    RpPrtStdEmitterDestroy(copies[1]);
}

TEST_F(PrtAdvFeatureStreams, KeyAndFrameCountsBeyondTheirRoomAreRefused) {
    RpPrtStdEmitter* emitter = Add(AdvEmitter(0x800, FramedEmitter, FramedParticle), 1);
    ASSERT_NE(emitter, nullptr);
    const std::string bytes = WriteExtension(emitter->atomic);
    // The record ends with a 4-byte count and four frames of 40 bytes, so the count sits 164 bytes
    // before the end. The check for 4 below proves the place before it is overwritten.
    const size_t count = bytes.size() - (4 + 4 * 40);  // the frames record is last
    int32_t written = 0;
    std::memcpy(&written, bytes.data() + count, 4);
    ASSERT_EQ(written, 4);
    // One more than the room, a count whose size in bytes overflows 32 bits, and a negative one.
    for (int32_t bad : {5, 0x7FFFFFFF, -2}) {
        std::string damaged = bytes;
        std::memcpy(damaged.data() + count, &bad, 4);
        EXPECT_EQ(ReadBack(damaged), nullptr) << bad;
    }
    // The untouched bytes still read, so the refusals above come from the count alone.
    EXPECT_NE(ReadBack(bytes), nullptr);
}

TEST_F(PrtAdvFeatures, AParticleStateTooSmallForTheKeysIsRefused) {
    Entries small = KeyedParticle;
    // The key state is the table's last entry. Three keys need 112 bytes and this leaves 76; the
    // frames below need 84 and get 64.
    small.back().second = 4 + 36 * 2;
    EXPECT_EQ(AdvEmitter(0x200, KeyedEmitter, small), nullptr);
    Entries smallFrames = FramedParticle;
    smallFrames.back().second = 4 + 20 * 3;
    EXPECT_EQ(AdvEmitter(0x800, FramedEmitter, smallFrames), nullptr);
}

}  // namespace
