/*
 * Feeds random and damaged bytes to the frame list and string readers, which may reject them but
 * must leave nothing broken behind. Input derives each buffer from a valid one, a MemoryReader
 * presents it as a stream, and whatever was read is released in the same round. Seeds are fixed so
 * that a failure can be repeated, and each test requires at least one successful read, so
 * rejecting everything does not pass.
 */
#include "render/core/RwChunk.h"
#include "render/core/RwFrame.h"
#include "render/core/RwFrameList.h"
#include "render/core/RwMemory.h"
#include "render/core/RwStringStream.h"

#include "FakeDriver.h"
#include "StandInServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

using RenderTest::MemoryReader;

class RandomBytes : public testing::Test, public RenderTest::EngineFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartEngine());
        RenderTest::InstallPluginStreamStandIn();
    }
    void TearDown() override { RenderTest::RemoveStandInServices(); }
};

// Random bytes, or a valid input with a few bytes changed, cut or grown.
std::vector<uint8_t> Input(std::mt19937& random, const std::vector<uint8_t>& valid) {
    // About one buffer in three is pure noise of 0 to 299 bytes; the rest stay close to the valid
    // input to get past the header checks.
    std::vector<uint8_t> bytes;
    if (random() % 3 == 0) {
        bytes.resize(random() % 300);
        for (uint8_t& byte : bytes)
            byte = uint8_t(random());
        return bytes;
    }
    bytes = valid;
    const int changes = 1 + int(random() % 6);
    // The empty check keeps the modulo below from dividing by zero.
    for (int i = 0; i < changes && !bytes.empty(); ++i)
        bytes[random() % bytes.size()] = uint8_t(random());
    if (random() % 4 == 0)
        bytes.resize(random() % (bytes.size() + 1));
    if (random() % 8 == 0)
        bytes.resize(bytes.size() + random() % 64, uint8_t(random()));
    return bytes;
}

void DestroyRoots(const RwFrameList& list) {
    // Walks backwards because destroying a root also frees its descendants. With parents stored
    // before children, those entries have already been visited; a forward walk would read freed
    // frames.
    for (int32_t i = list.numFrames - 1; i >= 0; --i) {
        if (!list.frames[i]->object.parent)
            RwFrameDestroyHierarchy(list.frames[i]);
    }
}

TEST_F(RandomBytes, NeverBreakTheFrameListReader) {
    std::mt19937 random(1234);
    const std::vector<uint8_t> valid = RenderTest::FrameListChunk(
        {RenderTest::IdentityRecord(-1), RenderTest::IdentityRecord(0, 1), RenderTest::IdentityRecord(0, 2),
         RenderTest::IdentityRecord(1, 3)});
    int read = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = Input(random, valid);
        MemoryReader reader(bytes);
        // Damage to the header can hide the chunk, and such rounds are skipped.
        if (!RwStreamFindChunk(reader.Stream(), RwChunkFrameList, nullptr, nullptr))
            continue;
        RwFrameList list;
        if (RwFrameListStreamRead(reader.Stream(), &list)) {
            ++read;
            RwFrameSyncDirty();
            // The frames must go first, since the list still holds the array used to find them.
            DestroyRoots(list);
            RwFrameListDeinitialize(&list);
        }
        // A head that points to itself is an empty ring. This is checked after failed reads too,
        // so a rejected list may not leave dirty frames linked.
        RwLLLink* head = &g_rwEngineInstance->dirtyFrameList.link;
        EXPECT_EQ(head->next, head);
    }
    EXPECT_GT(read, 0);
}

TEST_F(RandomBytes, NeverBreakTheStringReader) {
    std::mt19937 random(99);
    RenderTest::MemoryWriter writer;
    RwStringStreamWrite("a frame name", writer.Stream());
    RwStreamWriteChunkHeader(writer.Stream(), RwChunkUnicodeString, 6, RwLibraryVersion, RwLibraryBuild);
    // The length is explicit because the text contains zero bytes: two 16-bit characters and a
    // 16-bit terminator make 6.
    RwStreamWrite(writer.Stream(), "x\0y\0\0\0", 6);
    const std::vector<uint8_t> valid = writer.Finish();
    int read = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = Input(random, valid);
        MemoryReader reader(bytes);
        char buffer[16];
        // The valid input holds two strings, so the second read starts wherever the first one left
        // the stream.
        for (int i = 0; i < 2; ++i) {
            // Odd rounds let the reader allocate the text, which is then released with RwFree.
            // Even rounds use a 16-byte buffer, where the length check proves that the terminator
            // lies inside it.
            if (round % 2) {
                char* text = RwStringStreamRead(nullptr, 0, reader.Stream());
                read += text != nullptr;
                RwFree(text);
            } else if (RwStringStreamRead(buffer, sizeof(buffer), reader.Stream())) {
                ++read;
                EXPECT_LT(std::strlen(buffer), sizeof(buffer));
            }
        }
    }
    EXPECT_GT(read, 0);
}

}  // namespace
