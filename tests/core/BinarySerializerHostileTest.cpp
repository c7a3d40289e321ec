/*
 * Puts serialized segments together byte by byte, reads them into small structures and checks that
 * broken member tables and oversized element counts end in an error instead of a huge or
 * half-linked result. A builder appends the fields of a segment, a helper or the test itself reads
 * them through a fresh serializer, and the checks then cover the return value, the error text and
 * what the failed read left behind. Two further tests write real object graphs and read them back;
 * they rewind the stream between the two steps.
 */
#include "BinarySerializerTestTypes.h"
#include "StreamBytes.h"
#include "core/ClassFactory.h"
#include "core/MemoryStream.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Segments made by hand as a hostile file would be, and object graphs the writer once could not write.
namespace SerializerTest {
namespace {

using QN::CFieldInfo;
using QN::IBinarySerializer;

// Assembles segment bytes field by field.
class SegmentBytes {
public:
    SegmentBytes& U8(uint8_t value) {
        bytes.push_back(value);
        return *this;
    }
    // Copies the number as it lies in memory, so the segment takes the byte order of the machine:
    // on a little-endian one U16(0xFDFF) appends FF FD.
    SegmentBytes& U16(uint16_t value) { return Raw(&value, 2); }
    SegmentBytes& U32(uint32_t value) { return Raw(&value, 4); }
    // The + 1 takes the terminating zero along. No length is stored, so that zero is what
    // separates the name from the kind byte.
    SegmentBytes& Name(const char* name) { return Raw(name, std::strlen(name) + 1); }
    // One row of a stored member table; an embedded member's own rows follow it.
    SegmentBytes& Member(const char* name, uint8_t kind, uint32_t offset, uint32_t size, bool list) {
        // After the name come 13 bytes: kind, offset, size, the list flag and three zero bytes.
        // "Tag" with its terminating zero therefore makes a row of 17 bytes.
        return Name(name).U8(kind).U32(offset).U32(size).U8(list ? 1 : 0).U8(0).U16(0);
    }
    // Each table level needs its own end mark. The same 0xFFFF also opens a type definition, so
    // its place in the segment decides what it means.
    SegmentBytes& TableEnd() { return U16(0xFFFF); }
    SegmentBytes& Type(uint16_t number, uint32_t classId) { return U16(0xFFFF).U16(number).U32(classId); }
    SegmentBytes& End() { return U16(0xFDFF); }

    std::vector<uint8_t> bytes;

private:
    SegmentBytes& Raw(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
        return *this;
    }
};

// The error is copied out because the serializer is destroyed on return. Callers look into `read`
// after a failure too, so they must pass it in empty.
bool ReadHolders(uint32_t mode, const std::vector<uint8_t>& bytes, HolderList& read, std::string& error) {
    QN::CMemoryStream stream;
    QNTest::FillStream(stream, bytes);
    auto serializer = MakeSerializer(IBinarySerializer::SelfDescribing, mode);
    const bool ok = serializer->DeserializeStruct(&stream, &read, HolderListTable());
    error = serializer->GetLastError();
    return ok;
}

// "Holders" listed twice: first with only the tag, then with only the pointer.
TEST(BinarySerializerHostile, ContainerListedTwiceInAStoredTableFails) {
    // In both modes a pointer is stored as a key and its object follows the root, so the link can
    // only be made after the elements were read.
    for (const uint32_t mode : {IBinarySerializer::ReferenceCopies, IBinarySerializer::ReferenceNumbered}) {
        SegmentBytes segment;
        segment.Type(0, 0)
            .Member("Holders", QN::FieldKindEmbedded, 0, 16, true)
            .Member("Tag", QN::FieldKindValue, 0, 4, false)
            .TableEnd()
            .Member("Holders", QN::FieldKindEmbedded, 0, 16, true)
            .Member("Object", QN::FieldKindPointer, 4, 4, false)
            .TableEnd()
            .TableEnd();
        segment.Type(1, CLeaf::ClassId).Member("Value", QN::FieldKindValue, 4, 4, false).TableEnd();
        segment.U16(0).U32(1);           // the root, key 1
        // A container starts with its last index, not its count, so 0 announces one element.
        segment.U32(0).U32(7);           // first listing: one element, tag 7
        segment.U32(0).U32(2);           // second listing: one element pointing to key 2
        segment.U16(1).U32(2).U32(5);    // the leaf, key 2
        segment.End();
        HolderList read;
        std::string error;
        EXPECT_FALSE(ReadHolders(mode, segment.bytes, read, error)) << mode;
        EXPECT_NE(error.find("member Holders is listed twice"), std::string::npos) << error;
        // Elements of the first listing may remain after the failure, but none of them may be
        // linked to the leaf.
        for (const Holder& holder : read.holders) {
            EXPECT_EQ(holder.object, nullptr) << mode;
        }
    }
}

TEST(BinarySerializerHostile, MemberListedTwiceInANestedTableFails) {
    SegmentBytes segment;
    segment.Type(0, 0)
        .Member("Holders", QN::FieldKindEmbedded, 0, 16, true)
        .Member("Object", QN::FieldKindPointer, 4, 4, false)
        .Member("Object", QN::FieldKindPointer, 4, 4, false)
        .TableEnd()
        .TableEnd();
    // The last index 0xFFFFFFFF means no elements, so the repeated row has to be refused because
    // of the table alone, not while a value is read.
    segment.U16(0).U32(1).U32(0xFFFFFFFF).End();
    HolderList read;
    std::string error;
    EXPECT_FALSE(ReadHolders(IBinarySerializer::ReferenceNumbered, segment.bytes, read, error));
    EXPECT_NE(error.find("member Object is listed twice"), std::string::npos) << error;
}

// Elements whose stored layout has no members carry no bytes; each still counts one against the data.
TEST(BinarySerializerHostile, ElementsWithoutStoredMembersAreBoundedByTheData) {
    struct Case {
        const char* what;
        // One less than the element count: 2 asks for 3 elements, 1000 for 1,001.
        uint32_t lastIndex;
        bool reads;
    };
    const Case cases[] = {
        {"a few", 2, true},
        {"more than the bytes left", 1000, false},
        {"the most a container may have", QN::CBinarySerializer::MaxListElements - 1, false},
    };
    for (const Case& test : cases) {
        SegmentBytes segment;
        // The inner table ends at once, which is what leaves the elements without members.
        segment.Type(0, 0).Member("Holders", QN::FieldKindEmbedded, 0, 16, true).TableEnd().TableEnd();
        // The whole segment is 45 bytes long: enough to stand for 3 elements, but not for 1,001.
        segment.U16(0).U32(1).U32(test.lastIndex).End();
        HolderList read;
        std::string error;
        EXPECT_EQ(ReadHolders(IBinarySerializer::ReferenceNumbered, segment.bytes, read, error), test.reads)
            << test.what;
        // Holds the refused cases to 3 elements as well: the count must be turned down before the
        // container grows to it.
        EXPECT_LE(read.holders.size(), 3u) << test.what;
    }
}

// Containers of containers: every element made counts against one budget for the whole read.
struct Inner {
    std::vector<Point> points;
};
struct Outer {
    std::vector<Inner> inners;
};
// The array is static because the table is handed on as a pointer and has to outlive the call.
const CFieldInfo* InnerTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("Points", QN_FIELD_OFFSET(Inner, points), sizeof(std::vector<Point>), PointTable(),
                             QN::GetVectorListHandler<Point>()),
        CFieldInfo::End(),
    };
    return table;
}
const CFieldInfo* OuterTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("Inners", QN_FIELD_OFFSET(Outer, inners), sizeof(std::vector<Inner>), InnerTable(),
                             QN::GetVectorListHandler<Inner>()),
        CFieldInfo::End(),
    };
    return table;
}

// Each container asks for 40 elements, fewer than the segment has bytes, so a limit that compared
// single containers with the segment size would let them all through. Only a running total catches
// the sum.
TEST(BinarySerializerHostile, NestedEmptyElementsShareOneBudget) {
    // 40 inner containers of 40 empty points each: 1,640 elements from a segment of 200 bytes.
    SegmentBytes segment;
    segment.Type(0, 0)
        .Member("Inners", QN::FieldKindEmbedded, 0, 24, true)
        .Member("Points", QN::FieldKindEmbedded, 0, 24, true)
        .TableEnd()
        .TableEnd()
        .TableEnd();
    // Inline mode stores no key after the root's type number; the last index follows directly.
    segment.U16(0).U32(39);
    for (int i = 0; i < 40; ++i) {
        segment.U32(39);
    }
    segment.End();
    QN::CMemoryStream stream;
    QNTest::FillStream(stream, segment.bytes);
    auto serializer = MakeSerializer(IBinarySerializer::SelfDescribing, IBinarySerializer::ReferenceInline);
    Outer read;
    EXPECT_FALSE(serializer->DeserializeStruct(&stream, &read, OuterTable()));
    EXPECT_NE(serializer->GetLastError().find("longer than the data"), std::string::npos)
        << serializer->GetLastError();
    // Counts both levels, because the outer elements use up the same budget as the points inside
    // them.
    size_t made = read.inners.size();
    for (const Inner& inner : read.inners) {
        made += inner.points.size();
    }
    EXPECT_LE(made, segment.bytes.size());
}

struct ModeCase {
    uint32_t layout;
    uint32_t mode;
};

class HostileModes : public ::testing::TestWithParam<ModeCase> {};

// The root's class occurs again below it. The inner nodes must come back as CNode, each with its
// own id, and not be confused with the root's own type.
TEST_P(HostileModes, ObjectOfTheRootsClassInsideTheGraphReadsBack) {
    CNode root;
    root.id = 1;
    auto* inner = new CNode();
    inner->id = 2;
    inner->child = new CNode();
    static_cast<CNode*>(inner->child)->id = 3;
    root.next = inner;
    QN::CMemoryStream stream;
    auto serializer = MakeSerializer(GetParam().layout, GetParam().mode);
    serializer->Serialize(&stream, &root);
    stream.SetPosition(0);
    CNode read;
    ASSERT_TRUE(serializer->Deserialize(&stream, &read)) << serializer->GetLastError();
    EXPECT_EQ(read.id, 1);
    const auto* next = QN::CastByClassId<CNode>(read.next);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->id, 2);
    const auto* child = QN::CastByClassId<CNode>(next->child);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->id, 3);
}

// Both layouts combined with the three reference modes.
INSTANTIATE_TEST_SUITE_P(AllModes, HostileModes,
                         ::testing::Values(ModeCase{0, 0}, ModeCase{0, 1}, ModeCase{0, 2}, ModeCase{1, 0},
                                           ModeCase{1, 1}, ModeCase{1, 2}));

// A node below the root points back to it: both read calls give it the root.
TEST(BinarySerializerHostile, PointerBackToTheRootIsTheRootThroughBothReads) {
    for (const uint32_t layout : {IBinarySerializer::SelfDescribing, IBinarySerializer::FixedLayout}) {
        for (const bool asStruct : {false, true}) {
            CNode root;
            CNode below;
            below.id = 2;
            below.next = &root;
            // This closes a cycle, root to below and back, which the numbered mode can store
            // because a pointer is only a key there.
            root.child = &below;
            QN::CMemoryStream stream;
            auto serializer = MakeSerializer(layout, IBinarySerializer::ReferenceNumbered);
            serializer->Serialize(&stream, &root);
            // Both nodes live on the stack, so the links are cut before the destructors run; a
            // node deletes what it points to.
            root.child = nullptr;
            below.next = nullptr;
            stream.SetPosition(0);

            CNode read;
            const bool ok = asStruct ? serializer->DeserializeStruct(&stream, &read, CNode::GetFieldTable())
                                     : serializer->Deserialize(&stream, &read);
            ASSERT_TRUE(ok) << layout << asStruct;
            auto* readBelow = QN::CastByClassId<CNode>(read.child);
            ASSERT_NE(readBelow, nullptr);
            EXPECT_EQ(readBelow->id, 2);
            // The address must be that of the caller's own object, not of a second copy made from
            // the stream.
            EXPECT_EQ(readBelow->next, &read) << layout << " " << asStruct;
            readBelow->next = nullptr;  // the root is not the child's to delete
        }
    }
}

}  // namespace
}  // namespace SerializerTest
