/*
 * Checks how morph time is stepped on atomics and how morph records travel with a geometry in a
 * stream. The fixture starts an engine with the plug-ins these tests need, builds geometries whose
 * records form a loop, and puts atomics on them. The stepping tests add time to an atomic, then
 * compare its plug-in data with the interpolator it drives. The stream tests write a geometry,
 * read it back and compare the records, or swap in a malformed sub-chunk and expect the read to
 * give null.
 */
#include "ModelBytes.h"
#include "TestEngine.h"

#include "render/core/RpGeometry.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RwError.h"
#include "render/world/morph/RpMorph.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpChunkWriters.h"
#include "render/world/objects/RpObjectModules.h"
#include "render/world/objects/RpPluginDataChunks.h"
#include "render/world/userdata/RpUserData.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using WorldTest::Chunk;
using WorldTest::Word;

// The chain stops at the first plug-in that fails to attach, and the false result goes back to the
// engine start, which SetUp asserts on.
RwBool AttachMorph() {
    return RpObjectModulesAttach() && RpMorphPluginAttach() && RpUserDataPluginAttach() && RpMeshPluginAttach();
}

class Morph : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(engine.Start(AttachMorph)); }
    void TearDown() override {
        // Atomics go before the geometries they were set on. The engine is a member, so it is
        // still up here and is destroyed only after TearDown.
        for (RpAtomic* atomic : atomics)
            RpAtomicDestroy(atomic);
        for (RpGeometry* geometry : geometries)
            RpGeometryDestroy(geometry);
    }

    // A geometry of two morph targets whose records have these durations, linked in a loop.
    RpGeometry* Looped(std::initializer_list<float> durations) {
        RpGeometry* geometry = RpGeometryCreate(0, 0, 0);
        // Adds one target to the one a new geometry already has, so targets 0 and 1 both exist for
        // the records below.
        RpGeometryAddMorphTargets(geometry, 1);
        RpMorphGeometryCreateInterpolations(geometry, int32_t(durations.size()));
        RpMorphGeometryData* data = RpMorphGeometryGetData(geometry);
        int32_t i = 0;
        for (float duration : durations) {
            RpMorphInterpolation& record = data->interpolations[i];
            // Records alternate direction: record 0 runs from target 0 to 1, record 1 from 1 back
            // to 0, record 2 from 0 to 1 again.
            record.startMorphTarget = int16_t(i % 2);
            record.endMorphTarget = int16_t((i + 1) % 2);
            record.time = duration;
            // A duration of 0 gets a reciprocal of 0, because 1 / 0 would be infinity and infinity
            // times a position of 0 is NaN.
            record.recipTime = duration != 0 ? 1 / duration : 0;
            // The modulo links the last record back to the first. With two records, record 1 gets
            // (1 + 1) % 2 = 0, and a single record links to itself.
            record.next = &data->interpolations[(i + 1) % data->numInterpolations];
            ++i;
        }
        geometries.push_back(geometry);
        return geometry;
    }

    RpAtomic* On(RpGeometry* geometry) {
        RpAtomic* atomic = AtomicCreate();
        AtomicSetGeometry(atomic, geometry, 0);
        atomics.push_back(atomic);
        return atomic;
    }

    // Raw pointers that TearDown destroys. An object made outside Looped and On has to be pushed
    // here by the test itself.
    std::vector<RpAtomic*> atomics;
    std::vector<RpGeometry*> geometries;
    WorldTest::TestEngine engine;
};

TEST_F(Morph, SteppingPastTheFirstDurationLeavesTheSecondRecordCurrent) {
    RpGeometry* geometry = Looped({1.0f, 2.0f});
    RpAtomic* atomic = On(geometry);
    // 2.5 uses up the first record's 1.0 and leaves 1.5, which is within the second record's 2.0,
    // so stepping stops there. These values are exact in binary, which is why plain equality works
    // below.
    ASSERT_EQ(RpMorphAtomicAddTime(atomic, 2.5f), atomic);
    const RpMorphAtomicData* data = RpMorphAtomicGetData(atomic);
    EXPECT_EQ(data->current, &RpMorphGeometryGetData(geometry)->interpolations[1]);
    EXPECT_EQ(data->position, 1.5f);
    // The interpolator has to follow the current record: record 1 starts at target 1 and lasts
    // 2.0, so its reciprocal is 0.5.
    EXPECT_EQ(atomic->interpolator.morph.startMorphTarget, 1);
    EXPECT_EQ(atomic->interpolator.morph.time, 2.0f);
    EXPECT_EQ(atomic->interpolator.morph.recipTime, 0.5f);
    EXPECT_EQ(atomic->interpolator.position, 1.5f);
}

TEST_F(Morph, LandingExactlyOnTheDurationDoesNotAdvance) {
    RpGeometry* geometry = Looped({1.0f, 2.0f});
    RpAtomic* atomic = On(geometry);
    // The step to the next record needs a position beyond the duration. At exactly 1.0 the atomic
    // stays at the end of record 0 rather than at the start of record 1.
    RpMorphAtomicAddTime(atomic, 1.0f);
    EXPECT_EQ(RpMorphAtomicGetData(atomic)->current, &RpMorphGeometryGetData(geometry)->interpolations[0]);
    EXPECT_EQ(RpMorphAtomicGetData(atomic)->position, 1.0f);
}

// A loop of zero durations never uses up any time, so stepping by subtraction alone would go round
// for ever. The test passes only if the call returns.
TEST_F(Morph, DurationsOfZeroReturnWithoutANaN) {
    RpAtomic* atomic = On(Looped({0.0f, 0.0f, 0.0f}));
    ASSERT_EQ(RpMorphAtomicAddTime(atomic, 1.0f), atomic);
    EXPECT_EQ(atomic->interpolator.morph.recipTime, 0.0f);
    AtomicUpdateBoundingSphere(atomic);
    EXPECT_FALSE(std::isnan(atomic->boundingSphere.radius));
}

TEST_F(Morph, AnAtomicWithoutGeometryFails) {
    RpAtomic* atomic = AtomicCreate();
    atomics.push_back(atomic);
    EXPECT_EQ(RpMorphAtomicAddTime(atomic, 1.0f), nullptr);
    const WorldTest::PendingError error = WorldTest::TakeError();
    EXPECT_EQ(error.pluginID, RpPluginIdMorph);
    EXPECT_EQ(error.code, RpMorphErrorNoGeometry);
}

TEST_F(Morph, ACopyWhoseSourceMovedToAnotherGeometryHasNoCurrentRecord) {
    RpGeometry* first = Looped({1.0f, 2.0f});
    RpAtomic* source = On(first);
    // Gives the source a current record inside the array owned by `first`, which the first copy is
    // then expected to share.
    RpMorphAtomicAddTime(source, 0.5f);
    RpAtomic* sameCopy = AtomicClone(source);
    atomics.push_back(sameCopy);
    EXPECT_EQ(RpMorphAtomicGetData(sameCopy)->current, RpMorphAtomicGetData(source)->current);
    // The source now has another geometry, while the record it was stepping through belongs to
    // `first`. A copy made from here on must not take over a record from a geometry it does not
    // use.
    AtomicSetGeometry(source, Looped({3.0f}), 0);
    RpAtomic* movedCopy = AtomicClone(source);
    atomics.push_back(movedCopy);
    EXPECT_EQ(RpMorphAtomicGetData(movedCopy)->current, nullptr);
}

TEST_F(Morph, RecordsTravelInTheGeometryAndAGeometryWithoutThemWritesNone) {
    RpGeometry* plain = RpGeometryCreate(0, 0, 0);
    geometries.push_back(plain);
    EXPECT_EQ(RwPluginRegistryGetSize(RpGeometryRegistry(), plain), 0);

    RpGeometry* looped = Looped({1.0f, 2.0f});
    RpMorphGeometryGetData(looped)->interpolations[1].flags = 7;
    // 12 bytes of sub-chunk header, 4 for the record count, and two records of five 4-byte words,
    // 2 * 20 = 40.
    EXPECT_EQ(RwPluginRegistryGetSize(RpGeometryRegistry(), looped), 12 + 4 + 40);
    const std::string bytes =
        WorldTest::Written([looped](RwStream* stream) { return RpGeometryStreamWrite(looped, stream) != nullptr; });
    // Skips the geometry's own 12-byte chunk header, since the read function expects a stream
    // placed just after it.
    RpGeometry* read = WorldTest::ReadFrom<RpGeometry>(bytes.substr(12), [](RwStream* stream) {
        return RpGeometryStreamRead(stream);
    });
    ASSERT_NE(read, nullptr);
    geometries.push_back(read);
    const RpMorphGeometryData* data = RpMorphGeometryGetData(read);
    ASSERT_EQ(data->numInterpolations, 2);
    EXPECT_EQ(data->interpolations[1].flags, 7u);
    EXPECT_EQ(data->interpolations[1].time, 2.0f);
    // The reciprocal is not among the five words of a record, so reading has to derive it again
    // from the duration: 1 / 2.0 = 0.5.
    EXPECT_EQ(data->interpolations[1].recipTime, 0.5f);
    // The link travels as an index and must come back as a pointer into the array of the geometry
    // just read, not of the one written.
    EXPECT_EQ(data->interpolations[1].next, &data->interpolations[0]);
    EXPECT_EQ(data->interpolations[0].endMorphTarget, 1);
}

// One malformed case: `body` is the content of the morph sub-chunk without its header, and `name`
// becomes the test's suffix.
struct BadRecords {
    const char* name;
    std::string body;
};

// Uses WithParamInterface because Morph already derives from testing::Test, and TestWithParam
// would bring in a second copy of that base.
class MorphRejects : public Morph, public testing::WithParamInterface<BadRecords> {};

// One record as it lies in the stream: five words, 20 bytes, with the index of the next record
// last.
std::string Record(int32_t next) {
    return Word(0) + Word(0) + Word(1) + Word(0x3f800000) + Word(uint32_t(next));
}

TEST_P(MorphRejects, TheGeometryRead) {
    RpGeometry* geometry = RpGeometryCreate(0, 0, 0);
    // Starts from a validly written geometry, so that the morph sub-chunk is the only bad part.
    // The 24 bytes taken off below are the 12-byte geometry header in front and the 12-byte empty
    // extension at the end.
    const std::string bytes = WorldTest::Written(
        [geometry](RwStream* stream) { return RpGeometryStreamWrite(geometry, stream) != nullptr; });
    RpGeometryDestroy(geometry);
    // The empty extension chunk at the end gives way to one with the morph sub-chunk.
    const std::string body = bytes.substr(12, bytes.size() - 24) +
                             Chunk(RwChunkExtension, Chunk(RpPluginIdMorph, GetParam().body));
    EXPECT_EQ(WorldTest::ReadFrom<RpGeometry>(body, [](RwStream* stream) { return RpGeometryStreamRead(stream); }),
              nullptr);
    // Takes whatever error the failed read left pending, so that it does not reach a later test.
    WorldTest::TakeError();
}

// With a count of 2 the valid indices are 0 and 1, so a next of 2 is just out of range. The count
// of 0x7FFFFFFF has a single record behind it, and its size in bytes would overflow 32 bits. The
// short record holds 12 of its 20 bytes.
INSTANTIATE_TEST_SUITE_P(Cases, MorphRejects,
                         testing::Values(BadRecords{"NextAtTheCount", Word(2) + Record(1) + Record(2)},
                                         BadRecords{"NegativeNext", Word(1) + Record(-1)},
                                         BadRecords{"CountBeyondTheSubChunk", Word(0x7FFFFFFF) + Record(0)},
                                         BadRecords{"ShortRecord", Word(1) + Record(0).substr(0, 12)}),
                         [](const testing::TestParamInfo<BadRecords>& info) { return std::string(info.param.name); });

}  // namespace
