/*
 * Checks that SelectProductTitle sets the German flag and title only for the exact lower-case
 * string "de", while longer codes, other case, an empty string and null give the English title.
 */
#include "Main/ProgramState.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramState, GermanTitleOnlyForExactlyDe) {
    const struct {
        const char* language;
        bool german;
    } cases[] = {{"de", true}, {"deu", false}, {"en", false}, {"", false}, {nullptr, false}, {"DE", false}};
    for (const auto& c : cases) {
        Framework::SelectProductTitle(c.language);
        EXPECT_EQ(Framework::g_German, c.german) << (c.language ? c.language : "(null)");
        EXPECT_STREQ(Framework::g_ProductTitle, c.german ? "DIE DORVAIN - Ashgrove" : "THE DORVAINS - Ashgrove");
    }
}

}  // namespace
