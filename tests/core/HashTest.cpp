/*
 * Pins the results of the text hash, its case-blind and path variants, and the compile-time hashed
 * name. Fixed values guard the arithmetic itself, while pairs of spellings show what each variant
 * treats as equal. Null and empty text hash to 0, so the long texts are checked to stay clear of
 * it.
 */
#include "core/Hash.h"
#include "core/HashedName.h"

#include <gtest/gtest.h>

namespace {

TEST(Hash, KnownValues) {
    EXPECT_EQ(QN::HashText("abc"), 0xF1AF0000u);
    EXPECT_EQ(QN::HashText(nullptr), 0u);
    EXPECT_EQ(QN::HashText(""), 0u);
    // A limit of 0 takes in no characters, yet the answer is 1 because the text itself is not
    // empty; 0 is kept for null and empty text.
    EXPECT_EQ(QN::HashText("abc", 0), 1u);
    EXPECT_EQ(QN::HashText("", 0), 0u);
    EXPECT_EQ(QN::HashText("abcdef", 3), QN::HashText("abc"));
    static_assert(QN::HashPath("abc") == 0xF1AF0000u);
}

TEST(Hash, HighCharactersAddNegativeValues) {
    // "\x80" adds -128: h = 0xFFFFFF80, then the high nibble is folded.
    uint32_t h = 0xFFFFFF80u;
    // 0xFFFFFF80 becomes 0x0FFFFF70: the top nibble is folded into bits 4 to 7 and then cleared.
    // Swapping the halves below gives 0xFF700FFF before the multiplication.
    h = h ^ ((h & 0xF0000000u) >> 24) ^ (h & 0xF0000000u);
    EXPECT_EQ(QN::HashText("\x80"), ((h << 16) | (h >> 16)) * 1812433253u);
}

TEST(Hash, VariantsIgnoreCaseAndSeparators) {
    struct Case {
        const char* a;
        const char* b;
        bool sameText;
        bool sameNoCase;
        bool samePath;
    };
    const Case cases[] = {
        {"Data/A.xml", "data\\a.xml", false, false, true},
        {"DATA\\A.XML", "data\\a.xml", false, true, true},
        {"data/a", "data/a", true, true, true},
        {"data/a", "data\\b", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QN::HashText(c.a) == QN::HashText(c.b), c.sameText) << c.a;
        EXPECT_EQ(QN::HashTextNoCase(c.a) == QN::HashTextNoCase(c.b), c.sameNoCase) << c.a;
        EXPECT_EQ(QN::HashPath(c.a) == QN::HashPath(c.b), c.samePath) << c.a;
    }
}

TEST(Hash, LongTextsStayNonZero) {
    const char* texts[] = {"a very long text that runs well past eight characters", "RenderIceReflections", "Snow"};
    for (const char* text : texts)
        EXPECT_NE(QN::HashText(text), 0u) << text;
}

constexpr QN::CHashedName SnowName("Snow");

TEST(Hash, HashedNameHoldsThePathHash) {
    EXPECT_STREQ(SnowName.text, "Snow");
    EXPECT_EQ(SnowName.hash, QN::HashPath("snow"));
}

}  // namespace
