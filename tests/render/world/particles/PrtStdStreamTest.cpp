// The particle plug-in's framework: property tables and their sharing, the
// version fix-up, classes, the emitter and atomic extension streams, and
// the bounds a stream is held to.
#include "ParticleEngine.h"

#include "../LargestRequest.h"

#include "render/core/RwChunk.h"
#include "render/core/RwStream.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/particles/RpPrtStd.h"
#include "render/world/particles/RpPrtStdProperties.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ParticleTest;
using Entries = std::vector<std::pair<int32_t, int32_t>>;

// The emitter record with its tables and classes embedded, no property records.
std::string Emitter(int32_t emitterClass, const Entries& emitterTable, int32_t particleClass,
                    const Entries& particleTable, int32_t capacity = 16, int32_t tableIds = 100) {
    // The record opens with five integers (20 bytes): emitter class, flags, particle class,
    // capacity, and a 1 that says tables and classes follow embedded; a 0 there leaves the classes
    // to be found by id. Tables come before the classes that name them. With tableIds 100 the
    // particle table is 101 and the emitter table 100, so emitters meant to have distinct table
    // ids need values at least two apart.
    return Bytes()
        .Int(emitterClass)
        .Int(0x7F)
        .Int(particleClass)
        .Int(capacity)
        .Int(1)
        .Append(TableChunk(tableIds + 1, particleTable))
        .Append(TableChunk(tableIds, emitterTable))
        .Append(ClassChunk(particleClass, tableIds + 1))
        .Append(ClassChunk(emitterClass, tableIds))
        .str();
}

// One integer carries both values: the count in the low 24 bits and the version in the top byte,
// so two emitters at version 3 give 0x03000002. A count above 0xFFFFFF would run into the version.
std::string Extension(int32_t count, int32_t version, const std::string& emitters) {
    return Bytes().Int(count | (version << 24)).Append(emitters).str();
}

// Entries are pairs of property id and size in bytes. These two tables are the valid baseline; the
// failing rows further down change one entry or one number at a time.
const Entries HeaderOnly = {{0, 40}, {0x77, 8}};
const Entries ParticleHeader = {{0, 16}, {1, 12}};

// Starts an engine for each test and keeps the atomics made through it, so a test can stop at a
// failed assertion without cleaning up after itself.
class PrtStdStream : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(engine.Start()); }
    // Runs before the fixture's members are destroyed, so the atomics and their emitters go while
    // the engine still exists.
    void TearDown() override {
        for (RpAtomic* atomic : atomics)
            DestroyAtomicWithFrame(atomic);
    }
    RpAtomic* Atomic() {
        atomics.push_back(AtomicOnFrame());
        return atomics.back();
    }
    // Reads the extension bytes onto a new atomic; null when the read failed.
    RpAtomic* Read(const std::string& bytes) {
        // The atomic is recorded before the read is tried, so one whose extension was refused is
        // still destroyed in TearDown.
        RpAtomic* atomic = Atomic();
        ReadStream stream(bytes);
        return ReadExtension(atomic, stream.get(), int32_t(bytes.size())) ? atomic : nullptr;
    }
    // Visits the emitters and keeps the one met first; the result is null when the atomic has
    // none. The callback returns the emitter to let the walk go on, so the null test is what stops
    // later ones from overwriting the first.
    static RpPrtStdEmitter* First(RpAtomic* atomic) {
        RpPrtStdEmitter* found = nullptr;
        RpPrtStdAtomicForAllEmitters(
            atomic,
            [](RpAtomic*, RpPrtStdEmitter* emitter, void* data) {
                if (!*static_cast<RpPrtStdEmitter**>(data))
                    *static_cast<RpPrtStdEmitter**>(data) = emitter;
                return emitter;
            },
            &found);
        return found;
    }

    ParticleEngine engine;
    std::vector<RpAtomic*> atomics;
};

TEST_F(PrtStdStream, OffsetsAreTheRunningSumsOfThePaddedSizes) {
    // Sizes are padded to multiples of four: 170 becomes 172 and 3 becomes 4. The offsets are
    // therefore 0, 40, 40 + 172 = 212 and 212 + 64 = 276.
    const int32_t ids[] = {0, 1, 2, 0x1000003};
    const int32_t sizes[] = {40, 170, 64, 3};
    RpPrtStdPropertyTable* table = RpPrtStdPropTabCreate(4, ids, sizes);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(RpPrtStdPropTabGetPropOffset(table, 1), 40);
    EXPECT_EQ(RpPrtStdPropTabGetPropOffset(table, 2), 212);
    EXPECT_EQ(RpPrtStdPropTabGetPropOffset(table, 0x1000003), 276);
    // The offset array has one entry more than there are properties; the last is the size of the
    // whole block, 276 + 4 = 280.
    EXPECT_EQ(table->propOffset[4], 280);
    EXPECT_EQ(table->propSizeUA[1], 170);
    EXPECT_EQ(RpPrtStdPropTabGetPropIndex(table, 2), 2);
    // The index is the position in the table, not the id; an id the table lacks gives -1 for both
    // index and offset.
    EXPECT_EQ(RpPrtStdPropTabGetPropIndex(table, 5), -1);
    EXPECT_EQ(RpPrtStdPropTabGetPropOffset(table, 5), -1);
    // A table is written as 8 bytes for its id and count, then 8 for each id and size pair, which
    // is 40 bytes for four properties.
    EXPECT_EQ(RpPrtStdPropTabStreamGetSize(table), 8 + 8 * 4);
    RpPrtStdPropTabDestroy(table);
}

// The two streams differ only in their table ids, 10 and 11 against 70 and 71. The second read
// finds equal content and reuses it, so the first emitter's tables now report the ids 70 and 71 as
// well.
TEST_F(PrtStdStream, TwoModelsWithEqualTablesShareOneWhichTakesTheSecondId) {
    RpAtomic* first = Read(Extension(1, 3, Emitter(1, HeaderOnly, 2, ParticleHeader, 16, 10)));
    RpAtomic* second = Read(Extension(1, 3, Emitter(1, HeaderOnly, 2, ParticleHeader, 16, 70)));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    RpPrtStdEmitter* a = First(first);
    RpPrtStdEmitter* b = First(second);
    EXPECT_EQ(a->emtClass, b->emtClass);
    EXPECT_EQ(a->emtClass->propTab->id, 70);
    EXPECT_EQ(a->prtClass->propTab->id, 71);
    // The flags from the stream are kept, and the reader adds its own bit to mark where the
    // emitter came from.
    EXPECT_EQ(a->flag, 0x7Fu | rpPRTSTDEMITTERFLAGSTREAMREAD);
    EXPECT_EQ(first->renderCallBack, RpPrtStdAtomicRender);
}

TEST_F(PrtStdStream, AVersionTwoStreamWidensTheStandardPropertyAndShiftsTheRest) {
    // Property 1 takes 168 bytes here and is widened to 172 on reading. What follows must move
    // with it: 0x99 starts at 40 + 172 = 212 and the block ends at 220.
    const Entries old = {{0, 40}, {1, 168}, {0x99, 8}};
    // The standard record without its rotation speed; no texture.
    Bytes standard;
    for (int32_t i = 0; i < 38; ++i)
        standard.Int(0);
    const std::string bytes = Extension(1, 2, Emitter(3, old, 4, ParticleHeader) + standard.str());
    RpAtomic* atomic = Read(bytes);
    ASSERT_NE(atomic, nullptr);
    const RpPrtStdPropertyTable* table = First(atomic)->emtClass->propTab;
    EXPECT_EQ(table->propSize[1], 172);
    EXPECT_EQ(table->propSizeUA[1], 172);
    EXPECT_EQ(RpPrtStdPropTabGetPropOffset(table, 0x99), 212);
    EXPECT_EQ(table->propOffset[3], 220);
}

// A count of zero is a successful read, not a failure: the atomic simply gets no emitters, its own
// render callback stays, and an update returns null.
TEST_F(PrtStdStream, NoEmittersKeepTheRenderCallback) {
    RpAtomic* atomic = Read(Extension(0, 3, ""));
    ASSERT_NE(atomic, nullptr);
    EXPECT_NE(atomic->renderCallBack, RpPrtStdAtomicRender);
    EXPECT_FALSE(RpPrtStdAtomicHasEmitters(atomic));
    EXPECT_EQ(RpPrtStdAtomicUpdate(atomic, nullptr), nullptr);
}

TEST_F(PrtStdStream, EmittersWrittenReadBackInOrderWithTheSizeTheyAnnounce) {
    RpAtomic* source = Read(Extension(2, 3, Emitter(5, HeaderOnly, 6, ParticleHeader, 8) +
                                               Emitter(7, HeaderOnly, 8, ParticleHeader, 32, 200)));
    ASSERT_NE(source, nullptr);
    const std::string written = WriteExtension(source);
    ASSERT_EQ(written.substr(0, 4), Bytes().Int(2 | (3 << 24)).str());
    RpAtomic* copy = Read(written);
    ASSERT_NE(copy, nullptr);
    std::vector<int32_t> classes;
    RpPrtStdAtomicForAllEmitters(
        copy,
        [](RpAtomic*, RpPrtStdEmitter* emitter, void* data) {
            static_cast<std::vector<int32_t>*>(data)->push_back(emitter->emtClass->id);
            static_cast<std::vector<int32_t>*>(data)->push_back(emitter->maxPrt);
            return emitter;
        },
        &classes);
    // Class id and capacity alternate, so 5 and 8 belong to the first emitter and 7 and 32 to the
    // second; a swapped order would show.
    EXPECT_EQ(classes, (std::vector<int32_t>{5, 8, 7, 32}));
    // Writing the copy again must give the same bytes, which also covers fields that the list of
    // classes and capacities does not look at.
    EXPECT_EQ(WriteExtension(copy), written);
}

TEST_F(PrtStdStream, ACloneOfTheAtomicClonesItsEmittersInOrder) {
    RpAtomic* source = Read(Extension(2, 3, Emitter(5, HeaderOnly, 6, ParticleHeader, 8) +
                                               Emitter(7, HeaderOnly, 8, ParticleHeader, 32, 200)));
    ASSERT_NE(source, nullptr);
    RpAtomic* copy = AtomicClone(source);
    ASSERT_NE(copy, nullptr);
    // The clone was not made through Atomic(), so it has to be added by hand for TearDown to
    // destroy it; this comes after the null check.
    atomics.push_back(copy);
    EXPECT_EQ(WriteExtension(copy), WriteExtension(source));
    EXPECT_NE(First(copy), First(source));
    // A copied emitter must point back at its new atomic, not at the one it was cloned from.
    EXPECT_EQ(First(copy)->atomic, copy);
}

struct BadStream {
    const char* name;
    std::string bytes;
};

class PrtStdBadStream : public PrtStdStream, public testing::WithParamInterface<BadStream> {};

TEST_P(PrtStdBadStream, FailsTheAtomicsExtensionAndLeaksNothing) {
    EXPECT_EQ(Read(GetParam().bytes), nullptr);
}

// A table chunk whose length covers just its id and count, so a positive count promises entries
// that the chunk has no room for. For 0x10000000 the entries would take 0x80000000 bytes, which no
// longer fits a signed 32-bit size.
std::string WithCount(int32_t count) {
    return Bytes().Chunk(RpPrtStdChunkType, 8).Int(100).Int(count).str();
}

// Most rows break one rule of an otherwise valid stream. The block row has 40 + 65536 bytes, the
// batch row is one above 65536, and the truncated row keeps the 20 bytes of integers and 50 of
// what follows. In the second-emitter row the first emitter is valid, so the failure comes when
// one has already been read.
INSTANTIATE_TEST_SUITE_P(
    Rows, PrtStdBadStream,
    testing::Values(
        BadStream{"ClassesNotFoundWithoutEmbedding", Extension(1, 3, Bytes().Int(555).Int(2).Int(556).Int(4).Int(0).str())},
        BadStream{"ATableCountBeyondItsChunk",
                  Extension(1, 3, Bytes().Int(1).Int(2).Int(2).Int(4).Int(1).Append(WithCount(0x10000000)).str())},
        BadStream{"ANegativeTableCount",
                  Extension(1, 3, Bytes().Int(1).Int(2).Int(2).Int(4).Int(1).Append(WithCount(-1)).str())},
        BadStream{"AStandardPropertyTooSmall", Extension(1, 3, Emitter(9, {{0, 40}, {1, 100}}, 2, ParticleHeader))},
        BadStream{"ATankPropertyTooSmall", Extension(1, 3, Emitter(9, {{0, 40}, {6, 20}}, 2, ParticleHeader))},
        BadStream{"AParticlePositionTooSmall", Extension(1, 3, Emitter(9, HeaderOnly, 2, {{0, 16}, {1, 4}}))},
        BadStream{"ABlockOver64K", Extension(1, 3, Emitter(9, {{0, 40}, {0x55, 65536}}, 2, ParticleHeader))},
        BadStream{"ANegativeSize", Extension(1, 3, Emitter(9, {{0, 40}, {0x55, -8}}, 2, ParticleHeader))},
        BadStream{"ABatchOver65536", Extension(1, 3, Emitter(9, HeaderOnly, 2, ParticleHeader, 65537))},
        BadStream{"ANegativeBatch", Extension(1, 3, Emitter(9, HeaderOnly, 2, ParticleHeader, -1))},
        BadStream{"AClassWhoseTableIsNotFound",
                  Extension(1, 3,
                            Bytes().Int(1).Int(2).Int(2).Int(4).Int(1).Append(TableChunk(100, ParticleHeader))
                                .Append(TableChunk(101, HeaderOnly)).Append(ClassChunk(2, 999))
                                .Append(ClassChunk(1, 101)).str())},
        BadStream{"AMissingClassChunk",
                  Extension(1, 3,
                            Bytes().Int(1).Int(2).Int(2).Int(4).Int(1).Append(TableChunk(100, ParticleHeader))
                                .Append(TableChunk(101, HeaderOnly)).Append(ClassChunk(2, 100)).str())},
        BadStream{"MoreEmittersThanTheBytesHold", Extension(0xFFFFFF, 3, "")},
        BadStream{"ASecondEmitterThatFails",
                  Extension(2, 3, Emitter(5, HeaderOnly, 6, ParticleHeader) +
                                      Bytes().Int(555).Int(2).Int(556).Int(4).Int(0).str())},
        BadStream{"ATruncatedEmitter", Extension(1, 3, Emitter(5, HeaderOnly, 6, ParticleHeader).substr(0, 70))}),
    [](const testing::TestParamInfo<BadStream>& info) { return std::string(info.param.name); });

TEST_F(PrtStdStream, ATableChunkClaimingGigabytesIsRefusedBeforeAnythingIsSizedByIt) {
    // 470,000,000 entries of 8 bytes: the chunk's claim holds them, the 1 KB model does not.
    const int32_t count = 470000000;
    // The claimed length, 8 + 8 * 470,000,000 = 3,760,000,008, still fits an unsigned 32-bit
    // integer, so count and chunk length agree with each other. Only a comparison with the bytes
    // really left can refuse the table.
    const std::string table = Bytes().Chunk(RpPrtStdChunkType, 8 + 8 * uint32_t(count)).Int(100).Int(count).str();
    std::string bytes = Extension(1, 3, Bytes().Int(1).Int(2).Int(2).Int(4).Int(1).Append(table).str());
    bytes.resize(1024, '\0');
    // Declared after the test's own strings are built and just before the read, so that the figure
    // concerns what the read asks for.
    WorldTest::LargestRequest largest;
    EXPECT_EQ(Read(bytes), nullptr);
    EXPECT_LT(largest.Largest(), size_t(64 * 1024));
}

}  // namespace
