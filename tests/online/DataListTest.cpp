/*
 * Checks the typed element list that forms message bodies: adding and reading elements, its byte
 * form, copying, and handing nested lists over. Numbers added by AddLong are kept as decimal text,
 * so the number getters parse strings and refuse binary integer elements. Getters answer false on
 * a wrong kind or position. Comparisons of whole lists go through their written bytes, and pointer
 * comparisons show whether an element was copied or shared.
 */
#include "online/DataList.h"

#include "CountingHooks.h"
#include "OnlineBytes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using OnlineTest::Bytes;
using OnlineTest::Written;

TEST(DataList, AddLongIsADecimalTextReadBackCutToItsWidth) {
    clDataList list;
    list.AddLong(-5);
    const char* text = nullptr;
    ASSERT_TRUE(list.GetStringPtr(0, text));
    EXPECT_STREQ(text, "-5");
    int32_t value = 0;
    int16_t shortValue = 0;
    uint8_t byte = 0;
    EXPECT_TRUE(list.GetLong(0, value));
    EXPECT_TRUE(list.GetShort(0, shortValue));
    EXPECT_TRUE(list.GetByte(0, byte));
    EXPECT_EQ(value, -5);
    EXPECT_EQ(shortValue, -5);
    // -5 cut to its low 8 bits is 256 - 5 = 251, or 0xFB.
    EXPECT_EQ(byte, 0xFB);
}

struct NumberCase {
    const char* text;
    int32_t value;
    int16_t shortValue;
    uint8_t byteValue;
};

class DataListNumber : public testing::TestWithParam<NumberCase> {};

// The getters answer true even for text without a number and then store 0. Starting at 77, which
// no row expects, shows that the output was really written.
TEST_P(DataListNumber, ReadsTheLeadingDecimalNumber) {
    clDataList list;
    list.AddString(GetParam().text);
    int32_t value = 77;
    int16_t shortValue = 77;
    uint8_t byteValue = 77;
    EXPECT_TRUE(list.GetLong(0, value));
    EXPECT_TRUE(list.GetShort(0, shortValue));
    EXPECT_TRUE(list.GetByte(0, byteValue));
    EXPECT_EQ(value, GetParam().value);
    EXPECT_EQ(shortValue, GetParam().shortValue);
    EXPECT_EQ(byteValue, GetParam().byteValue);
}

// Narrow reads keep the low bits: 70000 is 0x11170, so 16 bits give 0x1170 = 4464 and 8 bits give
// 0x70. 4294967297 is 2^32 + 1 and wraps to 1. In "- 5" the space after the sign ends the number,
// which gives 0.
INSTANTIATE_TEST_SUITE_P(Table, DataListNumber,
                         testing::Values(NumberCase{"123", 123, 123, 123}, NumberCase{"  \t+42x", 42, 42, 42},
                                         NumberCase{"-2147483648", INT32_MIN, 0, 0}, NumberCase{"70000", 70000, 4464, 0x70},
                                         NumberCase{"-1", -1, -1, 0xFF}, NumberCase{"abc", 0, 0, 0},
                                         NumberCase{"", 0, 0, 0}, NumberCase{"- 5", 0, 0, 0},
                                         NumberCase{"4294967297", 1, 1, 1}));

TEST(DataList, ReadingAWrongKindOrPositionAnswersFalseAndLeavesTheOutput) {
    // Two elements: 'L' with a big-endian 32-bit 7, then 'b' with a big-endian length of 2 and its
    // two bytes. Position 2 is therefore already past the end.
    uint8_t raw[] = {'L', 0, 0, 0, 7, 'b', 0, 0, 0, 2, 1, 2};
    clDataList list;
    ASSERT_TRUE(list.FromBuffer(raw, sizeof(raw)));
    int32_t value = 9;
    EXPECT_FALSE(list.GetLong(0, value));  // an integer element is not a number text
    EXPECT_FALSE(list.GetLong(1, value));
    EXPECT_FALSE(list.GetLong(2, value));
    EXPECT_EQ(value, 9);
    // The requested size must match the stored one exactly; on a mismatch not even the two
    // available bytes are copied.
    uint8_t four[4] = {9, 9, 9, 9};
    EXPECT_FALSE(list.GetBinary(1, four, 4));  // binary of 2 bytes, not 4
    EXPECT_EQ(four[0], 9);
    uint8_t two[2] = {};
    EXPECT_TRUE(list.GetBinary(1, two, 2));
    EXPECT_EQ(two[1], 2);
    clDataList* nested = nullptr;
    EXPECT_FALSE(list.GetListPtr(0, nested));
    EXPECT_EQ(list.GetElement(2), nullptr);
    ASSERT_NE(list.GetElement(0), nullptr);
    EXPECT_EQ(list.GetElement(0)->GetType(), CLDATA_LONG);
    EXPECT_EQ(static_cast<clDataLong*>(list.GetElement(0))->Value(), 7);
}

TEST(DataList, GetStringIntoASmallBufferCutsAndAnswersFalse) {
    clDataList list;
    list.AddString("abcd");
    list.AddString("abc");
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // "abcd" needs 5 bytes with its terminator. The cut text is still terminated, which the
    // comparison of 4 bytes, including the final zero, checks.
    EXPECT_FALSE(list.GetString(0, buffer, sizeof(buffer)));
    EXPECT_EQ(std::memcmp(buffer, "abc", 4), 0);
    // Three letters and the terminator just fill the buffer, which counts as success.
    char exact[4] = {};
    EXPECT_TRUE(list.GetString(1, exact, sizeof(exact)));
    EXPECT_STREQ(exact, "abc");
    clDataStr text;
    EXPECT_TRUE(list.GetString(0, text));
    EXPECT_STREQ(text.Text().c_str(), "abcd");
}

TEST(DataList, ToBufferFollowsTheTwoCallRule) {
    clDataList list;
    list.AddString("ab");
    EXPECT_FALSE(list.ToBuffer(nullptr, nullptr));
    // The written form is the kind byte 's', the two letters and a terminator, 4 bytes in all. Too
    // small a buffer and a null one both answer that size.
    uint32_t size = 2;
    uint8_t small[2] = {};
    EXPECT_FALSE(list.ToBuffer(small, &size));
    EXPECT_EQ(size, 4u);
    size = 0;
    EXPECT_FALSE(list.ToBuffer(nullptr, &size));
    EXPECT_EQ(size, 4u);
    uint8_t buffer[4] = {};
    // The size still holds the 4 from the query above, as the second call of the rule requires.
    EXPECT_TRUE(list.ToBuffer(buffer, &size));
    EXPECT_EQ(Bytes(buffer, buffer + size), (Bytes{'s', 'a', 'b', 0}));

    clDataList copy;
    EXPECT_FALSE(copy.FromBuffer(nullptr, 4));
    EXPECT_TRUE(copy.FromBuffer(buffer, size));
    EXPECT_EQ(Written(copy), Written(list));
}

TEST(DataList, AnEmptySlotOrAnUnknownKindCannotBeWritten) {
    clDataList list;
    clDataList inner;
    list.AddList(inner);
    clDataList* taken = nullptr;
    // Taking the list out leaves a slot without an element, which has no byte form.
    ASSERT_TRUE(list.TakeList(0, taken));
    uint32_t size = 99;
    EXPECT_FALSE(list.ToBuffer(nullptr, &size));
    // Size 0 tells this failure from a size query, which also returns false but gives the needed
    // size.
    EXPECT_EQ(size, 0u);
    // TakeList passes ownership to the caller.
    delete taken;
}

TEST(DataList, DeepCopySharesOnlyReferences) {
    const char* shared = "kept elsewhere";
    // Declared before the lists, so the target outlives the references that point to it.
    clDataStr target("target");
    clDataList list;
    list.AddString("a");
    uint8_t bytes[] = {1, 2, 3};
    list.AddBinary(bytes, 3);
    clDataList inner;
    inner.AddString("c");
    list.AddList(inner);
    list.push_back(new clDataStrRef(shared));
    list.push_back(new clDataRef(&target));

    clDataList copy(list);
    ASSERT_EQ(copy.Count(), 5u);
    EXPECT_EQ(Written(copy), Written(list));
    EXPECT_NE(copy.GetElement(0), list.GetElement(0));
    EXPECT_NE(copy.GetElement(2), list.GetElement(2));
    // Compares addresses, not letters: the copied reference must point to the same text.
    EXPECT_EQ(static_cast<clDataStrRef*>(copy.GetElement(3))->Text(), shared);
    EXPECT_EQ(static_cast<clDataRef*>(copy.GetElement(4))->Target(), &target);

    clDataList assigned;
    // The old element must be gone after the assignment, or the written bytes would differ.
    assigned.AddString("old");
    assigned = list;
    EXPECT_EQ(Written(assigned), Written(list));
    clDataList& same = assigned;  // a self-assignment the compiler can't see
    // Clearing the target before copying would lose all five elements here.
    assigned = same;
    EXPECT_EQ(assigned.Count(), 5u);
}

TEST(DataList, AssigningFromOwnElementKeepsItWhole) {
    clDataList list;
    clDataList inner;
    inner.AddString("x");
    list.AddList(inner);
    clDataList* nested = nullptr;
    ASSERT_TRUE(list.GetListPtr(0, nested));
    // The source lives inside the list being replaced, so freeing the old elements before the copy
    // is made would destroy it. The result is the inner list's string itself, no longer nested.
    list = *nested;
    EXPECT_EQ(Written(list), (Bytes{'s', 'x', 0}));
}

TEST(DataList, GetListAndGetBinaryCopyTheElement) {
    clDataBin source;
    source.Assign("\x05\x06", 2);
    clDataList inner;
    inner.AddString("c");
    clDataList list;
    list.AddBinary(source);
    list.AddList(inner);
    clDataBin binary;
    // The old contents of both outputs must be replaced, not added to.
    binary.Assign("old", 3);
    EXPECT_TRUE(list.GetBinary(0, binary));
    EXPECT_EQ(Bytes(binary.Bytes().begin(), binary.Bytes().end()), (Bytes{5, 6}));
    clDataList copied;
    copied.AddString("old");
    EXPECT_TRUE(list.GetList(1, copied));
    EXPECT_EQ(Written(copied), Written(inner));
    clDataList* pointer = nullptr;
    ASSERT_TRUE(list.GetListPtr(1, pointer));
    // GetListPtr gives the element inside the list, while GetList filled a separate object.
    EXPECT_NE(pointer, &copied);
    EXPECT_FALSE(list.GetList(0, copied));
    EXPECT_FALSE(list.GetBinary(1, binary));
}

TEST(DataList, ListAndBinaryPointersFollowAReference) {
    clDataList inner;
    inner.AddString("c");
    clDataBin binary;
    binary.Assign("\x01\x02", 2);
    clDataList list;
    // The references hold addresses of local objects declared before the list, so these outlive
    // it.
    list.push_back(new clDataRef(&inner));
    list.push_back(new clDataRef(&binary));
    clDataList* listOut = nullptr;
    clDataBin* binaryOut = nullptr;
    EXPECT_TRUE(list.GetListPtr(0, listOut));
    EXPECT_TRUE(list.GetBinaryPtr(1, binaryOut));
    EXPECT_EQ(listOut, &inner);
    EXPECT_EQ(binaryOut, &binary);
    clDataList copied;
    EXPECT_FALSE(list.GetList(0, copied));  // only a real list element is copied
}

TEST(DataList, TakeListHandsTheListOverAndEmptiesItsSlot) {
    clDataList list;
    clDataList inner;
    inner.AddString("c");
    list.AddString("a");
    list.AddList(inner);
    clDataList* taken = new clDataList();
    ASSERT_TRUE(list.TakeList(1, taken));
    EXPECT_EQ(Written(*taken), (Bytes{'s', 'c', 0}));
    // The slot stays in place, so the positions of other elements don't shift.
    EXPECT_EQ(list.Count(), 2u);
    clDataList* again = nullptr;
    EXPECT_FALSE(list.GetListPtr(1, again));
    EXPECT_FALSE(list.TakeList(1, again));
    EXPECT_FALSE(list.TakeList(0, again));
    // A null element can thus mean an emptied slot as well as a position past the end.
    EXPECT_EQ(list.GetElement(1), nullptr);
    delete taken;
}

TEST(DataList, PositionsBelowHalfWalkForwardTheOthersBackFromTheEnd) {
    // A position below count / 2 is returned as it is; otherwise the result is position - count, a
    // walk back from the end. For 5 elements 5 / 2 is 2, so position 2 gives 2 - 5 = -3.
    EXPECT_EQ(clDataListWalk(4, 1), 1);
    EXPECT_EQ(clDataListWalk(4, 3), -1);
    EXPECT_EQ(clDataListWalk(4, 2), -2);
    EXPECT_EQ(clDataListWalk(5, 1), 1);
    EXPECT_EQ(clDataListWalk(5, 2), -3);
    EXPECT_EQ(clDataListWalk(1, 0), -1);
    clDataList list;
    for (int32_t i = 0; i < 4; ++i)
        list.AddLong(i);
    // With four elements this reads two positions by each direction of the walk.
    for (uint32_t position = 0; position < 4; ++position) {
        int32_t value = -1;
        EXPECT_TRUE(list.GetLong(position, value));
        EXPECT_EQ(value, static_cast<int32_t>(position));
    }
}

TEST(DataList, SizeAndCount) {
    clDataList list;
    list.AddString("abc");
    list.AddBinary("\x01\x02", 2);
    clDataList inner;
    inner.AddString("de");
    list.AddList(inner);
    uint8_t raw[] = {'L', 0, 0, 0, 1};
    clDataList parsed;
    ASSERT_TRUE(parsed.FromBuffer(raw, sizeof(raw)));
    list.AddList(parsed);
    EXPECT_EQ(list.Count(), 4u);
    // Size adds up the contents alone: 3 letters, 2 binary bytes, 2 letters in the nested list and
    // 4 bytes for the integer, 11 in all. Kind bytes, lengths and terminators don't count. Count,
    // by contrast, takes each nested list as one element.
    EXPECT_EQ(list.Size(), 3u + 2u + 2u + 4u);
}

TEST(DataList, AFailedElementAllocationAppendsNothing) {
    clDataList list;
    OnlineTest::FailAllocationsAfter(0);
    list.AddString("a");
    // Allocation is restored before the check, so that the test framework can allocate again.
    OnlineTest::StopFailingAllocations();
    EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
