/*
 * Writes structures and objects into a memory stream, reads them back and compares the values, and
 * for small inputs the exact bytes. The tests run through two layouts, self-describing and fixed,
 * and three ways of storing pointers. Other groups read a segment with a different version of its
 * field table, under changed id numbers, or after its bytes were cut or altered. A write leaves
 * the stream at its end, so it is rewound before each read. Objects made by a read into a plain
 * pointer structure belong to the test, which deletes each of them once.
 */
#include "BinarySerializerTestTypes.h"
#include "StreamBytes.h"
#include "core/ClassFactory.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "core/TypeHandler.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace SerializerTest {
namespace {

using QN::CFieldInfo;
using QN::IBinarySerializer;

// Copies the whole buffer whatever the current position is, so it can be called straight after a
// write.
std::vector<uint8_t> Bytes(const QN::CMemoryStream& stream) {
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// Plain members are compared with `written`, but the object graph is checked against fixed values:
// node 1 holding a leaf, followed by node 2 with nothing behind it. The pointers themselves cannot
// be compared, since reading makes new objects. A failing ASSERT leaves only this helper, not the
// calling test.
void ExpectSameRecord(const Record& read, const Record& written) {
    EXPECT_EQ(read.number, written.number);
    EXPECT_EQ(read.ratio, written.ratio);
    EXPECT_EQ(read.name, written.name);
    EXPECT_EQ(read.where.x, written.where.x);
    EXPECT_EQ(read.where.y, written.where.y);
    EXPECT_EQ(read.values, written.values);
    EXPECT_EQ(read.kind, written.kind);
    const auto* node = QN::CastByClassId<CNode>(read.object);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->id, 1);
    const auto* leaf = QN::CastByClassId<CLeaf>(node->child);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->value, 10);
    EXPECT_EQ(leaf->text, "leaf");
    const auto* next = QN::CastByClassId<CNode>(node->next);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->id, 2);
    EXPECT_EQ(next->child, nullptr);
    EXPECT_EQ(next->next, nullptr);
}

// The hostile tests define a type of the same name; the unnamed namespaces keep the two apart.
struct ModeCase {
    uint32_t layout;
    uint32_t mode;
};

class SerializerModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(SerializerModes, RecordRoundTripsWithObjectsAndContainers) {
    Record written;
    FillRecord(written);
    QN::CMemoryStream stream;
    auto serializer = MakeSerializer(GetParam().layout, GetParam().mode);
    serializer->SerializeStruct(&stream, &written, RecordTable(), 0);
    stream.SetPosition(0);

    Record read;
    ASSERT_TRUE(serializer->DeserializeStruct(&stream, &read, RecordTable())) << serializer->GetLastError();
    ExpectSameRecord(read, written);
    // A successful read consumes the end tag as well, so nothing of the segment is left over.
    EXPECT_EQ(stream.GetPosition(), stream.GetSize());
}

// Cuts the segment at each length from 0 up to one byte short of complete. Even the last cut,
// which loses just the second byte of the end tag, must fail and leave an error text.
TEST_P(SerializerModes, TruncatedSegmentFailsAtEveryLength) {
    Record written;
    FillRecord(written);
    QN::CMemoryStream full;
    auto serializer = MakeSerializer(GetParam().layout, GetParam().mode);
    serializer->SerializeStruct(&full, &written, RecordTable(), 0);
    const std::vector<uint8_t> bytes = Bytes(full);
    for (size_t length = 0; length < bytes.size(); ++length) {
        QN::CMemoryStream stream;
        QNTest::FillStream(stream, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(length)));
        // A new record for each length, so that nothing from a shorter attempt can influence the
        // next.
        Record read;
        EXPECT_FALSE(serializer->DeserializeStruct(&stream, &read, RecordTable())) << "length " << length;
        EXPECT_FALSE(serializer->GetLastError().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(AllModes, SerializerModes,
                         ::testing::Values(ModeCase{0, 0}, ModeCase{0, 1}, ModeCase{0, 2}, ModeCase{1, 0},
                                           ModeCase{1, 1}, ModeCase{1, 2}),
                         [](const auto& info) {
                             // Gives readable test names such as Layout1Mode2. Google Test accepts
                             // only letters, digits and underscores here, so the numbers are
                             // joined without separators.
                             return "Layout" + std::to_string(info.param.layout) + "Mode" +
                                    std::to_string(info.param.mode);
                         });

// A container of n elements starts with n - 1 in 32 bits: three elements give 2, and for none the
// value wraps to 0xFFFFFFFF.
TEST(BinarySerializer, EmptyContainerIsLastIndexMinusOne) {
    struct Numbers {
        // The braces make one element with the value 5, not five elements, which is why both
        // instances are cleared before use.
        std::vector<uint32_t> values{5};
    };
    // Offset 0 is right because the vector is the only member of the structure.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Values", 0, sizeof(std::vector<uint32_t>), &QN::UIntFieldHandler,
                           QN::GetU32VectorListHandler()),
        CFieldInfo::End(),
    };
    Numbers empty;
    empty.values.clear();
    QN::CMemoryStream stream;
    auto serializer = MakeSerializer(IBinarySerializer::FixedLayout, IBinarySerializer::ReferenceInline);
    serializer->SerializeStruct(&stream, &empty, table, 0);
    // Type definition (8 bytes), the root's type number, the last index, the end tag.
    const std::vector<uint8_t> expected = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFD};
    EXPECT_EQ(Bytes(stream), expected);

    stream.SetPosition(0);
    Numbers read;
    read.values.clear();
    ASSERT_TRUE(serializer->DeserializeStruct(&stream, &read, table));
    EXPECT_TRUE(read.values.empty());
}

// Each of the two null pointers takes only the two bytes FE FE; no type number and no key follow.
// With 8 bytes of type definition, 2 for the root's number and 2 for the end tag the segment has
// 16 bytes.
TEST(BinarySerializer, NullPointerInlineIsFEFE) {
    PointerPair pair;
    QN::CMemoryStream stream;
    auto serializer = MakeSerializer(IBinarySerializer::FixedLayout, IBinarySerializer::ReferenceInline);
    serializer->SerializeStruct(&stream, &pair, PointerPairTable(), 0);
    const std::vector<uint8_t> expected = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFE, 0xFE, 0xFE, 0xFF, 0xFD};
    EXPECT_EQ(Bytes(stream), expected);
}

// Fixes the self-describing format byte for byte. The object itself is its type number, the value
// in 4 bytes, then the text as a 32-bit length and its characters. The length counts the
// terminating zero, so "ab" is stored with 3. The size 28 in the table describes the member in
// memory, not the bytes its text takes in the stream.
TEST(BinarySerializer, SelfDescribingMemberTableCarriesStoredLayout) {
    CLeaf leaf;
    leaf.value = 3;
    leaf.text = "ab";
    QN::CMemoryStream stream;
    auto serializer = MakeSerializer(IBinarySerializer::SelfDescribing, IBinarySerializer::ReferenceInline);
    serializer->Serialize(&stream, &leaf);
    const std::vector<uint8_t> expected = {
        0xFF, 0xFF, 0, 0, 0, 0, 0, 0,                                        // type 0, class id 0
        'V', 'a', 'l', 'u', 'e', 0, 2, 4, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0,   // Value: kind 2, offset 4, size 4
        'T', 'e', 'x', 't', 0, 2, 8, 0, 0, 0, 28, 0, 0, 0, 0, 0, 0, 0,       // Text: kind 2, offset 8, size 28
        0xFF, 0xFF,                                                          // end of the member table
        0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 0,                           // the object
        0xFF, 0xFD};
    EXPECT_EQ(Bytes(stream), expected);

    stream.SetPosition(0);
    CLeaf read;
    ASSERT_TRUE(serializer->Deserialize(&stream, &read));
    EXPECT_EQ(read.value, 3);
    EXPECT_EQ(read.text, "ab");
}

// Two versions of one structure: the later one has a member more, and one member
// changed its width.
struct Version1 {
    int32_t kept = 0;
    // Stored with 8 bytes, while Version2 expects 4 under the same name.
    int64_t wide = 0;
    Point where;
    int32_t last = 0;
};
struct Version2 {
    int32_t kept = 0;
    // The defaults 77 and 99 differ from what the tests write to the other version, so finding
    // them after a read proves that the member was left alone.
    int32_t wide = 77;    // narrower now
    int32_t added = 99;  // new member
    int32_t last = 0;
};

// Rows are matched by name when another version reads the segment. The offsets may therefore
// differ, but a renamed row would count as a different member.
const CFieldInfo* Version1Table() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Kept", QN_FIELD_OFFSET(Version1, kept), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Wide", QN_FIELD_OFFSET(Version1, wide), 8, &QN::Int64FieldHandler),
        CFieldInfo::Embedded("Where", QN_FIELD_OFFSET(Version1, where), sizeof(Point), PointTable()),
        CFieldInfo::Member("Last", QN_FIELD_OFFSET(Version1, last), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// Has no row for "Where", so a reader using this table must step over the whole embedded point to
// reach "Last".
const CFieldInfo* Version2Table() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Kept", QN_FIELD_OFFSET(Version2, kept), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Wide", QN_FIELD_OFFSET(Version2, wide), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Added", QN_FIELD_OFFSET(Version2, added), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Last", QN_FIELD_OFFSET(Version2, last), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// A skipped member does not make the read fail; it only leaves a line in the log. That is why the
// log text is returned next to the result.
struct VersionRead {
    bool read = false;
    std::string error;
    std::string log;  // what the read logged
};

// Writes `written` self-describing by `writtenTable` and reads the segment into `read` by `readTable`.
VersionRead ReadAsOtherVersion(const void* written, const CFieldInfo* writtenTable, void* read,
                               const CFieldInfo* readTable) {
    // Self-describing layout is needed here: the stored member table is what lets the reader
    // recognize rows that its own table lacks or sizes differently.
    QN::CMemoryStream stream;
    auto serializer = MakeSerializer(IBinarySerializer::SelfDescribing, IBinarySerializer::ReferenceInline);
    serializer->SerializeStruct(&stream, written, writtenTable, 0);
    stream.SetPosition(0);

    // The log is opened after the write, so it holds only what the read reports.
    QNTest::TempDir dir;
    QN::InitLog((dir.Path() / "read.log").c_str(), 0);
    VersionRead result;
    result.read = serializer->DeserializeStruct(&stream, read, readTable);
    // Copied now, because the serializer is gone when the result reaches the caller.
    result.error = serializer->GetLastError();
    // The log has to be closed before the file is read back, so that its lines are complete on
    // disk, and before the temporary directory goes away.
    QN::CloseLogFile();
    result.log = QNTest::ReadFile(dir.Path() / "read.log");
    return result;
}

// Covers the three kinds of change in one read: a member with another width, a new member and a
// removed one. The final 8 in "Last" arrives only if the reader steps over exactly the 8 bytes of
// "Wide" and the two numbers of "Where".
TEST(BinarySerializer, OlderStreamKeepsNewMembersAndSkipsChangedOnes) {
    Version1 old;
    old.kept = 5;
    old.wide = 1234567890123;
    old.where = {3, 4};
    old.last = 8;
    Version2 read;
    const VersionRead result = ReadAsOtherVersion(&old, Version1Table(), &read, Version2Table());
    ASSERT_TRUE(result.read) << result.error;
    EXPECT_NE(result.log.find("CBinarySerializer: Skipping Deserialization Member!"), std::string::npos);
    EXPECT_EQ(read.kept, 5);
    EXPECT_EQ(read.wide, 77);   // stored wider: skipped
    EXPECT_EQ(read.added, 99);  // not stored: constructed value
    EXPECT_EQ(read.last, 8);    // the removed embedded "Where" was skipped in step
}

// Version1 read after its embedded point lost the member "Y".
struct Version3 {
    int32_t kept = 0;
    // Neither coordinate is written as -1 by the test, so a remaining -1 shows which one the read
    // did not touch.
    Point where{-1, -1};
    int32_t last = 0;
};

// Describes the same Point with its second row left out. The structure keeps its size; only the
// nested table gets shorter.
const CFieldInfo* PointWithoutYTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("X", QN_FIELD_OFFSET(Point, x), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// "Wide" is missing too, so reading a Version1 segment skips one member at the top level and one
// inside the embedded point.
const CFieldInfo* Version3Table() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Kept", QN_FIELD_OFFSET(Version3, kept), 4, &QN::IntFieldHandler),
        CFieldInfo::Embedded("Where", QN_FIELD_OFFSET(Version3, where), sizeof(Point), PointWithoutYTable()),
        CFieldInfo::Member("Last", QN_FIELD_OFFSET(Version3, last), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// The stored point is 3, 4. X is set to 3, while the 4 of Y is consumed without a target, so y
// keeps -1 and "Last" is still read from the right place.
TEST(BinarySerializer, EmbeddedMemberGoneSinceWritingIsSkippedWithItsLine) {
    Version1 old;
    old.kept = 5;
    old.where = {3, 4};
    old.last = 8;
    Version3 read;
    const VersionRead result = ReadAsOtherVersion(&old, Version1Table(), &read, Version3Table());
    ASSERT_TRUE(result.read) << result.error;
    EXPECT_NE(result.log.find("CBinarySerializer::DeserializeSingle: Cannot load Description - Undefined Behavior!"),
              std::string::npos);
    EXPECT_EQ(read.kept, 5);
    EXPECT_EQ(read.where.x, 3);
    EXPECT_EQ(read.where.y, -1);
    EXPECT_EQ(read.last, 8);
}

// The opposite direction: "Wide" is stored with 4 bytes and the target has 8. Copying 8 would take
// in the 4 bytes of "Added" behind it and shift everything after, so the member is skipped and
// keeps 55.
TEST(BinarySerializer, NarrowerStoredRawMemberIsSkippedNotOverread) {
    Version2 narrow;
    narrow.kept = 1;
    narrow.wide = 2;
    narrow.last = 3;
    Version1 read;
    read.wide = 55;
    const VersionRead result = ReadAsOtherVersion(&narrow, Version2Table(), &read, Version1Table());
    ASSERT_TRUE(result.read) << result.error;
    EXPECT_EQ(read.kept, 1);
    EXPECT_EQ(read.wide, 55);
    EXPECT_EQ(read.last, 3);
}

// The number of an id means nothing outside the running id table, so the stream carries the name
// instead. One segment is read under two other numberings: "Mill" is first found as 9, then not at
// all.
TEST(BinarySerializer, IdIsWrittenByNameAndFoundAfterRenumbering) {
    Record written;
    FillRecord(written);  // "Mill" is 2
    QN::CMemoryStream stream;
    auto serializer = MakeSerializer(IBinarySerializer::SelfDescribing, IBinarySerializer::ReferenceInline);
    serializer->SerializeStruct(&stream, &written, RecordTable(), 0);

    ResetTestIDManager({{"Tower", 1}, {"Farm", 4}, {"Mill", 9}});
    stream.SetPosition(0);
    Record read;
    ASSERT_TRUE(serializer->DeserializeStruct(&stream, &read, RecordTable()));
    EXPECT_EQ(read.kind, 9u);

    // Replaces the whole table, so "Mill" can no longer be resolved. This is no failure of the
    // read; the id becomes 0.
    ResetTestIDManager({{"Tower", 1}});  // the name is gone
    stream.SetPosition(0);
    Record gone;
    // Preset to a value other than 0, to show that the read really sets the member and does not
    // just leave it.
    gone.kind = 5;
    ASSERT_TRUE(serializer->DeserializeStruct(&stream, &gone, RecordTable()));
    EXPECT_EQ(gone.kind, 0u);
}

// Writes a pair whose two pointers share one leaf (value 6) and reads it into `read`.
bool ReadBackSharedPair(uint32_t layout, uint32_t mode, PointerPair& read) {
    // The leaf lives on the stack and the written pair only borrows it. The objects in `read` are
    // new and stay with the caller, who has to delete them.
    CLeaf shared;
    shared.value = 6;
    PointerPair pair{&shared, &shared};
    QN::CMemoryStream stream;
    auto serializer = MakeSerializer(layout, mode);
    serializer->SerializeStruct(&stream, &pair, PointerPairTable(), 0);
    stream.SetPosition(0);
    return serializer->DeserializeStruct(&stream, &read, PointerPairTable());
}

TEST(BinarySerializer, NumberedModeKeepsSharedObjectOnce) {
    PointerPair read;
    ASSERT_TRUE(ReadBackSharedPair(IBinarySerializer::SelfDescribing, IBinarySerializer::ReferenceNumbered, read));
    ASSERT_NE(read.first, nullptr);
    // One object behind both pointers, hence the single delete below; a second one would free it
    // twice.
    EXPECT_EQ(read.first, read.second);
    EXPECT_EQ(QN::CastByClassId<CLeaf>(read.first)->value, 6);
    delete read.first;
}

// A growing vector moves its elements. A pointer that is filled in after its element was read must
// therefore reach the element's final place, not the address it had before. With 40 elements in
// each of two containers a stale address would show up as a missing or wrong leaf.
TEST(BinarySerializer, PointersInGrowingContainersAreSetInEveryMode) {
    // Owns the leaves that are written; both containers of `written` only borrow them.
    std::vector<std::unique_ptr<CLeaf>> leaves;
    HolderList written;
    for (int32_t i = 0; i < 40; ++i) {
        leaves.push_back(std::make_unique<CLeaf>());
        leaves.back()->value = i;
        // Every third holder, starting with 0, gets a null pointer. That makes 14 nulls and 26
        // leaves.
        written.holders.push_back({i, i % 3 ? leaves.back().get() : nullptr});
        written.pointers.push_back(leaves.back().get());
    }
    for (const uint32_t mode : {IBinarySerializer::ReferenceCopies, IBinarySerializer::ReferenceNumbered,
                                IBinarySerializer::ReferenceInline}) {
        QN::CMemoryStream stream;
        auto serializer = MakeSerializer(IBinarySerializer::SelfDescribing, mode);
        serializer->SerializeStruct(&stream, &written, HolderListTable(), 0);
        stream.SetPosition(0);
        HolderList read;
        ASSERT_TRUE(serializer->DeserializeStruct(&stream, &read, HolderListTable())) << mode;
        ASSERT_EQ(read.holders.size(), 40u);
        ASSERT_EQ(read.pointers.size(), 40u);
        // Collects each address once, which serves both for counting the objects and for deleting
        // none of them twice.
        std::set<QN::IObject*> distinct;
        for (int32_t i = 0; i < 40; ++i) {
            const Holder& holder = read.holders[static_cast<size_t>(i)];
            EXPECT_EQ(holder.tag, i);
            if (i % 3) {
                ASSERT_NE(holder.object, nullptr) << mode << " " << i;
                EXPECT_EQ(QN::CastByClassId<CLeaf>(holder.object)->value, i);
            } else {
                EXPECT_EQ(holder.object, nullptr);
            }
            EXPECT_EQ(QN::CastByClassId<CLeaf>(read.pointers[static_cast<size_t>(i)])->value, i);
            distinct.insert(holder.object);
            distinct.insert(read.pointers[static_cast<size_t>(i)]);
        }
        // The null holders were inserted too and must not count. What remains is 40 leaves from
        // the pointer list, plus 26 from the holders where the mode makes a separate object for
        // each pointer.
        distinct.erase(nullptr);
        // Mode 1 shares each leaf between its holder and the pointer list.
        EXPECT_EQ(distinct.size(), mode == IBinarySerializer::ReferenceNumbered ? 40u : 40u + 26u) << mode;
        for (QN::IObject* object : distinct) {
            delete object;
        }
    }
}

// The counterpart to the numbered mode: the sharing is lost, each pointer gets an equal leaf of
// its own, and both have to be deleted.
TEST(BinarySerializer, CopiesModeWritesSharedObjectPerPointer) {
    PointerPair read;
    ASSERT_TRUE(ReadBackSharedPair(IBinarySerializer::FixedLayout, IBinarySerializer::ReferenceCopies, read));
    ASSERT_NE(read.first, nullptr);
    ASSERT_NE(read.second, nullptr);
    EXPECT_NE(read.first, read.second);
    EXPECT_EQ(QN::CastByClassId<CLeaf>(read.second)->value, 6);
    delete read.first;
    delete read.second;
}

// Two classes described by the same table need two type definitions. If the table alone identified
// the type, the second object would come back with the class of the first.
TEST(BinarySerializer, ClassesSharingOneFieldTableKeepTheirOwnClass) {
    CLeaf leaf;
    leaf.value = 1;
    CLeafVariant variant;
    variant.value = 2;
    for (const ModeCase mode : {ModeCase{IBinarySerializer::SelfDescribing, IBinarySerializer::ReferenceCopies},
                                ModeCase{IBinarySerializer::SelfDescribing, IBinarySerializer::ReferenceNumbered},
                                ModeCase{IBinarySerializer::SelfDescribing, IBinarySerializer::ReferenceInline},
                                ModeCase{IBinarySerializer::FixedLayout, IBinarySerializer::ReferenceInline}}) {
        // Both orders: whichever class is written first must not name the other.
        for (const bool leafFirst : {true, false}) {
            PointerPair written{leafFirst ? static_cast<QN::IObject*>(&leaf) : &variant,
                                leafFirst ? static_cast<QN::IObject*>(&variant) : &leaf};
            QN::CMemoryStream stream;
            auto serializer = MakeSerializer(mode.layout, mode.mode);
            serializer->SerializeStruct(&stream, &written, PointerPairTable(), 0);
            stream.SetPosition(0);
            PointerPair read;
            ASSERT_TRUE(serializer->DeserializeStruct(&stream, &read, PointerPairTable())) << mode.mode;
            // Ownership is taken before the checks, so that a failing ASSERT does not leak the
            // objects.
            std::unique_ptr<QN::IObject> first(read.first);
            std::unique_ptr<QN::IObject> second(read.second);
            ASSERT_NE(first, nullptr);
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(first->GetClassIdentifier(), written.first->GetClassIdentifier()) << mode.mode << leafFirst;
            EXPECT_EQ(second->GetClassIdentifier(), written.second->GetClassIdentifier()) << mode.mode << leafFirst;
            // The leaf carries 1 and the variant 2, so the expected values swap with the order of
            // writing.
            EXPECT_EQ(static_cast<CLeaf*>(first.get())->value, leafFirst ? 1 : 2);
            EXPECT_EQ(static_cast<CLeaf*>(second.get())->value, leafFirst ? 2 : 1);
        }
    }
}

// Segments can stand one after another in a stream. Each read must stop right behind its own end
// tag, because the next call starts wherever the stream then is.
TEST(BinarySerializer, TwoSegmentsReadOneCallEach) {
    CLeaf first;
    first.value = 1;
    first.text = "one";
    CNode second;
    second.id = 2;
    QN::CMemoryStream stream;
    auto serializer = MakeSerializer(IBinarySerializer::SelfDescribing, IBinarySerializer::ReferenceInline);
    serializer->Serialize(&stream, &first);
    // The position after the write is both the end of the first segment and the start of the
    // second. Two bytes of type mark come there, then the type number.
    const uint32_t firstEnd = stream.GetPosition();
    serializer->Serialize(&stream, &second);
    // Each segment numbers its types from 0 again.
    EXPECT_EQ(stream.GetBuffer()[firstEnd + 2], 0);
    EXPECT_EQ(stream.GetBuffer()[firstEnd + 3], 0);
    stream.SetPosition(0);

    CLeaf readFirst;
    CNode readSecond;
    ASSERT_TRUE(serializer->Deserialize(&stream, &readFirst));
    EXPECT_EQ(stream.GetPosition(), firstEnd);
    ASSERT_TRUE(serializer->Deserialize(&stream, &readSecond));
    EXPECT_EQ(readFirst.text, "one");
    EXPECT_EQ(readSecond.id, 2);
}

TEST(BinarySerializer, UnknownClassFailsTheSegment) {
    CLeaf leaf;
    PointerPair pair{&leaf, nullptr};
    QN::CMemoryStream stream;
    auto serializer = MakeSerializer(IBinarySerializer::SelfDescribing, IBinarySerializer::ReferenceInline);
    serializer->SerializeStruct(&stream, &pair, PointerPairTable(), 0);
    // Rename the leaf's class id in its type definition to one nobody registered.
    std::vector<uint8_t> bytes = Bytes(stream);
    // A local copy gives the id an address to search by. The root's definition has class id 0, so
    // the match found is the one that belongs to the leaf.
    const uint32_t leafId = CLeaf::ClassId;
    const auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(&leafId),
                                reinterpret_cast<const uint8_t*>(&leafId) + 4);
    ASSERT_NE(at, bytes.end());
    // Replaces the 4 bytes in place, so the segment keeps its length and only the class lookup can
    // fail.
    std::memcpy(&*at, &UnknownClassId, 4);
    QN::CMemoryStream changed;
    QNTest::FillStream(changed, bytes);

    PointerPair read;
    EXPECT_FALSE(serializer->DeserializeStruct(&changed, &read, PointerPairTable()));
    EXPECT_NE(serializer->GetLastError().find("unknown class id 0x5E7AFFFF"), std::string::npos);
    // A failed read must not leave a half-made object in the pointer.
    EXPECT_EQ(read.first, nullptr);
}

// Each case breaks one rule of the segment structure: the end tag must be there, an object needs a
// defined type, the root has type 0, and a number is defined once. In the case out of range the
// number's bytes are FF FD, the same as the end tag.
TEST(BinarySerializer, MalformedSegmentsFail) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"no end tag", {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"object of an undefined type", {3, 0, 0xFF, 0xFD}},
        {"root of another type", {0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 1, 0, 0xFF, 0xFD}},
        {"type defined twice", {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0xFD}},
        {"type number out of range", {0xFF, 0xFF, 0xFF, 0xFD, 0, 0, 0, 0, 0xFF, 0xFD}},
        {"null outside a pointer", {0xFE, 0xFE}},
    };
    auto serializer = MakeSerializer(IBinarySerializer::FixedLayout, IBinarySerializer::ReferenceInline);
    for (const Case& test : cases) {
        QN::CMemoryStream stream;
        QNTest::FillStream(stream, test.bytes);
        PointerPair read;
        EXPECT_FALSE(serializer->DeserializeStruct(&stream, &read, PointerPairTable())) << test.what;
    }
}

// The stored index asks for 2,147,483,647 numbers of 4 bytes, close to 8 GiB, while just the end
// tag follows. The count has to be refused by looking at the data that is left, before the vector
// is resized.
TEST(BinarySerializer, HugeContainerCountFailsBeforeAllocating) {
    // Root type with the vector member, then the last index 0x7FFFFFFE and nothing behind it.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Values", 0, sizeof(std::vector<uint32_t>), &QN::UIntFieldHandler,
                           QN::GetU32VectorListHandler()),
        CFieldInfo::End(),
    };
    const std::vector<uint8_t> bytes = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0x7F, 0xFF, 0xFD};
    QN::CMemoryStream stream;
    QNTest::FillStream(stream, bytes);
    // The table describes a member at offset 0, so the vector itself can be passed as the
    // structure.
    std::vector<uint32_t> values;
    auto serializer = MakeSerializer(IBinarySerializer::FixedLayout, IBinarySerializer::ReferenceInline);
    EXPECT_FALSE(serializer->DeserializeStruct(&stream, &values, table));
    EXPECT_TRUE(values.empty());
}

// The writer has to stop at the same level as the reader, or it would produce segments that cannot
// be read back. The cut is silent: the read succeeds and the chain is simply shorter.
TEST(BinarySerializer, DeepInlineNestingIsCutWhereTheReaderStops) {
    // A chain deeper than the reader takes: written as deep as it is read, the rest as null.
    auto chain = std::make_unique<CNode>();
    CNode* tail = chain.get();
    // With the head this makes MaxDepth + 11 nodes. Each one hangs on the node before it, so only
    // the head needs an owner.
    for (uint32_t i = 0; i < QN::CBinarySerializer::MaxDepth + 10; ++i) {
        tail->next = new CNode();
        tail = static_cast<CNode*>(tail->next);
    }
    PointerPair written{chain.get(), nullptr};
    QN::CMemoryStream stream;
    auto serializer = MakeSerializer(IBinarySerializer::SelfDescribing, IBinarySerializer::ReferenceInline);
    serializer->SerializeStruct(&stream, &written, PointerPairTable(), 0);
    stream.SetPosition(0);
    PointerPair read;
    ASSERT_TRUE(serializer->DeserializeStruct(&stream, &read, PointerPairTable())) << serializer->GetLastError();
    // Owning the first node is enough, since each node deletes the next.
    std::unique_ptr<QN::IObject> readChain(read.first);
    int depth = 0;
    for (const QN::IObject* node = read.first; node; node = static_cast<const CNode*>(node)->next) {
        ++depth;
    }
    // The root structure is the first level.
    EXPECT_EQ(depth, static_cast<int>(QN::CBinarySerializer::MaxDepth) - 1);
}

// A row with both a handler and a sub-table, but not made as an embedded member, is only
// described. Nothing is stored for it, and the read leaves its target untouched.
TEST(BinarySerializer, DescribedMembersWithSubTableCarryNoValue) {
    struct WithDescribed {
        int32_t before = 0;
        int32_t described = 0;
        int32_t after = 0;
    };
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Before", 0, 4, &QN::IntFieldHandler),
        [] {
            // The row is made as an ordinary member and given its sub-table afterwards, which is
            // why a lambda builds it inside the array.
            CFieldInfo row = CFieldInfo::Member("Described", 4, 4, &QN::IntFieldHandler);
            row.subTable = PointTable();
            return row;
        }(),
        CFieldInfo::Member("After", 8, 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    WithDescribed written{1, 2, 3};
    QN::CMemoryStream stream;
    auto serializer = MakeSerializer(IBinarySerializer::FixedLayout, IBinarySerializer::ReferenceInline);
    serializer->SerializeStruct(&stream, &written, table, 0);
    // Type definition, root number, two members of 4 bytes and the end tag: 20 bytes. A stored
    // value for "Described" would make it 24.
    EXPECT_EQ(stream.GetSize(), 8u + 2u + 8u + 2u);
    stream.SetPosition(0);
    WithDescribed read;
    ASSERT_TRUE(serializer->DeserializeStruct(&stream, &read, table));
    EXPECT_EQ(read.before, 1);
    // Still the default, not the 2 that was written.
    EXPECT_EQ(read.described, 0);
    EXPECT_EQ(read.after, 3);
}

// The members of the base are reached through a row that points to the base's own table, so the
// derived class does not repeat them.
TEST(BinarySerializer, BaseClassMembersAreMembersOfTheDerivedClass) {
    struct Base {
        int32_t a = 0;
    };
    struct Derived : Base {
        int32_t b = 0;
    };
    static const CFieldInfo baseTable[] = {
        CFieldInfo::Member("A", 0, 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    // The base part lies at the start of the object and takes 4 bytes, so "B" follows at offset 4.
    static const CFieldInfo derivedTable[] = {
        CFieldInfo::BaseClass(sizeof(Base), baseTable),
        CFieldInfo::Member("B", 4, 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    Derived written;
    written.a = 11;
    written.b = 22;
    QN::CMemoryStream stream;
    auto serializer = MakeSerializer(IBinarySerializer::SelfDescribing, IBinarySerializer::ReferenceInline);
    serializer->SerializeStruct(&stream, &written, derivedTable, 0);
    stream.SetPosition(0);
    Derived read;
    ASSERT_TRUE(serializer->DeserializeStruct(&stream, &read, derivedTable));
    EXPECT_EQ(read.a, 11);
    EXPECT_EQ(read.b, 22);
}

}  // namespace
}  // namespace SerializerTest
