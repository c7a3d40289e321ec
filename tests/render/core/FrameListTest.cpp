#include "render/core/RwChunk.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwFrame.h"
#include "render/core/RwFrameList.h"

#include "CountingMemory.h"
#include "FakeDriver.h"
#include "StandInServices.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using RenderTest::FrameRecord;
using RenderTest::IdentityRecord;
using RenderTest::MemoryReader;

// Frames are allocated one by one (no pooling) and counted, so anything a
// failed read leaves behind shows in the counts.
class FrameList : public testing::Test, public RenderTest::EngineFixture {
protected:
    // A failed assertion here keeps the test body from running, so the tests can rely on a started
    // engine.
    void SetUp() override {
        ASSERT_TRUE(StartEngine(0, RwEngineNoFreeLists, RenderTest::CountingMemory()));
        RenderTest::InstallPluginStreamStandIn();
    }
    void TearDown() override { RenderTest::RemoveStandInServices(); }

    // Reads `bytes` as a frame-list chunk whose header is found first.
    RwFrameList* Read(std::vector<uint8_t>& bytes, RwFrameList* list) {
        // The reader lives only for this call, so nothing it holds is left when a caller compares
        // allocation counts afterwards.
        MemoryReader reader(bytes);
        if (!RwStreamFindChunk(reader.Stream(), RwChunkFrameList, nullptr, nullptr))
            return nullptr;
        return RwFrameListStreamRead(reader.Stream(), list);
    }
};

// Blocks allocated and not yet freed. The engine holds some of its own, so only the difference
// between two calls tells anything.
int64_t Live() {
    return RenderTest::Counts().allocations - RenderTest::Counts().frees;
}

// Reading resets the pending error, so call this once for each failure.
uint32_t PendingError() {
    RwError error;
    return RwErrorGet(&error)->errorCode;
}

TEST_F(FrameList, ParentsMinusOneZeroZeroOneMakeOneHierarchyWithADirtyRoot) {
    std::vector<uint8_t> bytes = RenderTest::FrameListChunk(
        {IdentityRecord(-1), IdentityRecord(0, 1), IdentityRecord(0, 2), IdentityRecord(1, 3)});
    RwFrameList list;
    ASSERT_EQ(Read(bytes, &list), &list);
    ASSERT_EQ(list.numFrames, 4);
    RwFrame** f = list.frames;
    EXPECT_EQ(f[0]->object.parent, nullptr);
    EXPECT_EQ(f[1]->object.parent, f[0]);
    EXPECT_EQ(f[2]->object.parent, f[0]);
    EXPECT_EQ(f[3]->object.parent, f[1]);
    // Each child is added at the front of its parent's list, so record 2 comes before record 1.
    EXPECT_EQ(f[0]->child, f[2]);
    EXPECT_EQ(f[2]->next, f[1]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f[i]->root, f[0]);
    EXPECT_EQ(RwFrameGetDirtyFlags(f[0]), uint32_t(RwFrameRootDirty));
    RwLLLink* head = &g_rwEngineInstance->dirtyFrameList.link;
    // The dirty list is circular and its head is no frame. It holds one entry when the root's link
    // follows the head and the head follows that link.
    ASSERT_NE(head->next, head);
    EXPECT_EQ(head->next, &f[0]->inDirtyListLink);
    EXPECT_EQ(head->next->next, head);
    // Record 3 is moved by 3 and its parent, record 1, by 1; the root adds nothing, so x is 3 + 1
    // = 4.
    EXPECT_FLOAT_EQ(RwFrameGetWorldMatrix(f[3])->pos.x, 4.0f);
    // f points into the list's array, so the frames are destroyed before the list is
    // deinitialized.
    RwFrameDestroyHierarchy(f[0]);
    RwFrameListDeinitialize(&list);
}

struct MatrixFlagCase {
    const char* name;
    FrameRecord record;
    uint32_t flags;
};

// The flags are 3 for a right-handed set of unit axes at right angles, with a small tolerance:
// 1.001 still passes. The mirror has such axes too but is left-handed, so it gets 0, as do the
// scaled matrix and the one with a NaN.
const MatrixFlagCase MatrixFlagCases[] = {
    // A rotation of 90 degrees about z, moved.
    {"Rotation", {{0, 1, 0, -1, 0, 0, 0, 0, 1, 5, 6, 7}, -1}, 3},
    {"Identity", {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, -1}, 3},
    {"Mirror", {{-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, -1}, 0},
    {"Scaled", {{2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0}, -1}, 0},
    {"NearlyARotation", {{1.001f, 0, 0, 0, 1, 0.001f, 0, 0, 1, 0, 0, 0}, -1}, 3},
    {"NaN", {{__builtin_nanf(""), 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, -1}, 0},
};

class FrameListMatrixFlags : public testing::TestWithParam<MatrixFlagCase>, public RenderTest::EngineFixture {
protected:
    void SetUp() override { RenderTest::InstallPluginStreamStandIn(); }
    void TearDown() override { RenderTest::RemoveStandInServices(); }
};

TEST_P(FrameListMatrixFlags, AreBothAxisBitsOrNone) {
    ASSERT_TRUE(StartEngine());
    std::vector<uint8_t> bytes = RenderTest::FrameListChunk({GetParam().record});
    MemoryReader reader(bytes);
    ASSERT_TRUE(RwStreamFindChunk(reader.Stream(), RwChunkFrameList, nullptr, nullptr));
    RwFrameList list;
    ASSERT_TRUE(RwFrameListStreamRead(reader.Stream(), &list));
    const RwMatrix& m = list.frames[0]->modelling;
    EXPECT_EQ(m.flags, GetParam().flags);
    // Comparing bytes also works for the NaN case, where a float comparison would fail even on an
    // exact copy. Twelve bytes are the three floats of one row, and the position starts at float
    // 9, after three rows.
    EXPECT_EQ(std::memcmp(&m.right, GetParam().record.rows, 12), 0);
    EXPECT_EQ(std::memcmp(&m.pos, GetParam().record.rows + 9, 12), 0);
    RwFrameDestroyHierarchy(list.frames[0]);
    RwFrameListDeinitialize(&list);
}

INSTANTIATE_TEST_SUITE_P(All, FrameListMatrixFlags, testing::ValuesIn(MatrixFlagCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Overwrites four bytes in place. The caller must keep at + 4 within the vector, as nothing is
// checked here.
void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t word) {
    std::memcpy(bytes.data() + at, &word, 4);
}

// Byte offsets in a chunk from FrameListChunk.
constexpr size_t StructVersionAt = 12 + 8;
// A chunk header is 12 bytes with the length at byte 4 and the version at byte 8. The struct
// chunk's header follows the list's own, so it starts at byte 12.
constexpr size_t StructLengthAt = 12 + 4;
constexpr size_t CountAt = 24;
// The records start after the 4-byte count and take 56 bytes each, with the parent index after 48
// bytes of floats. For record 1 that gives 24 + 4 + 56 + 48 = 132.
size_t ParentAt(int record) {
    return CountAt + 4 + 56 * size_t(record) + 48;
}

struct BadListCase {
    const char* name;
    void (*damage)(std::vector<uint8_t>&);
    uint32_t error;
};

// The undamaged chunk has four records, and a parent index must be lower than the record's own, so
// record 2 may name neither itself nor a later one. A count of 5 needs 4 + 5 * 56 = 284 bytes
// where the struct has 228. Changing the type at byte 12 hides the struct chunk, so the search for
// it runs to the end of the stream.
const BadListCase BadListCases[] = {
    {"ParentAfterTheRecord", [](std::vector<uint8_t>& b) { PutWord(b, ParentAt(1), 2); }, RwErrBadValue},
    {"ParentIsTheRecord", [](std::vector<uint8_t>& b) { PutWord(b, ParentAt(2), 2); }, RwErrBadValue},
    {"ParentBeyondTheCount", [](std::vector<uint8_t>& b) { PutWord(b, ParentAt(3), 900); }, RwErrBadValue},
    {"NegativeCount", [](std::vector<uint8_t>& b) { PutWord(b, CountAt, 0xFFFFFFFF); }, RwErrBadValue},
    {"CountBeyondTheChunk", [](std::vector<uint8_t>& b) { PutWord(b, CountAt, 5); }, RwErrBadValue},
    {"HugeCount", [](std::vector<uint8_t>& b) { PutWord(b, CountAt, 0x7FFFFFFF); }, RwErrBadValue},
    {"OldStructVersion", [](std::vector<uint8_t>& b) { PutWord(b, StructVersionAt, 0x340); }, RwErrBadVersion},
    {"TruncatedRecords",
     [](std::vector<uint8_t>& b) {
         // The huge length lets the count pass the size check, so the read gets as far as the
         // data. That ends 20 bytes into the third record, after two whole ones.
         PutWord(b, StructLengthAt, 0x7FFFFFFF);
         b.resize(CountAt + 4 + 56 * 2 + 20);
     },
     RwErrEndOfStream},
    {"MissingExtensions", [](std::vector<uint8_t>& b) { b.resize(b.size() - 12); }, RwErrEndOfStream},
    {"NoStructChunk", [](std::vector<uint8_t>& b) { PutWord(b, 12, 77); }, RwErrEndOfStream},
};

class FrameListDamaged : public testing::TestWithParam<BadListCase>, public RenderTest::EngineFixture {
protected:
    void SetUp() override { RenderTest::InstallPluginStreamStandIn(); }
    void TearDown() override { RenderTest::RemoveStandInServices(); }
};

TEST_P(FrameListDamaged, FailsAndFreesWhatItMade) {
    // Without free lists a frame that is not freed stays visible in the counts instead of sitting
    // in a pool.
    ASSERT_TRUE(StartEngine(0, RwEngineNoFreeLists, RenderTest::CountingMemory()));
    std::vector<uint8_t> bytes = RenderTest::FrameListChunk(
        {IdentityRecord(-1), IdentityRecord(0), IdentityRecord(0), IdentityRecord(1)});
    GetParam().damage(bytes);
    MemoryReader reader(bytes);
    ASSERT_TRUE(RwStreamFindChunk(reader.Stream(), RwChunkFrameList, nullptr, nullptr));
    // Taken after the reader is set up and the header is found, so only the list read itself is
    // measured.
    const int64_t live = Live();
    RwFrameList list;
    EXPECT_EQ(RwFrameListStreamRead(reader.Stream(), &list), nullptr);
    EXPECT_EQ(PendingError(), GetParam().error);
    EXPECT_EQ(Live(), live);
    // A failed read must leave the caller's list empty, with no pointer to freed frames.
    EXPECT_EQ(list.numFrames, 0);
    EXPECT_EQ(list.frames, nullptr);
    // A head that links to itself is an empty list; a freed frame left on it would be followed by
    // the next sync.
    RwLLLink* head = &g_rwEngineInstance->dirtyFrameList.link;
    EXPECT_EQ(head->next, head);
}

INSTANTIATE_TEST_SUITE_P(All, FrameListDamaged, testing::ValuesIn(BadListCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameList, AnEmptyListReadsAsNoFrames) {
    std::vector<uint8_t> bytes = RenderTest::FrameListChunk({});
    RwFrameList list;
    ASSERT_EQ(Read(bytes, &list), &list);
    EXPECT_EQ(list.numFrames, 0);
    RwFrameListDeinitialize(&list);
}

TEST_F(FrameList, WithoutThePluginStreamServiceTheReadFails) {
    // SetUp has installed the service, so it is taken away here, and TearDown then removes it a
    // second time.
    RenderTest::RemoveStandInServices();
    std::vector<uint8_t> bytes = RenderTest::FrameListChunk({IdentityRecord(-1)});
    const int64_t live = Live();
    RwFrameList list;
    EXPECT_EQ(Read(bytes, &list), nullptr);
    EXPECT_EQ(Live(), live);
}

// A frame plugin that reads its sub-chunk.
RwStream* ReadTag(RwStream* stream, int32_t length, void* object, int32_t offset, int32_t) {
    int32_t* tag = reinterpret_cast<int32_t*>(static_cast<char*>(object) + offset);
    // A sub-chunk of another length is refused with null before anything is written, since the
    // plugin's block has room for just 4 bytes.
    return length == 4 ? RwStreamReadInt32(stream, tag, 4) : nullptr;
}

class FrameListPlugin : public testing::Test, public RenderTest::EngineFixture {
protected:
    void TearDown() override { RenderTest::RemoveStandInServices(); }
};

TEST_F(FrameListPlugin, ExtensionSubChunksReachTheFramesPlugin) {
    RenderTest::InstallPluginStreamStandIn();
    static int window = 0;
    const RwEngineOpenParams params = {&window};
    // The plugin is registered between init and open, because its block changes the size of a
    // frame and registration is refused once the engine is open.
    ASSERT_TRUE(RwEngineInit(nullptr, 0, 0));
    const int32_t offset = RwFrameRegisterPlugin(4, 0x7201, nullptr, nullptr, nullptr);
    ASSERT_GE(offset, 0);
    EXPECT_EQ(RwFrameRegisterPluginStream(0x7201, ReadTag, nullptr, nullptr), offset);
    // No frame plugin has the ID 0x7202, so there is no block to attach the reader to and the
    // answer is -1.
    EXPECT_EQ(RwFrameRegisterPluginStream(0x7202, ReadTag, nullptr, nullptr), -1);
    ASSERT_TRUE(RwEngineOpen(&params) && RwEngineStart());
    // One frame whose extension holds an unknown sub-chunk and then the plugin's.
    RenderTest::MemoryWriter writer;
    RwStream* out = writer.Stream();
    // The length leaves out the chunk's own header: 72 for the struct chunk, 12 for the extension
    // header, 14 for the unknown sub-chunk and 16 for the plugin's, 114 in all.
    RwStreamWriteChunkHeader(out, RwChunkFrameList, 12 + 60 + 12 + 12 + 2 + 12 + 4, RwLibraryVersion, 45);
    RwStreamWriteChunkHeader(out, RwChunkStruct, 60, RwLibraryVersion, 45);
    const FrameRecord record = IdentityRecord(-1);
    const int32_t head[1] = {1};
    const int32_t tail[2] = {-1, 0};
    RwStreamWriteInt32(out, head, 4);
    RwStreamWriteReal(out, record.rows, 48);
    RwStreamWriteInt32(out, tail, 8);
    RwStreamWriteChunkHeader(out, RwChunkExtension, 12 + 2 + 12 + 4, RwLibraryVersion, 45);
    // The reader has to skip this sub-chunk by its length. Two bytes of data also put the next
    // header off a 4-byte boundary.
    RwStreamWriteChunkHeader(out, 0x7999, 2, RwLibraryVersion, 45);
    RwStreamWrite(out, "zz", 2);
    RwStreamWriteChunkHeader(out, 0x7201, 4, RwLibraryVersion, 45);
    const int32_t tag = 1234;
    RwStreamWriteInt32(out, &tag, 4);
    std::vector<uint8_t> bytes = writer.Finish();
    MemoryReader reader(bytes);
    ASSERT_TRUE(RwStreamFindChunk(reader.Stream(), RwChunkFrameList, nullptr, nullptr));
    RwFrameList list;
    ASSERT_TRUE(RwFrameListStreamRead(reader.Stream(), &list));
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(list.frames[0]) + offset), 1234);
    RwFrameDestroyHierarchy(list.frames[0]);
    RwFrameListDeinitialize(&list);
}

}  // namespace
