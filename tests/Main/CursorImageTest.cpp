/*
 * Feeds cursor texts to the reader: a small valid image compared bit by bit, a table of malformed
 * ones, and the files of the bundled cursor folder. A text is a header "cursor width height hotX
 * hotY" followed by one line of X, O or . for each pixel row.
 */
#include "Main/Framework/CursorImage.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

bool Read(const std::string& text, Framework::CCursorImage& image) {
    return Framework::ReadCursorImage(text.data(), text.size(), image);
}

TEST(CursorImage, ReadsMasksAndHotSpot) {
    const std::string text =
        "# a comment\r\n"
        "cursor 8 2 7 1\r\n"
        "X.O....X\r\n"
        "OOOOOOOO\r\n";
    Framework::CCursorImage image;
    ASSERT_TRUE(Read(text, image));
    EXPECT_EQ(image.width, 8);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.hotX, 7);
    EXPECT_EQ(image.hotY, 1);
    // Leftmost pixel in the high bit; AND marks clear pixels, XOR white ones.
    EXPECT_EQ(image.andMask, (std::vector<uint8_t>{0x5E, 0x00}));
    // In the first row, X.O....X, pixels 1 and 3 to 6 are clear, so the AND byte is 01011110 =
    // 0x5E; the O at 2 makes the XOR byte 00100000 = 0x20. An X sets neither bit.
    EXPECT_EQ(image.xorMask, (std::vector<uint8_t>{0x20, 0xFF}));
}

TEST(CursorImage, RejectsMalformedFiles) {
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"no header", "XXXXXXXX\n"},
        {"width not a multiple of 8", "cursor 7 1 0 0\nXXXXXXX\n"},
        {"too wide", "cursor 72 1 0 0\n"},
        {"no height", "cursor 8 0 0 0\n"},
        {"hot spot outside", "cursor 8 1 8 0\nXXXXXXXX\n"},
        {"negative hot spot", "cursor 8 1 -1 0\nXXXXXXXX\n"},
        {"short row", "cursor 8 1 0 0\nXXXXXXX\n"},
        {"missing row", "cursor 8 2 0 0\nXXXXXXXX\n"},
        {"extra row", "cursor 8 1 0 0\nXXXXXXXX\nXXXXXXXX\n"},
        {"bad pixel", "cursor 8 1 0 0\nXXXXXXX#\n"},
        {"header tail", "cursor 8 1 0 0 1\nXXXXXXXX\n"},
    };
    for (const Case& c : cases) {
        Framework::CCursorImage image;
        // A marker no valid header could produce, as 99 is not a multiple of 8; a failed read must
        // leave it alone.
        image.width = 99;
        EXPECT_FALSE(Read(c.text, image)) << c.name;
        EXPECT_EQ(image.width, 99) << c.name;
    }
    Framework::CCursorImage image;
    EXPECT_FALSE(Framework::ReadCursorImage(nullptr, 0, image));
}

TEST(CursorImage, EveryBundledCursorReads) {
    const std::filesystem::path folder = QNTest::TestDataDir() / ".." / ".." / "data" / "cursors";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        Framework::CCursorImage image;
        EXPECT_TRUE(Read(bytes.str(), image)) << entry.path();
        ++count;
    }
    // Keeps an empty folder from passing unnoticed; adding or removing a cursor means changing
    // this number.
    EXPECT_EQ(count, 28);
}

}  // namespace
