/*
 * Pins down the bytes clDataSerialize writes and reads for clDataList trees. A text is 's', its
 * characters and a NUL; a binary is 'b', a four-byte count and the bytes; an integer is 'L' and
 * four bytes; a nested list stands between '[' and ']'. The writing tests compare output with
 * literal bytes, while the parse table feeds bytes in and checks both the answer and the list that
 * results. The closing tests bound the nesting and run parse and write as a round trip.
 */
#include "online/DataSerialize.h"

#include "online/DataList.h"

#include "OnlineBytes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using OnlineTest::Bytes;
using OnlineTest::CompactText;
using OnlineTest::Written;

TEST(DataSerialize, WritesTextsNestedListsAndBinaries) {
    clDataList list;
    list.AddString("ab");
    clDataList inner;
    inner.AddString("c");
    list.AddList(inner);
    // 0x73 is 's', 0x5B is '[' and 0x5D is ']'. The outermost list gets no brackets of its own.
    EXPECT_EQ(Written(list), (Bytes{0x73, 0x61, 0x62, 0x00, 0x5B, 0x73, 0x63, 0x00, 0x5D}));

    clDataList binary;
    uint8_t bytes[] = {1, 2, 3};
    binary.AddBinary(bytes, 3);
    // The count goes most significant byte first, so 3 becomes 00 00 00 03, and no terminator
    // follows the data.
    EXPECT_EQ(Written(binary), (Bytes{0x62, 0x00, 0x00, 0x00, 0x03, 0x01, 0x02, 0x03}));

    EXPECT_TRUE(Written(clDataList()).empty());
}

TEST(DataSerialize, ReferencesAreWrittenAsWhatTheyStandFor) {
    // Declared before the list so that it outlives the list holding a pointer to it.
    clDataList target;
    target.AddString("t");
    clDataList list;
    list.push_back(new clDataStrRef("r"));
    list.push_back(new clDataRef(&target));
    EXPECT_EQ(Written(list), (Bytes{'s', 'r', 0, '[', 's', 't', 0, ']'}));
}

TEST(DataSerialize, WriteEmptiesTheBinaryFirst) {
    clDataBin binary;
    // If Write appended instead of replacing, these four bytes would stand in front of the
    // expected three.
    binary.Assign("junk", 4);
    clDataList list;
    list.AddString("a");
    EXPECT_TRUE(clDataSerialize().Write(list, binary));
    EXPECT_EQ(Bytes(binary.Bytes().begin(), binary.Bytes().end()), (Bytes{'s', 'a', 0}));
}

struct ParseCase {
    const char* name;
    Bytes bytes;
    bool ok;
    const char* text;  // compact text of what was appended
};

void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name;
}

class DataSerializeParse : public testing::TestWithParam<ParseCase> {};

TEST_P(DataSerializeParse, AppendsWhatWasReadAndAnswersWhetherAllWasWellFormed) {
    const ParseCase& c = GetParam();
    clDataList list;
    // No expected text in the table contains "old", so a case passes only if Parse drops what the
    // list held before.
    list.AddString("old");
    clDataBin binary;
    binary.Assign(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
    EXPECT_EQ(clDataSerialize().Parse(binary, list), c.ok);
    EXPECT_EQ(CompactText(list), c.text);
}

// What was read before a failure stays in the list: TextWithoutNul answers false yet keeps "a".
// The end of the bytes closes open lists without an error, but a ']' with no open list fails. A
// binary whose count is cut short or exceeds the bytes left remains as an empty one, shown as "...
// 0 ...".
INSTANTIATE_TEST_SUITE_P(
    Table, DataSerializeParse,
    testing::Values(ParseCase{"NoBytes", {}, true, "[]"},
                    ParseCase{"TextAndNested", {0x73, 0x61, 0x62, 0x00, 0x5B, 0x73, 0x63, 0x00, 0x5D}, true,
                              "[\"ab\" [\"c\" ]]"},
                    ParseCase{"TextWithoutNul", {0x73, 0x61}, false, "[\"a\" ]"},
                    ParseCase{"NestedWithoutClose", {0x5B, 0x73, 0x61, 0x00}, true, "[[\"a\" ]]"},
                    ParseCase{"TopLevelClose", {0x5D}, false, "[]"},
                    ParseCase{"UnknownTag", {'x'}, false, "[]"},
                    ParseCase{"UnknownTagNested", {'[', 's', 'a', 0, 'x'}, false, "[[\"a\" ]]"},
                    ParseCase{"CountAboveBytesLeft", {0x62, 0x00, 0x00, 0x00, 0x05, 0x01, 0x02}, false,
                              "[... 0 ...]"},
                    ParseCase{"ShortCount", {0x62, 0x00}, false, "[... 0 ...]"},
                    ParseCase{"HugeCount", {0x62, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, false, "[... 0 ...]"},
                    ParseCase{"Binary", {0x62, 0x00, 0x00, 0x00, 0x01, 0xFF}, true, "[ b-1 ]"},
                    ParseCase{"Integer", {'L', 0xFF, 0xFF, 0xFF, 0xFE}, true, "[ L-2 ]"},
                    ParseCase{"ShortInteger", {'s', 'a', 0, 'L', 0, 0, 1}, false, "[\"a\" ]"},
                    ParseCase{"FailureStopsAtOnce", {'s', 'a', 0, 'x', 's', 'b', 0}, false, "[\"a\" ]"}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// Nesting of `depth` lists, each holding the next.
Bytes Nested(uint32_t depth) {
    Bytes bytes(depth, '[');
    bytes.insert(bytes.end(), depth, ']');
    return bytes;
}

TEST(DataSerialize, ListsNestDeeperThan64Fail) {
    clDataList list;
    // Exactly kMaxDepth nested lists still parse; one more is refused. The caller's own list has
    // no bracket and is not part of this count.
    Bytes deepest = Nested(clDataSerialize::kMaxDepth);
    EXPECT_TRUE(clDataSerialize().Parse(deepest.data(), deepest.size(), list));
    EXPECT_EQ(Written(list), deepest);
    Bytes tooDeep = Nested(clDataSerialize::kMaxDepth + 1);
    EXPECT_FALSE(clDataSerialize().Parse(tooDeep.data(), tooDeep.size(), list));
}

TEST(DataSerialize, ParsedElementsWriteBackToTheSameBytes) {
    // Holds the text "hi", a two-byte binary, a list with an integer and an empty list, and an
    // empty text. The integer must come back as 'L' and not turn into a decimal text.
    Bytes bytes{'s', 'h', 'i', 0, 'b', 0, 0, 0, 2, 9, 8, '[', 'L', 1, 2, 3, 4, '[', ']', ']', 's', 0};
    clDataList list;
    ASSERT_TRUE(clDataSerialize().Parse(bytes.data(), bytes.size(), list));
    EXPECT_EQ(Written(list), bytes);
}

}  // namespace
