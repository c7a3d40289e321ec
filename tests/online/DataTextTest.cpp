/*
 * Checks how a clDataList is shown as text: compact on one line, printed to standard output, and
 * indented with or without nested lists. The fixture builds one list of mixed elements that all
 * the rendering tests share. A separate test covers element sizes and copying a binary out.
 */
#include "online/DataList.h"

#include "OnlineBytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using OnlineTest::CompactText;

// A list with one element of every kind: "a", a nested ["c" 258], 4 bytes,
// 3 bytes, the integer -7, a text reference and a reference to a binary.
class DataTexts : public testing::Test {
protected:
    void SetUp() override {
        // Two bytes are shown as a signed little-endian number: FE FF is 0xFFFE, which gives b-2.
        m_binary.Assign("\xFE\xFF", 2);
        m_list.AddString("a");
        clDataList inner;
        inner.AddString("c");
        inner.AddBinary("\x02\x01", 2);
        m_list.AddList(inner);
        // As a little-endian number this is 0x80000001, shown as -2147483647. The three-byte
        // binary after it is shown by its length alone.
        m_list.AddBinary("\x01\x00\x00\x80", 4);
        m_list.AddBinary("\x01\x02\x03", 3);
        // An 'L' integer is most significant byte first, so FF FF FF F9 is -7. Parsing puts it
        // inside a list, hence the brackets in "[ L-7 ]".
        const uint8_t integer[] = {'L', 0xFF, 0xFF, 0xFF, 0xF9};
        clDataList parsed;
        ASSERT_TRUE(parsed.FromBuffer(integer, sizeof(integer)));
        m_list.AddList(parsed);
        m_list.push_back(new clDataStrRef("r"));
        m_list.push_back(new clDataRef(&m_binary));
    }

    // Must stay declared before m_list: members are destroyed in reverse order, and the list
    // refers to this binary.
    clDataBin m_binary;
    clDataList m_list;
};

TEST_F(DataTexts, CompactText) {
    EXPECT_EQ(CompactText(m_list),
              "[\"a\" [\"c\"  b258 ] b-2147483647 ... 3 ...[ L-7 ]\"r\"  b-2 ]");
}

TEST_F(DataTexts, PrintWritesTheCompactTextToStandardOutput) {
    testing::internal::CaptureStdout();
    m_list.Print();
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), CompactText(m_list));
}

TEST_F(DataTexts, IndentedShowsTheTopLevelOnlyAndNoBinaries) {
    ExtAlloc::string text;
    // The second argument is the starting indent: 1 puts one space before the brackets and three
    // before the entries.
    m_list.AppendIndented(text, 1);
    EXPECT_STREQ(text.c_str(),
                 " [\n"
                 "   String->{a}\n"
                 "   StringRef->{r}\n"
                 " ]\n");
}

TEST_F(DataTexts, IndentedTreeShowsNestedLists) {
    ExtAlloc::string text;
    m_list.AppendIndentedTree(text, 0);
    EXPECT_STREQ(text.c_str(),
                 "[\n"
                 "  String->{a}\n"
                 "  [\n"
                 "    String->{c}\n"
                 "  ]\n"
                 "  [\n"
                 "    Long->{-7}\n"
                 "  ]\n"
                 "  StringRef->{r}\n"
                 "]\n");
}

TEST(DataText, SizesOfEveryKind) {
    clDataStrRef reference("four");
    clDataRef forward(&reference);
    EXPECT_EQ(reference.Size(), 4u);
    EXPECT_EQ(forward.Size(), 4u);
    clDataBin binary;
    // One byte of room is too little for three, so the first CopyOut fails but sets size to 3,
    // which lets the second call succeed.
    uint32_t size = 1;
    uint8_t out[3] = {};
    binary.Assign("\x01\x02\x03", 3);
    EXPECT_FALSE(binary.CopyOut(out, size));
    EXPECT_EQ(size, 3u);
    EXPECT_TRUE(binary.CopyOut(out, size));
    EXPECT_EQ(out[2], 3);
}

}  // namespace
