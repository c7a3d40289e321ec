/*
 * Tests for the binary block format: a chunk header with formatter id and length, then blocks made
 * of id, length, version, content and end marker, which can be nested. Most tests write through
 * StartWriting into a memory stream, and StartReading then rewinds it and has the reader chosen by
 * the id in the header. Reads must follow the order of the writes. Other tests change, cut or
 * misread the bytes and expect a CMessageException with a matching text.
 */
#include "core/Exception.h"
#include "core/Formatter.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "core/TextFunctions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace QNTest {
namespace {

using FormatterPtr = QN::TReleasePtr<QN::IFormatter>;

// The arguments are id, version and name. The name is not stored in the stream; it appears in the
// error messages.
const QN::CBlockDesc Outer(0x3B01AB4E, 3, "GAIMain");
const QN::CBlockDesc Inner(0x11223344, 1, "GAIMainPlayers");

// BeginChunk is already done here, so the caller owes the matching EndChunk before the data is
// read back.
FormatterPtr StartWriting(QN::CMemoryStream& stream) {
    FormatterPtr formatter(QN::CBinaryFormatter::CreateForID(&stream, QN::IFormatter::BinaryFormatterId));
    formatter->BeginChunk();
    return formatter;
}

// Writing leaves the position at the end, hence the rewind. The reader returned here has the chunk
// header behind it and is ready for the first block.
FormatterPtr StartReading(QN::CMemoryStream& stream) {
    stream.SetPosition(0);
    return FormatterPtr(QN::IFormatter::CreateFromStream(&stream));
}

uint32_t U32At(const QN::CMemoryStream& stream, uint32_t position) {
    uint32_t value = 0;
    std::memcpy(&value, stream.GetBuffer() + position, 4);
    return value;
}

// Only CMessageException is turned into text; an exception of another type escapes and fails the
// test.
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const QN::CMessageException& exception) {
        return exception.Message();
    }
    return "no exception";
}

TEST(BlockFormat, EmptyBlockIsSixteenBytes) {
    QN::CMemoryStream stream;
    auto formatter = StartWriting(stream);
    formatter->WriteBlockBegin(Outer);
    formatter->WriteBlockEnd(Outer);
    formatter->EndChunk();
    ASSERT_EQ(stream.GetSize(), 8u + 16u);
    EXPECT_EQ(U32At(stream, 0), 0x191A370Du);
    EXPECT_EQ(U32At(stream, 4), 16u);
    EXPECT_EQ(U32At(stream, 8), Outer.id);
    // The length counts what follows it: 4 bytes of version and 4 of end marker, so 8 for an empty
    // block.
    EXPECT_EQ(U32At(stream, 12), 8u);
    EXPECT_EQ(U32At(stream, 16), 3u);
    // The end marker is the block's id with all bits flipped.
    EXPECT_EQ(U32At(stream, 20), ~Outer.id);
}

TEST(BlockFormat, NestedBlocksAndValuesRoundTrip) {
    QN::CMemoryStream stream;
    auto formatter = StartWriting(stream);
    formatter->WriteBlockBegin(Outer);
    formatter->WriteUInt32(7);
    formatter->WriteBlockBegin(Inner);
    formatter->WriteInt32(-5);
    formatter->WriteFloat32(1.5f);
    formatter->WriteBool(true);
    formatter->WriteString("player");
    formatter->WriteString("");
    formatter->WriteText(nullptr);
    formatter->WriteText("text");
    const uint8_t raw[3] = {1, 2, 3};
    formatter->WriteData(raw, 3);
    formatter->WriteBlockEnd(Inner);
    formatter->WriteBlockEnd(Outer);
    formatter->EndChunk();
    // The outer block's size counts the inner block with its end marker.
    const uint32_t innerSize = U32At(stream, 8 + 16 + 4);
    // In order: the outer version, the value 7, the inner id and length fields, all that the inner
    // length counts, and the outer end marker.
    EXPECT_EQ(U32At(stream, 12), 4u + 4u + 8u + innerSize + 4u);
    EXPECT_EQ(U32At(stream, 4), stream.GetSize() - 8);

    auto reader = StartReading(stream);
    // The second argument is the lowest version accepted. The stored 3 passes a limit of 2 and is
    // returned, so a reader can adapt to it.
    EXPECT_EQ(reader->ReadBlockBegin(Outer, 2), 3u);
    EXPECT_EQ(reader->ReadUInt32(), 7u);
    EXPECT_EQ(reader->ReadBlockBegin(Inner, QN::IFormatter::DescriptorVersion), 1u);
    EXPECT_EQ(reader->ReadInt32(), -5);
    EXPECT_EQ(reader->ReadFloat32(), 1.5f);
    EXPECT_TRUE(reader->ReadBool());
    std::string text;
    reader->ReadString(text);
    EXPECT_EQ(text, "player");
    reader->ReadString(text);
    EXPECT_EQ(text, "");
    // ReadText replaces the pointer it is given, so it starts with heap text from StrDup. A null
    // text comes back as null, not as an empty string, and the last text is the test's to free.
    char* heapText = QN::StrDup("old");
    reader->ReadText(heapText);
    EXPECT_EQ(heapText, nullptr);
    reader->ReadText(heapText);
    EXPECT_STREQ(heapText, "text");
    QN::Free(heapText);
    uint8_t bytes[3] = {};
    reader->ReadData(bytes, 3);
    EXPECT_EQ(bytes[2], 3);
    reader->ReadBlockEnd(Inner);
    reader->ReadBlockEnd(Outer);
    EXPECT_EQ(stream.GetPosition(), stream.GetSize());
}

TEST(BlockFormat, NullTextIsFourZeroBytes) {
    QN::CMemoryStream stream;
    // There is no BeginChunk here, so the stream holds nothing but the text's own four bytes.
    FormatterPtr formatter(QN::CBinaryFormatter::CreateForID(&stream, QN::IFormatter::BinaryFormatterId));
    formatter->WriteText(nullptr);
    ASSERT_EQ(stream.GetSize(), 4u);
    EXPECT_EQ(U32At(stream, 0), 0u);
}

TEST(BlockFormat, CheckFailuresGiveTheirMessages) {
    QN::CMemoryStream stream;
    auto formatter = StartWriting(stream);
    formatter->WriteBlockBegin(Outer);  // version 3
    formatter->WriteBlockEnd(Outer);
    formatter->WriteBlockBegin(Inner);
    formatter->WriteBlockEnd(Inner);
    formatter->EndChunk();

    // The stream holds version 3. It is too new for this descriptor, which knows version 2, and
    // too old for the case that asks for at least 4.
    const QN::CBlockDesc version2(Outer.id, 2, "GAIMain");
    const QN::CBlockDesc otherId(0x1, 3, "Other");
    struct Case {
        std::function<void(QN::IFormatter&)> read;
        const char* message;
    };
    const Case cases[] = {
        {[&](QN::IFormatter& r) { r.ReadBlockBegin(version2, 1); },
         "Invalid version (block name: GAIMain, stream: <NULL>)!"},
        {[&](QN::IFormatter& r) { r.ReadBlockBegin(Outer, 4); },
         "Version to old (block name: GAIMain, stream: <NULL>)!"},
        {[&](QN::IFormatter& r) { r.ReadBlockBegin(otherId, 1); },
         "Invalid ID in begin block (block name: Other, stream: <NULL>)!"},
        {[&](QN::IFormatter& r) {
             r.ReadBlockBegin(Outer, 3);
             r.ReadBlockEnd(Inner);
         },
         "Invalid ID in end block (block name: GAIMainPlayers, stream: <NULL>)!"},
    };
    for (const Case& test : cases) {
        // Each case needs a fresh reader, since the one before stopped somewhere inside the data.
        auto reader = StartReading(stream);
        EXPECT_EQ(MessageOf([&] { test.read(*reader); }), test.message);
    }
    // The same bytes read well with matching arguments, so the failures above come from the
    // arguments alone.
    auto reader = StartReading(stream);
    EXPECT_EQ(reader->ReadBlockBegin(Outer, 2), 3u);
}

TEST(BlockFormat, BlockHeaderIsReadWithoutChecks) {
    QN::CMemoryStream stream;
    auto formatter = StartWriting(stream);
    formatter->WriteBlockBegin(Outer);
    formatter->WriteBlockEnd(Outer);
    formatter->EndChunk();
    auto reader = StartReading(stream);
    // The descriptor starts with other values to show that id and version come from the stream.
    // The name is emptied, because the stream has none to offer.
    QN::CBlockDesc header(1, 1, "old");
    reader->ReadBlockHeader(header);
    EXPECT_EQ(header.id, Outer.id);
    EXPECT_EQ(header.version, 3u);
    EXPECT_STREQ(header.name, "");
}

TEST(BlockFormat, UnknownFormatterIdThrows) {
    QN::CMemoryStream stream;
    const uint32_t header[2] = {0x12345678, 0};
    stream.Write(header, 8);
    stream.SetPosition(0);
    EXPECT_EQ(MessageOf([&] { QN::IFormatter::CreateFromStream(&stream); }),
              "Unsupported formatter ID (0x12345678) in chunk header!");
    // CreateForID answers null for an unknown id, where CreateFromStream throws.
    EXPECT_EQ(QN::CBinaryFormatter::CreateForID(&stream, 0x12345678), nullptr);
}

TEST(BlockFormat, TruncatedDataThrowsAtEveryLength) {
    QN::CMemoryStream full;
    auto formatter = StartWriting(full);
    formatter->WriteBlockBegin(Outer);
    formatter->WriteUInt32(1);
    formatter->WriteString("abc");
    formatter->WriteBool(false);
    formatter->WriteBlockEnd(Outer);
    formatter->EndChunk();
    // The data is cut at each length from 0 to one byte short, so the cut falls in the headers, in
    // each value and in the end marker.
    for (uint32_t length = 0; length < full.GetSize(); ++length) {
        QN::CMemoryStream stream;
        stream.Write(full.GetBuffer(), length);
        stream.SetPosition(0);
        bool threw = false;
        try {
            // The reader is created inside the try block because the shortest cuts already fail on
            // the chunk header.
            FormatterPtr reader(QN::IFormatter::CreateFromStream(&stream));
            reader->ReadBlockBegin(Outer, 1);
            reader->ReadUInt32();
            std::string text;
            reader->ReadString(text);
            reader->ReadBool();
            reader->ReadBlockEnd(Outer);
        } catch (const QN::CMessageException&) {
            threw = true;
        }
        EXPECT_TRUE(threw) << "length " << length;
    }
}

TEST(BlockFormat, HugeTextLengthThrowsWithoutAllocating) {
    QN::CMemoryStream stream;
    // The length claims 4294967280 bytes while none follow. The reader must refuse it with its own
    // exception, not with one from a failed allocation.
    const uint32_t length = 0xFFFFFFF0;
    stream.Write(&length, 4);
    stream.SetPosition(0);
    FormatterPtr reader(QN::CBinaryFormatter::CreateForID(&stream, QN::IFormatter::BinaryFormatterId));
    std::string text;
    EXPECT_THROW(reader->ReadString(text), QN::CMessageException);
}

TEST(BlockFormat, DescriptorNameIsCutTo35Characters) {
    // The name given has 40 characters; the first 35 are kept and terminated.
    const QN::CBlockDesc longName(1, 1, "0123456789012345678901234567890123456789");
    EXPECT_EQ(longName.nameLength, 35u);
    EXPECT_STREQ(longName.name, "01234567890123456789012345678901234");
}

}  // namespace
}  // namespace QNTest

namespace QNTest {
namespace {

TEST(BlockFormat, SkipBlockPassesOverABlockByItsLength) {
    QN::CMemoryStream stream;
    auto writer = StartWriting(stream);
    writer->WriteBlockBegin(Outer);
    writer->WriteBlockBegin(Inner);
    writer->WriteString("skipped");
    writer->WriteBlockEnd(Inner);
    writer->WriteUInt32(77);
    writer->WriteBlockEnd(Outer);
    writer->EndChunk();

    auto reader = StartReading(stream);
    reader->ReadBlockBegin(Outer, QN::IFormatter::DescriptorVersion);
    QN::CBlockDesc skipped;
    // SkipBlock fills the descriptor from the block's header and jumps over its content and end
    // marker, so the next read gets the 77 written after Inner.
    reader->SkipBlock(skipped);
    EXPECT_EQ(skipped.id, Inner.id);
    EXPECT_EQ(skipped.version, Inner.version);
    EXPECT_EQ(reader->ReadUInt32(), 77u);
    reader->ReadBlockEnd(Outer);
}

TEST(BlockFormat, SkipBlockRefusesLengthsOutsideTheData) {
    // Version and end marker alone take 8 bytes, so 0 and 7 are too short, while 1000 runs past
    // the end of the data.
    for (const uint32_t length : {0u, 7u, 1000u}) {
        QN::CMemoryStream stream;
        auto writer = StartWriting(stream);
        writer->WriteBlockBegin(Inner);
        writer->WriteUInt32(5);
        writer->WriteBlockEnd(Inner);
        writer->EndChunk();
        // Position 12 holds the block's length, behind 8 bytes of chunk header and the 4-byte id.
        // It is overwritten in place after the writer has finished.
        stream.SetPosition(12);
        stream.Write(&length, 4);
        auto reader = StartReading(stream);
        QN::CBlockDesc header;
        EXPECT_NE(MessageOf([&] { reader->SkipBlock(header); }).find("Invalid block length"), std::string::npos)
            << length;
    }
}

}  // namespace
}  // namespace QNTest
