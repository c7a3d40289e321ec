/*
 * Checks streams over memory blocks, named or already open files and callbacks, along with the
 * chunk headers and string chunks carried on them. Input is built byte by byte with AppendHeader
 * or written through a MemoryWriter, then read back and compared by result, position and pending
 * error. File tests first install a file system over the C library, and TearDown removes it, so
 * one test's services don't reach the next. CustomOver turns a string into a callback stream that
 * can be told to refuse writes.
 */
#include "render/core/RwChunk.h"
#include "render/core/RwError.h"
#include "render/core/RwMemory.h"
#include "render/core/RwStringStream.h"
#include "render/core/RwWorldServices.h"

#include "FakeDriver.h"
#include "StandInServices.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using RenderTest::MemoryReader;
using RenderTest::MemoryWriter;

class Stream : public testing::Test, public RenderTest::EngineFixture {
protected:
    void SetUp() override { ASSERT_TRUE(StartEngine()); }
    // Runs whether or not a test installed anything; WithoutAFileSystemFileStreamsFail depends on
    // finding no file system.
    void TearDown() override { RenderTest::RemoveStandInServices(); }
};

uint32_t PendingError() {
    RwError error;
    return RwErrorGet(&error)->errorCode;
}

// Reads in the machine's byte order, and memcpy lets the offset be unaligned.
uint32_t Word(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t word;
    std::memcpy(&word, bytes.data() + at, 4);
    return word;
}

// Lays out the 12 bytes by hand, low byte first, so tests of the reader don't depend on the header
// writer and can use lengths and versions that don't match any real data.
void AppendHeader(std::vector<uint8_t>& bytes, uint32_t type, uint32_t length, uint32_t versionWord) {
    for (uint32_t word : {type, length, versionWord})
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(word >> (8 * i)));
}

TEST_F(Stream, TheVersionWordPacksVersionAndBuild) {
    // The build fills the low half: 45 is 0x2D. The high half fits the version less 0x30000, which
    // is 0x7002: 0x7000 shifted up by 14 is 0x1C000000, and 2 shifted up by 16 is 0x20000.
    EXPECT_EQ(RwChunkVersionWord(0x37002, 45), 0x1C02002Du);
    struct Row {
        uint32_t word, version, build;
    };
    // Words with an empty high half are read another way: the whole word shifted up by 8 is the
    // version and the build is 0, so 0x350 gives 0x35000. The last row fills all 16 build bits to
    // show that they don't spill into the version.
    const Row rows[] = {{0x1C02002D, 0x37002, 45}, {0x00000350, 0x35000, 0}, {0x0000FFFF, 0xFFFF00, 0},
                        {RwChunkVersionWord(0x35000, 7), 0x35000, 7}, {RwChunkVersionWord(0x36003, 0xFFFF), 0x36003, 0xFFFF}};
    for (const Row& row : rows) {
        uint32_t version = 0, build = 0;
        RwChunkDecodeVersionWord(row.word, &version, &build);
        EXPECT_EQ(version, row.version) << std::hex << row.word;
        EXPECT_EQ(build, row.build) << std::hex << row.word;
    }
}

TEST_F(Stream, AChunkHeaderRoundTripsThroughMemory) {
    MemoryWriter writer;
    ASSERT_TRUE(RwStreamWriteChunkHeader(writer.Stream(), 14, 99, RwLibraryVersion, RwLibraryBuild));
    std::vector<uint8_t> bytes = writer.Finish();
    ASSERT_EQ(bytes.size(), 12u);
    EXPECT_EQ(Word(bytes, 0), 14u);
    EXPECT_EQ(Word(bytes, 4), 99u);
    EXPECT_EQ(Word(bytes, 8), 0x1C02002Du);
    MemoryReader reader(bytes);
    uint32_t type = 0, length = 0, version = 0, build = 0;
    ASSERT_TRUE(RwStreamReadChunkHeader(reader.Stream(), &type, &length, &version, &build));
    EXPECT_EQ(type, 14u);
    EXPECT_EQ(length, 99u);
    EXPECT_EQ(version, 0x37002u);
    EXPECT_EQ(build, 45u);
    // The first header used up all 12 bytes, so this read fails for want of data.
    EXPECT_FALSE(RwStreamReadChunkHeader(reader.Stream(), nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(PendingError(), RwErrEndOfStream);
}

TEST_F(Stream, FindChunkSkipsOtherTypesWithoutCheckingTheirVersion) {
    std::vector<uint8_t> bytes;
    // Version 0x34000 is refused on a chunk that is asked for, but this one is just passed over,
    // so no error may be left pending.
    AppendHeader(bytes, 3, 20, RwChunkVersionWord(0x34000, 0));
    bytes.resize(bytes.size() + 20, 0xAA);
    AppendHeader(bytes, 1, 8, 0x1C02002D);
    bytes.resize(bytes.size() + 8, 0x55);
    MemoryReader reader(bytes);
    uint32_t length = 0, version = 0;
    ASSERT_TRUE(RwStreamFindChunk(reader.Stream(), 1, &length, &version));
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(version, 0x37002u);
    EXPECT_EQ(PendingError(), RwErrNoError);
    // The skipped chunk takes 12 + 20 bytes and the found header 12 more, so the stream stands at
    // 44, the first payload byte.
    EXPECT_EQ(reader.Stream()->memory.position, 44u);
}

TEST_F(Stream, AFoundChunkOfAnUnreadableVersionIsRefused) {
    // One version below the readable range and one just above it, a single step past the library's
    // own 0x37002.
    for (uint32_t version : {0x34000u, 0x37003u}) {
        std::vector<uint8_t> bytes;
        AppendHeader(bytes, 1, 0, RwChunkVersionWord(version, 0));
        MemoryReader reader(bytes);
        // A marker value: a refused chunk must leave the caller's length untouched.
        uint32_t length = 77;
        EXPECT_FALSE(RwStreamFindChunk(reader.Stream(), 1, &length, nullptr));
        EXPECT_EQ(length, 77u);
        EXPECT_EQ(PendingError(), RwErrBadVersion);
    }
}

TEST_F(Stream, FindChunkFailsWhenAChunkRunsPastTheEnd) {
    std::vector<uint8_t> bytes;
    // Claims almost 4 GB with no payload behind the header, so moving on to the next chunk has to
    // fail instead of leaving the block.
    AppendHeader(bytes, 3, 0xFFFFFFF0u, 0x1C02002D);
    MemoryReader reader(bytes);
    EXPECT_FALSE(RwStreamFindChunk(reader.Stream(), 1, nullptr, nullptr));
    EXPECT_EQ(PendingError(), RwErrEndOfStream);
}

TEST_F(Stream, MemoryWritesGrowBy512OrByTheWrite) {
    MemoryWriter writer;
    RwStream* stream = writer.Stream();
    std::vector<uint8_t> data(600);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7);
    ASSERT_TRUE(RwStreamWrite(stream, data.data(), 600));
    // While writing, memory.length is the capacity. The block starts at 512, which is too small,
    // and grows by the larger of 512 and the write: 512 + 600 = 1112.
    EXPECT_EQ(stream->memory.length, 1112u);
    ASSERT_TRUE(RwStreamWrite(stream, data.data(), 500));
    // 600 + 500 = 1100 still fits into 1112, so nothing grows.
    EXPECT_EQ(stream->memory.length, 1112u);
    ASSERT_TRUE(RwStreamWrite(stream, data.data(), 100));
    // 1200 bytes no longer fit, and 512 is more than the write of 100, so the capacity becomes
    // 1112 + 512 = 1624.
    EXPECT_EQ(stream->memory.length, 1624u);
    std::vector<uint8_t> bytes = writer.Finish();
    // The result has the length written, 600 + 500 + 100, not the capacity.
    ASSERT_EQ(bytes.size(), 1200u);
    EXPECT_EQ(std::memcmp(bytes.data(), data.data(), 600), 0);
}

TEST_F(Stream, TheFirstMemoryWriteAllocates512Bytes) {
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessWrite, nullptr);
    ASSERT_NE(stream, nullptr);
    const uint8_t byte = 1;
    ASSERT_TRUE(RwStreamWrite(stream, &byte, 1));
    EXPECT_EQ(stream->memory.length, 512u);
    // Filled by the close, which reports the 1 byte written and not the 512 allocated. The block
    // then belongs to the caller, who frees it.
    RwMemory memory = {nullptr, 0};
    EXPECT_TRUE(RwStreamClose(stream, &memory));
    EXPECT_EQ(memory.length, 1u);
    RwFree(memory.start);
}

TEST_F(Stream, AppendingContinuesACallersBlock) {
    // Comes from RwMalloc because the stream may have to enlarge it. The block can move in doing
    // so, hence the result is read and freed through memory.start and not through this pointer.
    auto* block = static_cast<uint8_t*>(RwMalloc(4, 0));
    std::memcpy(block, "abcd", 4);
    RwMemory memory = {block, 4};
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessAppend, &memory);
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(RwStreamWrite(stream, "ef", 2));
    ASSERT_TRUE(RwStreamClose(stream, &memory));
    ASSERT_EQ(memory.length, 6u);
    EXPECT_EQ(std::memcmp(memory.start, "abcdef", 6), 0);
    RwFree(memory.start);
}

TEST_F(Stream, ReadingPastTheEndAnswersWhatWasLeftAndRaises5) {
    std::vector<uint8_t> bytes(10, 3);
    MemoryReader reader(bytes);
    uint8_t buffer[10];
    ASSERT_EQ(RwStreamRead(reader.Stream(), buffer, 6), 6u);
    // Only 4 of the 10 bytes remain after the first read; they are delivered and the error is
    // raised as well.
    EXPECT_EQ(RwStreamRead(reader.Stream(), buffer, 10), 4u);
    EXPECT_EQ(PendingError(), RwErrEndOfStream);
    // At the end a skip of 0 still succeeds, while a single byte fails.
    EXPECT_EQ(RwStreamSkip(reader.Stream(), 0), reader.Stream());
    EXPECT_EQ(RwStreamSkip(reader.Stream(), 1), nullptr);
    EXPECT_EQ(PendingError(), RwErrEndOfStream);
}

TEST_F(Stream, SkippingMovesWithinTheBlockOnly) {
    std::vector<uint8_t> bytes = {0, 1, 2, 3, 4, 5};
    MemoryReader reader(bytes);
    ASSERT_EQ(RwStreamSkip(reader.Stream(), 4), reader.Stream());
    uint8_t byte = 0;
    ASSERT_EQ(RwStreamRead(reader.Stream(), &byte, 1), 1u);
    EXPECT_EQ(byte, 4);
    // The read left the position at 5 with one byte to go. The failed skip of 2 doesn't stay there
    // but ends at 6, the end of the block.
    EXPECT_EQ(RwStreamSkip(reader.Stream(), 2), nullptr);
    EXPECT_EQ(reader.Stream()->memory.position, 6u);
}

struct BadOpenCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    int32_t kind;
    int32_t access;
    uint32_t error;
};

// Two unknown kinds, then two known kinds with an access they don't accept; the error must tell
// which argument was wrong.
const BadOpenCase BadOpenCases[] = {
    {"Kind7", 7, RwStreamAccessRead, RwErrStreamKind},
    {"Kind0", 0, RwStreamAccessRead, RwErrStreamKind},
    {"MemoryAccess4", RwStreamKindMemory, 4, RwErrStreamAccess},
    {"FileNameAccess0", RwStreamKindFileName, 0, RwErrStreamAccess},
};

class StreamBadOpen : public testing::TestWithParam<BadOpenCase>, public RenderTest::EngineFixture {};

TEST_P(StreamBadOpen, RaisesAndAnswersNull) {
    ASSERT_TRUE(StartEngine());
    RwMemory memory = {nullptr, 0};
    // The data has to suit the kind, so that the open fails over the kind or access under test and
    // not over its data.
    const void* data = GetParam().kind == RwStreamKindFileName ? static_cast<const void*>("x") : &memory;
    EXPECT_EQ(RwStreamOpen(GetParam().kind, GetParam().access, data), nullptr);
    RwError error;
    EXPECT_EQ(RwErrorGet(&error)->errorCode, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(All, StreamBadOpen, testing::ValuesIn(BadOpenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Stream, AFileStreamWritesAndReadsBackThroughTheFileSystem) {
    RenderTest::InstallStdFileSystem();
    QNTest::TempDir dir;
    const std::string name = "dev:" + dir.Path().string() + "/chunks.bin";
    RwStream* out = RwStreamOpen(RwStreamKindFileName, RwStreamAccessWrite, name.c_str());
    ASSERT_NE(out, nullptr);
    // The length 4 covers the one float written next; the string chunk follows as a neighbour, not
    // as part of this chunk.
    ASSERT_TRUE(RwStreamWriteChunkHeader(out, 1, 4, RwLibraryVersion, RwLibraryBuild));
    const float value = 2.5f;
    ASSERT_TRUE(RwStreamWriteReal(out, &value, 4));
    ASSERT_TRUE(RwStringStreamWrite("frame", out));
    ASSERT_TRUE(RwStreamClose(out, nullptr));

    RwStream* in = RwStreamOpen(RwStreamKindFileName, RwStreamAccessRead, name.c_str());
    ASSERT_NE(in, nullptr);
    uint32_t length = 0;
    ASSERT_TRUE(RwStreamFindChunk(in, 1, &length, nullptr));
    // The search stops behind the header, so skipping the 4 payload bytes leads to the string
    // chunk.
    ASSERT_TRUE(RwStreamSkip(in, length));
    char text[16];
    EXPECT_STREQ(RwStringStreamRead(text, sizeof(text), in), "frame");
    uint8_t byte;
    EXPECT_EQ(RwStreamRead(in, &byte, 1), 0u);
    EXPECT_EQ(PendingError(), RwErrEndOfStream);
    ASSERT_TRUE(RwStreamClose(in, nullptr));
}

TEST_F(Stream, ReadStreamsTellTheBytesTheyHoldAndCountsAreMeasuredWithThem) {
    std::vector<uint8_t> bytes(100, 7);
    MemoryReader memory(bytes);
    EXPECT_EQ(RwStreamBytesLeft(memory.Stream()), 100u);
    ASSERT_TRUE(RwStreamSkip(memory.Stream(), 36));
    EXPECT_EQ(RwStreamBytesLeft(memory.Stream()), 64u);
    // 64 bytes are left: 8 items of 8 fit exactly, 9 would need 72.
    EXPECT_TRUE(RwStreamHolds(memory.Stream(), 8, 8));
    EXPECT_FALSE(RwStreamHolds(memory.Stream(), 9, 8));
    // 470000000 * 8 = 3760000000 is too large for a signed 32-bit number, and UINT64_MAX * 2 is
    // too large for 64 bits, so the check can't rely on a product that overflows.
    EXPECT_FALSE(RwStreamHolds(memory.Stream(), 470000000, 8));
    EXPECT_FALSE(RwStreamHolds(memory.Stream(), UINT64_MAX, 2));
    EXPECT_TRUE(RwStreamHolds(memory.Stream(), 0, 8));

    RenderTest::InstallStdFileSystem();
    QNTest::TempDir dir;
    const std::string name = dir.Path().string() + "/left.bin";
    RwStream* out = RwStreamOpen(RwStreamKindFileName, RwStreamAccessWrite, name.c_str());
    ASSERT_NE(out, nullptr);
    // The rest is known for streams opened for reading; this one and the memory writer at the end
    // answer the unknown length.
    EXPECT_EQ(RwStreamBytesLeft(out), RwStreamUnknownLength);
    ASSERT_TRUE(RwStreamWrite(out, bytes.data(), 40));
    ASSERT_TRUE(RwStreamClose(out, nullptr));
    RwStream* in = RwStreamOpen(RwStreamKindFileName, RwStreamAccessRead, name.c_str());
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(RwStreamBytesLeft(in), 40u);
    ASSERT_TRUE(RwStreamSkip(in, 30));
    EXPECT_EQ(RwStreamBytesLeft(in), 10u);
    // 3 items of 4 need 12 bytes and 10 are left.
    EXPECT_FALSE(RwStreamHolds(in, 3, 4));
    ASSERT_TRUE(RwStreamClose(in, nullptr));

    MemoryWriter writer;
    EXPECT_EQ(RwStreamBytesLeft(writer.Stream()), RwStreamUnknownLength);
}

TEST_F(Stream, FileNamesOfAnotherDeviceOrMissingFilesFailToOpen) {
    RenderTest::InstallStdFileSystem();
    // The device "net" is turned away by name without a look at the disk, while the second name
    // reaches the disk and finds nothing. Both end in the same error.
    EXPECT_EQ(RwStreamOpen(RwStreamKindFileName, RwStreamAccessRead, "net:somewhere"), nullptr);
    EXPECT_EQ(PendingError(), RwErrFileOpen);
    EXPECT_EQ(RwStreamOpen(RwStreamKindFileName, RwStreamAccessRead, "dev:/no/such/file"), nullptr);
    EXPECT_EQ(PendingError(), RwErrFileOpen);
    EXPECT_FALSE(FSManagerFileExists("dev:/no/such/file"));
}

TEST_F(Stream, AnOpenFileStreamRefusesAClosedFileAndLeavesAnOpenOneOpen) {
    RenderTest::InstallStdFileSystem();
    QNTest::TempDir dir;
    const std::string name = dir.Path().string() + "/open.bin";
    RtFSFile* file = FSManagerFileOpen(name.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    RwStream* stream = RwStreamOpen(RwStreamKindFile, RwStreamAccessWrite, file);
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(RwStreamWrite(stream, "ab", 2));
    ASSERT_TRUE(RwStreamClose(stream, nullptr));
    // Writing directly to the file shows that closing the stream left it open, as the caller
    // opened it.
    EXPECT_EQ(FSManagerWrite("c", 1, 1, file), 1u);
    // Marks the file closed without closing it. The state is put back before the real close below.
    file->openState = -1;
    EXPECT_EQ(RwStreamOpen(RwStreamKindFile, RwStreamAccessRead, file), nullptr);
    file->openState = 1;
    FSManagerFileClose(file);
}

TEST_F(Stream, WithoutAFileSystemFileStreamsFail) {
    EXPECT_EQ(RwStreamOpen(RwStreamKindFileName, RwStreamAccessRead, "dev:any"), nullptr);
    EXPECT_EQ(PendingError(), RwErrFileOpen);
}

// A callback stream over a string.
struct CustomData {
    std::string bytes;
    // Moved by reads and skips; writes append to the string and leave it alone.
    size_t position = 0;
    // Set by the close callback and not reset when the same data is opened again.
    bool closed = false;
    bool failWrites = false;
};

// The callbacks stand in the order close, read, write, skip, followed by the pointer they get back
// as first argument. That pointer is kept in the result, so data must outlive any stream opened on
// it.
RwStreamCustom CustomOver(CustomData* data) {
    return {[](void* d) { static_cast<CustomData*>(d)->closed = true; },
            [](void* d, void* buffer, uint32_t length) -> uint32_t {
                auto* c = static_cast<CustomData*>(d);
                // Gives what is left when less than length remains: at position 3 of 5 bytes, a
                // request for 4 yields 2. The skip callback refuses to pass the end, which keeps
                // this subtraction from wrapping.
                const size_t n = std::min<size_t>(length, c->bytes.size() - c->position);
                std::memcpy(buffer, c->bytes.data() + c->position, n);
                c->position += n;
                return uint32_t(n);
            },
            [](void* d, const void* buffer, uint32_t length) -> RwBool {
                auto* c = static_cast<CustomData*>(d);
                if (c->failWrites)
                    return 0;
                c->bytes.append(static_cast<const char*>(buffer), length);
                return 1;
            },
            [](void* d, uint32_t length) -> RwBool {
                auto* c = static_cast<CustomData*>(d);
                // All or nothing: a skip beyond the end is refused and the position stays.
                if (c->position + length > c->bytes.size())
                    return 0;
                c->position += length;
                return 1;
            },
            data};
}

TEST_F(Stream, CallbackStreamsGoThroughTheCallbacks) {
    CustomData data;
    const RwStreamCustom custom = CustomOver(&data);
    RwStream* stream = RwStreamOpen(RwStreamKindCustom, RwStreamAccessWrite, &custom);
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(RwStringStreamWrite("abc", stream));
    // From here on the callback refuses, and the integer, real and string writers must all pass
    // that on as null.
    data.failWrites = true;
    const int32_t values[2] = {1, 2};
    EXPECT_EQ(RwStreamWriteInt32(stream, values, 8), nullptr);
    EXPECT_EQ(RwStreamWriteReal(stream, reinterpret_cast<const float*>(values), 8), nullptr);
    EXPECT_EQ(RwStringStreamWrite("x", stream), nullptr);
    ASSERT_TRUE(RwStreamClose(stream, nullptr));
    EXPECT_TRUE(data.closed);
    // A 12-byte header and "abc" with its terminator make 16; the refused writes added nothing.
    EXPECT_EQ(data.bytes.size(), 16u);

    stream = RwStreamOpen(RwStreamKindCustom, RwStreamAccessRead, &custom);
    ASSERT_NE(stream, nullptr);
    // Passes the string chunk's header. The position was still 0, since writing doesn't move it.
    EXPECT_TRUE(RwStreamSkip(stream, 12));
    char text[8];
    EXPECT_EQ(RwStreamRead(stream, text, 4), 4u);
    EXPECT_STREQ(text, "abc");
    // 12 + 4 bytes are consumed, so not even one more can be skipped.
    EXPECT_EQ(RwStreamSkip(stream, 1), nullptr);
    RwStreamClose(stream, nullptr);
}

TEST_F(Stream, ACallbackStreamCannotTellWhatItHolds) {
    CustomData data;
    data.bytes = "abcd";
    const RwStreamCustom custom = CustomOver(&data);
    RwStream* stream = RwStreamOpen(RwStreamKindCustom, RwStreamAccessRead, &custom);
    ASSERT_NE(stream, nullptr);
    // There is no callback to ask for a size, so the length is unknown although the string holds 4
    // bytes.
    EXPECT_EQ(RwStreamBytesLeft(stream), RwStreamUnknownLength);
    RwStreamClose(stream, nullptr);
}

TEST_F(Stream, RealsAreWrittenInPiecesAndIntegersReadBack) {
    std::vector<float> values(200);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = float(i) * 0.5f;
    CustomData data;
    std::vector<uint32_t> pieces;
    RwStreamCustom custom = CustomOver(&data);
    // The write callback is a lambda without captures and is handed just the CustomData, so it
    // reaches the list of pieces through a static.
    static std::vector<uint32_t>* s_pieces;
    s_pieces = &pieces;
    custom.write = [](void* d, const void* buffer, uint32_t length) -> RwBool {
        s_pieces->push_back(length);
        static_cast<CustomData*>(d)->bytes.append(static_cast<const char*>(buffer), length);
        return 1;
    };
    RwStream* stream = RwStreamOpen(RwStreamKindCustom, RwStreamAccessWrite, &custom);
    ASSERT_TRUE(RwStreamWriteReal(stream, values.data(), 800));
    RwStreamClose(stream, nullptr);
    // The 800 bytes go out in pieces of at most 256, or 64 floats: 3 * 256 = 768, and 32 remain.
    EXPECT_EQ(pieces, (std::vector<uint32_t>{256, 256, 256, 32}));
    EXPECT_EQ(std::memcmp(data.bytes.data(), values.data(), 800), 0);

    std::vector<uint8_t> bytes(data.bytes.begin(), data.bytes.end());
    MemoryReader reader(bytes);
    int32_t ints[3];
    EXPECT_EQ(RwStreamReadInt32(reader.Stream(), ints, 12), reader.Stream());
    // Together with the 12 bytes read this stops at 798 of 800.
    EXPECT_EQ(RwStreamSkip(reader.Stream(), 800 - 12 - 2), reader.Stream());
    EXPECT_EQ(RwStreamReadInt32(reader.Stream(), ints, 4), nullptr);  // only 2 bytes left
    EXPECT_EQ(RwStreamReadInt32(reader.Stream(), ints, 4), nullptr);
    EXPECT_EQ(PendingError(), RwErrEndOfStream);
}

TEST_F(Stream, StringChunkLengthsRoundTheTerminatorUpTo4) {
    // The terminator counts before rounding: "abc" needs 4 and stays 4, "abcd" needs 5 and becomes
    // 8. Null is treated as the empty string.
    EXPECT_EQ(RwStringStreamSize("abc"), 4u);
    EXPECT_EQ(RwStringStreamSize("abcd"), 8u);
    EXPECT_EQ(RwStringStreamSize(""), 4u);
    EXPECT_EQ(RwStringStreamSize(nullptr), 4u);
    MemoryWriter writer;
    EXPECT_STREQ(RwStringStreamWrite(nullptr, writer.Stream()), "");
    EXPECT_STREQ(RwStringStreamWrite("abcd", writer.Stream()), "abcd");
    std::vector<uint8_t> bytes = writer.Finish();
    ASSERT_EQ(bytes.size(), 12u + 4u + 12u + 8u);
    EXPECT_EQ(Word(bytes, 0), RwChunkString);
    EXPECT_EQ(Word(bytes, 4), 4u);
    // The first chunk takes 12 + 4 bytes, so the second header starts at 16, its length word is at
    // 20 and its text at 28.
    EXPECT_EQ(Word(bytes, 20), 8u);
    EXPECT_EQ(std::memcmp(bytes.data() + 28, "abcd\0\0\0\0", 8), 0);
}

TEST_F(Stream, AUnicodeStringKeepsTheLowBytes) {
    std::vector<uint8_t> bytes;
    AppendHeader(bytes, 7, 2, 0x1C02002D);  // skipped on the way
    bytes.push_back(0xEE);
    bytes.push_back(0xEE);
    AppendHeader(bytes, RwChunkUnicodeString, 8, 0x1C02002D);
    // Four characters of two bytes, low byte first: a, b and two zeros. One byte is kept of each,
    // which gives the four bytes compared below.
    for (int b : {int('a'), 0, int('b'), 0, 0, 0, 0, 0})
        bytes.push_back(uint8_t(b));
    MemoryReader reader(bytes);
    // With a null buffer the reader allocates the result, and the caller has to release it with
    // RwFree.
    char* text = RwStringStreamRead(nullptr, 0, reader.Stream());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::memcmp(text, "ab\0\0", 4), 0);
    RwFree(text);
}

TEST_F(Stream, ALongStringIsCutToTheBufferAndTheStreamStaysInStep) {
    const std::string longText(300, 'x');
    MemoryWriter writer;
    ASSERT_TRUE(RwStringStreamWrite(longText.c_str(), writer.Stream()));
    ASSERT_TRUE(RwStringStreamWrite("next", writer.Stream()));
    std::vector<uint8_t> bytes = writer.Finish();
    MemoryReader reader(bytes);
    char buffer[128];
    // Filled with a non-zero letter, so that a missing terminator can't be hidden by a zero
    // already in the buffer.
    std::memset(buffer, 'z', sizeof(buffer));
    ASSERT_EQ(RwStringStreamRead(buffer, sizeof(buffer), reader.Stream()), buffer);
    // One of the 128 bytes goes to the terminator, which leaves 127 for text.
    EXPECT_EQ(std::strlen(buffer), 127u);
    EXPECT_EQ(std::string(buffer), std::string(127, 'x'));
    // Comes out right only if the first read also passed the part of the long string that didn't
    // fit.
    char* next = RwStringStreamRead(nullptr, 0, reader.Stream());
    ASSERT_NE(next, nullptr);
    EXPECT_STREQ(next, "next");
    RwFree(next);
}

TEST_F(Stream, StringReadsFailOnBadVersionsShortDataAndEmptyBuffers) {
    std::vector<uint8_t> badVersion;
    // A chunk of another type fails a string read through its version, whereas RwStreamFindChunk
    // skips such chunks without looking at it.
    AppendHeader(badVersion, 9, 0, RwChunkVersionWord(0x34000, 0));
    std::vector<uint8_t> shortData;
    // Promises 400 bytes while 100 follow.
    AppendHeader(shortData, RwChunkString, 400, 0x1C02002D);
    shortData.resize(shortData.size() + 100, 'q');
    char buffer[8];
    {
        MemoryReader reader(badVersion);
        EXPECT_EQ(RwStringStreamRead(buffer, sizeof(buffer), reader.Stream()), nullptr);
        EXPECT_EQ(PendingError(), RwErrBadVersion);
    }
    {
        MemoryReader reader(shortData);
        EXPECT_EQ(RwStringStreamRead(nullptr, 0, reader.Stream()), nullptr);
        EXPECT_EQ(PendingError(), RwErrEndOfStream);
    }
    {
        MemoryReader reader(shortData);
        // A buffer of size 0 has no room even for the terminator. That is a bad value, not a
        // request to allocate as with a null buffer.
        EXPECT_EQ(RwStringStreamRead(buffer, 0, reader.Stream()), nullptr);
        EXPECT_EQ(PendingError(), RwErrBadValue);
    }
}

}  // namespace
