// Emission and the particle update: counts, lives, batches, tank writes,
// the random generator's order and the update and render flags.
#include "ParticleEngine.h"

#include "render/world/objects/RpAtomic.h"
#include "render/world/particles/RpPrtStd.h"
#include "render/world/particles/RpPrtStdEmission.h"
#include "render/world/particles/RpPrtStdProperties.h"
#include "render/world/ptank/RpPTank.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

using namespace ParticleTest;
using Entries = std::vector<std::pair<int32_t, int32_t>>;

// Each pair is a property id and its size in bytes. The code below reads id 1 as the standard
// settings, 2 as colour, 4 as rotation and 6 as the tank. The first three tables describe emitters
// and the last three particles; the colour test pairs EmitterColour with Coloured and the rotation
// test pairs EmitterRotation with Turning, so the optional property is in both.
const Entries Emitter = {{0, 40}, {1, 172}, {6, 52}};
const Entries EmitterColour = {{0, 40}, {1, 172}, {2, 64}, {6, 52}};
const Entries EmitterRotation = {{0, 40}, {1, 172}, {4, 16}, {6, 52}};
const Entries Moving = {{0, 16}, {1, 12}, {6, 12}};
const Entries Coloured = {{0, 16}, {1, 12}, {2, 32}, {6, 12}};
const Entries Turning = {{0, 16}, {1, 12}, {4, 8}, {6, 12}};

class PrtStdEmission : public testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body but still run TearDown, which then finds
    // an empty list.
    void SetUp() override { ASSERT_TRUE(engine.Start()); }
    void TearDown() override {
        // The atomics must go while the engine still runs; the engine member is destroyed only
        // after TearDown.
        for (RpAtomic* atomic : atomics)
            DestroyAtomicWithFrame(atomic);
    }
    // An emitter on its own atomic: `count` particles at every emission, long lives, a tank of `capacity`.
    RpPrtStdEmitter* Make(const Entries& emitterTable = Emitter, const Entries& particleTable = Moving,
                          int32_t count = 5, int32_t capacity = 100, int32_t batch = 64) {
        RpPrtStdEmitter* emitter = MakeEmitter(emitterTable, particleTable, batch);
        if (!emitter)
            return nullptr;
        // The atomic is recorded before anything else can fail, so TearDown destroys it even when
        // the test stops early.
        atomics.push_back(AtomicOnFrame());
        RpPrtStdAtomicAddEmitter(atomics.back(), emitter);
        RpPrtStdEmitterStandard& standard = Standard(emitter);
        // The capacity has to be set before the first update, because that update makes the tank
        // from it.
        standard.maxPrt = capacity;
        standard.emtPrtEmit = count;
        standard.prtLife = 100.0f;
        // With a gap of 1000 an emitter emits once and then stays quiet for the whole test. A test
        // that wants a second emission sets emtEmitTime back to 0.
        standard.emtEmitGap = 1000.0f;
        standard.prtInitDir = {0, 1, 0};
        standard.prtInitVel = 2.0f;
        return emitter;
    }
    static RpPrtStdEmitterStandard& Standard(RpPrtStdEmitter* emitter) {
        // The result is dereferenced at once, so the emitter's table must contain id 1.
        return *RpPrtStdEmitterGet<RpPrtStdEmitterStandard>(emitter, 1);
    }
    static RpAtomic* Update(RpPrtStdEmitter* emitter, float step) {
        // The step is passed by address; the parameter is this call's own copy.
        return RpPrtStdAtomicUpdate(emitter->atomic, &step);
    }
    static int32_t Batches(RpPrtStdParticleBatch* head) {
        if (!head)
            return 0;
        int32_t count = 0;
        RpPrtStdParticleBatch* batch = head;
        // The batches form a ring whose last next leads back to the head. Testing after the step
        // makes a lone batch that points to itself count as 1, and the null check above gives 0
        // for an empty ring.
        do {
            ++count;
            batch = batch->next;
        } while (batch != head);
        return count;
    }
    // Valid only once an update has made the tank; before that pTank is null.
    static RpPTankData* Tank(RpPrtStdEmitter* emitter) { return RpPTankAtomicGetData(emitter->pTank); }
    // The colour array's entry i.
    static std::vector<int> ColourAt(RpPrtStdEmitter* emitter, int32_t i) {
        const RpPTankArrayLock& array = Tank(emitter)->tank.arrays[RpPTankSlotColor];
        const uint8_t* entry = array.data + i * array.stride;
        return {entry[0], entry[1], entry[2], entry[3]};
    }

    ParticleEngine engine;
    std::vector<RpAtomic*> atomics;
};

// The life is 1. At age 0 the start colour is written, at age 1.0 the end colour, and only at age
// 1.1 does the particle leave the count and the tank. A particle is therefore visible once at its
// exact end.
TEST_F(PrtStdEmission, AParticleReachingItsLifeIsWrittenAtTheEndAndDroppedNext) {
    RpPrtStdEmitter* emitter = Make(EmitterColour, Coloured, 1);
    ASSERT_NE(emitter, nullptr);
    Standard(emitter).prtLife = 1.0f;
    auto* colour = RpPrtStdEmitterGet<RpPrtStdEmitterPrtColor>(emitter, 2);
    // The fractions tell cutting from rounding: 12.7 must arrive as 12, not 13, and 255.9 as 255,
    // since 256 would not fit a byte.
    colour->start = {12.7f, 0, 0, 255};
    colour->end = {255.9f, 100, 0, 255};
    ASSERT_NE(Update(emitter, 0.0f), nullptr);
    EXPECT_EQ(emitter->prtActive, 1);
    EXPECT_EQ(Tank(emitter)->inUse, 1);
    EXPECT_EQ(ColourAt(emitter, 0), (std::vector<int>{12, 0, 0, 255}));
    ASSERT_NE(Update(emitter, 1.0f), nullptr);
    EXPECT_EQ(emitter->prtActive, 1);
    EXPECT_EQ(Tank(emitter)->inUse, 1);
    EXPECT_EQ(ColourAt(emitter, 0), (std::vector<int>{255, 100, 0, 255}));
    ASSERT_NE(Update(emitter, 0.1f), nullptr);
    EXPECT_EQ(emitter->prtActive, 0);
    EXPECT_EQ(Tank(emitter)->inUse, 0);
}

// The cast cuts toward zero, so a draw of 0.9 gives 2.7, then 2, then a count of 12. Counts of 7
// and 13 would need a draw of a full -1 or 1, and none of the 300 seeds yields one.
TEST_F(PrtStdEmission, ACountOfTenWithVariationThreeStaysInEightToTwelve) {
    std::set<int32_t> seen;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        RpPrtStdRandom random{seed * 7919u};
        seen.insert(10 + int32_t(random.Signed() * 3.0f));
    }
    EXPECT_EQ(seen, (std::set<int32_t>{8, 9, 10, 11, 12}));
    RpPrtStdEmitter* emitter = Make(Emitter, Moving, 10);
    Standard(emitter).emtPrtEmitBias = 3;
    Standard(emitter).seed = 12345;
    // A second generator with the same seed predicts the count. This holds only while the count is
    // the first number the emission draws, so a new draw placed before it breaks the test.
    RpPrtStdRandom expected{12345};
    ASSERT_NE(Update(emitter, 0.0f), nullptr);
    EXPECT_EQ(emitter->prtActive, 10 + int32_t(expected.Signed() * 3.0f));
}

// 98 of 100 places are taken, so an emission of 10 adds 2 and the other 8 are not made. The batch
// size of 200 keeps batch room from being the limit.
TEST_F(PrtStdEmission, AFullerTankTakesOnlyWhatItHasRoomFor) {
    RpPrtStdEmitter* emitter = Make(Emitter, Moving, 98, 100, 200);
    ASSERT_NE(Update(emitter, 0.0f), nullptr);
    EXPECT_EQ(emitter->prtActive, 98);
    Standard(emitter).emtPrtEmit = 10;
    Standard(emitter).emtEmitTime = 0.0f;
    ASSERT_NE(Update(emitter, 0.1f), nullptr);
    EXPECT_EQ(emitter->prtActive, 100);
    EXPECT_EQ(Tank(emitter)->inUse, 100);
}

// The first batch has 16 - 10 = 6 free places, too few for 8. The emission is not split: all 8 go
// into a new batch that becomes the head of the ring, and the first keeps its 10.
TEST_F(PrtStdEmission, ABatchWithoutRoomForTheEmissionOpensANewOne) {
    RpPrtStdEmitter* emitter = Make(Emitter, Moving, 10, 100, 16);
    ASSERT_NE(Update(emitter, 0.0f), nullptr);
    RpPrtStdParticleBatch* first = emitter->activeBatch;
    Standard(emitter).emtPrtEmit = 8;
    Standard(emitter).emtEmitTime = 0.0f;
    ASSERT_NE(Update(emitter, 0.1f), nullptr);
    EXPECT_EQ(Batches(emitter->activeBatch), 2);
    EXPECT_NE(emitter->activeBatch, first);
    EXPECT_EQ(emitter->activeBatch->numPrt, 8);
    EXPECT_EQ(emitter->activeBatch->newPrtIdx, 0);
    EXPECT_EQ(first->numPrt, 10);
    EXPECT_EQ(emitter->prtActive, 18);
    EXPECT_EQ(Tank(emitter)->inUse, 18);
}

// With no particles to make, the only lasting change to the seed is the single draw for the gap.
// The next emission is due at 0.25 plus a gap of 1 ± 0.5, which is somewhere from 0.75 to 1.75.
TEST_F(PrtStdEmission, AnEmptyEmissionKeepsTheStateSoTheGapDrawRepeatsIt) {
    RpPrtStdEmitter* emitter = Make(Emitter, Moving, 0);
    Standard(emitter).seed = 777;
    Standard(emitter).emtEmitGap = 1.0f;
    Standard(emitter).emtEmitGapBias = 0.5f;
    ASSERT_NE(Update(emitter, 0.25f), nullptr);
    RpPrtStdRandom expected{777};
    const float gap = 1.0f + expected.Signed() * 0.5f;
    EXPECT_EQ(emitter->prtActive, 0);
    EXPECT_FLOAT_EQ(Standard(emitter).emtEmitTime, 0.25f + gap);
    EXPECT_EQ(Standard(emitter).prevEmitTime, 0.25f);
    // Comparing the state as well catches an extra draw that the emission time alone would not
    // show.
    EXPECT_EQ(Standard(emitter).seed, expected.seed);
}

// 4.0 is above pi, so the start is stored as 4.0 - 6.2831855 = -2.2831855. The end is taken as
// set, which makes the delta 4.0 + 2.2831855, a full turn, and not 0.
TEST_F(PrtStdEmission, ARotationAbovePiIsStoredLessTwoPi) {
    RpPrtStdEmitter* emitter = Make(EmitterRotation, Turning, 1);
    RpPrtStdEmitterGet<RpPrtStdEmitterPrt2DRotate>(emitter, 4)->start = 4.0f;
    RpPrtStdEmitterGet<RpPrtStdEmitterPrt2DRotate>(emitter, 4)->end = 4.0f;
    ASSERT_NE(Update(emitter, 0.0f), nullptr);
    const RpPTankArrayLock& array = Tank(emitter)->tank.arrays[RpPTankSlot2DRotate];
    float written = 0;
    std::memcpy(&written, array.data, 4);
    EXPECT_EQ(written, 4.0f - 6.2831855f);
    // Where a property lies inside a particle depends on the class's table, so the offset is
    // looked up rather than assumed.
    const auto* particle = reinterpret_cast<const RpPrtStdParticle2DRotate*>(
        RpPrtStdParticleAt(emitter->activeBatch, 0) + RpPrtStdPropTabGetPropOffset(emitter->prtClass->propTab, 4));
    EXPECT_EQ(particle->start, 4.0f - 6.2831855f);
    EXPECT_FLOAT_EQ(particle->delta, 6.2831855f);
}

TEST_F(PrtStdEmission, WithoutActiveNothingIsUpdated) {
    RpPrtStdEmitter* emitter = Make();
    ASSERT_NE(Update(emitter, 0.0f), nullptr);
    // The flag is cleared after a first update so that there are five particles and a clock that
    // must stay as they are. Update and render still report success.
    emitter->flag &= ~rpPRTSTDEMITTERFLAGACTIVE;
    const float time = Standard(emitter).currTime;
    ASSERT_NE(Update(emitter, 0.5f), nullptr);
    EXPECT_EQ(Standard(emitter).currTime, time);
    EXPECT_EQ(emitter->prtActive, 5);
    EXPECT_EQ(RpPrtStdEmitterRender(emitter->atomic, emitter, nullptr), emitter);
}

TEST_F(PrtStdEmission, WithoutParticleUpdatesTheParticlesStayAndAreStillDrawn) {
    RpPrtStdEmitter* emitter = Make();
    ASSERT_NE(Update(emitter, 0.0f), nullptr);
    RpPTankArrayLock& positions = Tank(emitter)->tank.arrays[RpPTankSlotPosition];
    // Copies the entries of the five particles Make emits by default. At a speed of 2, a step of
    // 0.5 would move them by 1, so equal bytes prove that they were not updated.
    const std::vector<uint8_t> before(positions.data, positions.data + 5 * positions.stride);
    emitter->flag &= ~rpPRTSTDEMITTERFLAGUPDATEPARTICLE;
    emitter->flag &= ~rpPRTSTDEMITTERFLAGEMIT;
    ASSERT_NE(Update(emitter, 0.5f), nullptr);
    EXPECT_EQ(emitter->prtActive, 5);
    EXPECT_EQ(Tank(emitter)->inUse, 5);
    EXPECT_EQ(std::vector<uint8_t>(positions.data, positions.data + 5 * positions.stride), before);
    EXPECT_EQ(RpPrtStdAtomicRender(emitter->atomic), emitter->atomic);
}

// Emptying and freeing take separate updates: particles past their life are written once more,
// then dropped, and the empty batch stays in the active ring until the update after that. The next
// emission takes it from the free ring, so the pointer is the same.
TEST_F(PrtStdEmission, AnEmptiedBatchGoesToTheFreeRingAndIsReusedFirst) {
    RpPrtStdEmitter* emitter = Make(Emitter, Moving, 4);
    Standard(emitter).prtLife = 0.5f;
    ASSERT_NE(Update(emitter, 0.0f), nullptr);
    RpPrtStdParticleBatch* batch = emitter->activeBatch;
    ASSERT_NE(Update(emitter, 1.0f), nullptr);  // the particles reach their lives
    ASSERT_NE(Update(emitter, 1.0f), nullptr);  // and are dropped
    EXPECT_EQ(batch->numPrt, 0);
    EXPECT_EQ(emitter->activeBatch, batch);
    ASSERT_NE(Update(emitter, 1.0f), nullptr);  // the batch is freed
    EXPECT_EQ(emitter->activeBatch, nullptr);
    EXPECT_EQ(emitter->inactiveBatch, batch);
    // The clock stands at 3.0, far from the next emission at about 1000, so the emission is made
    // due by hand.
    Standard(emitter).emtEmitTime = 0.0f;
    ASSERT_NE(Update(emitter, 0.1f), nullptr);
    EXPECT_EQ(emitter->activeBatch, batch);
    EXPECT_EQ(emitter->inactiveBatch, nullptr);
    EXPECT_EQ(batch->numPrt, 4);
}

TEST_F(PrtStdEmission, ParticlesMoveWithTheirVelocityAndForce) {
    RpPrtStdEmitter* emitter = Make(Emitter, Moving, 1);
    Standard(emitter).force = {0, -10, 0};
    // The step of 0 only emits; the movement checked below comes entirely from the second update.
    ASSERT_NE(Update(emitter, 0.0f), nullptr);
    ASSERT_NE(Update(emitter, 0.5f), nullptr);
    const RpPTankArrayLock& array = Tank(emitter)->tank.arrays[RpPTankSlotPosition];
    RwV3d position;
    std::memcpy(&position, array.data, sizeof(position));
    // velocity 2 up, then 2 - 5 = -3 after the force: moved by -1.5
    EXPECT_FLOAT_EQ(position.y, -1.5f);
    // The update also refits the atomic's sphere, whose radius equals the 1.5 the particle has
    // travelled.
    EXPECT_FLOAT_EQ(emitter->atomic->boundingSphere.radius, 1.5f);
}

}  // namespace
