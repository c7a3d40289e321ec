/*
 * Checks the lookup from message ids to names in three tables: short router names, long router
 * names and lobby names. An id without a name comes back as its decimal number, which the tests
 * use to count the named entries.
 */
#include "online/MessageNames.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>

namespace {

std::string ShortName(uint32_t id) {
    // Exactly the advertised size; a test below requires the longest name plus its terminator to
    // fill it.
    char buffer[GSMESSAGETYPENAME_SIZE];
    GSMessageTypeName(id, buffer);
    return buffer;
}

std::string LongName(uint32_t id) {
    // The lookup has to append. If it replaced the text, skipping two characters below would cut
    // into the name and the comparison would fail.
    ExtAlloc::string text("> ");
    TraceRouterMessageName(id, text);
    return text.c_str() + 2;
}

std::string LobbyName(uint32_t id) {
    ExtAlloc::string text;
    TraceLobbyMessageName(id, text);
    return text.c_str();
}

// The first character is enough, as the names begin with a letter.
bool IsNumber(const std::string& text) {
    return !text.empty() && std::isdigit(static_cast<unsigned char>(text[0]));
}

struct NameCase {
    uint32_t id;
    const char* shortName;
    const char* longName;
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << "id " << c.id;
}

class RouterNames : public testing::TestWithParam<NameCase> {};

TEST_P(RouterNames, ShortAndLongForms) {
    EXPECT_EQ(ShortName(GetParam().id), GetParam().shortName);
    EXPECT_EQ(LongName(GetParam().id), GetParam().longName);
}

// Only the low 8 bits of a router id count: 0x126 is 256 + 38 and gives the name of 38. Ids 216
// and 220 have a long name but no short one.
INSTANTIATE_TEST_SUITE_P(Table, RouterNames,
                         testing::Values(NameCase{38, "GSSUCCESS", "GSSUCCESS"}, NameCase{6, "6", "6"},
                                         NameCase{216, "216", "UPDATEPLAYERGROUPPING"},
                                         NameCase{220, "220", "ROUTERGLOBALSTATS"}, NameCase{0x126, "GSSUCCESS", "GSSUCCESS"},
                                         NameCase{65, "UPDATEADVERTISMEMENTS", "UPDATEADVERTISMEMENTS"},
                                         NameCase{199, "GETPERSISTANTGROUPINFO", "GETPERSISTANTGROUPINFO"},
                                         NameCase{0, "0", "0"}, NameCase{255, "255", "255"}));

TEST(MessageNames, TablesHoldTheirNumberOfNames) {
    int shortNames = 0;
    int longNames = 0;
    size_t longest = 0;
    for (uint32_t id = 0; id < 256; ++id) {
        std::string name = ShortName(id);
        shortNames += !IsNumber(name);
        longNames += !IsNumber(LongName(id));
        longest = std::max(longest, name.size());
    }
    // The two totals differ by two, matching ids 216 and 220 in the table above. Adding a name
    // means changing these numbers.
    EXPECT_EQ(shortNames, 128);
    EXPECT_EQ(longNames, 130);
    EXPECT_EQ(longest, GSMESSAGETYPENAME_SIZE - 1);
    int lobbyNames = 0;
    // Covers the whole 16-bit range, since lobby ids are not limited to one byte.
    for (uint32_t id = 0; id < 0x10000; ++id)
        lobbyNames += !IsNumber(LobbyName(id));
    EXPECT_EQ(lobbyNames, 63);
}

TEST(MessageNames, LobbyNamesByTheLow16Bits) {
    EXPECT_EQ(LobbyName(1), "1");
    EXPECT_EQ(LobbyName(252), "252");
    EXPECT_EQ(LobbyName(21), "LB_LOBBYLOGIN");
    EXPECT_EQ(LobbyName(38), "GSSUCCESS");
    EXPECT_EQ(LobbyName(0x10000 + 251), "LB_GETBASICLOBBIESINFO");
    // 0x12345 is cut to 0x2345 before the lookup, and the number printed is the cut one, 9029.
    EXPECT_EQ(LobbyName(0x12345), "9029");
}

}  // namespace
