/*
 * Pins down the byte layout of message headers and the check of their size field. The first part
 * feeds sizes at the limits and compares both the answer and the text printed to standard output;
 * the second sets each field and looks at the raw bytes.
 */
#include "online/MessageHeader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct SizeCase {
    uint32_t size;
    uint32_t available;
    bool ok;
    const char* output;
};

void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << "size " << c.size << " of " << c.available;
}

class HeaderCheckSize : public testing::TestWithParam<SizeCase> {};

TEST_P(HeaderCheckSize, AcceptsSixUpToThreeMillion) {
    uint8_t header[GSHEADERSIZE] = {};
    GSHeader::SetSize(header, GetParam().size);
    testing::internal::CaptureStdout();
    bool ok = GSHeaderCheckSize(header, GetParam().available);
    // Pushes buffered output into the capture before it is read.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), GetParam().output);
    EXPECT_EQ(ok, GetParam().ok);
}

// A size of 6 with 5 bytes available is false without any text: the message is incomplete, not
// malformed. 0xFFFFFF is the largest value three bytes can hold.
INSTANTIATE_TEST_SUITE_P(Table, HeaderCheckSize,
                         testing::Values(SizeCase{5, 6, false, "On a lSize<GSHEADERSIZE\n"},
                                         SizeCase{3000001, 6, false, "On a lSize>MAXMESSAGESIZE\n"},
                                         SizeCase{3000000, 6, true, ""}, SizeCase{6, 6, true, ""},
                                         SizeCase{6, 5, false, ""}, SizeCase{0xFFFFFF, 6, false, "On a lSize>MAXMESSAGESIZE\n"}));

TEST(MessageHeader, FieldsTravelWhereTheTableSays) {
    // The low five bits of byte 3 start out set, to show that changing the class leaves them
    // alone.
    uint8_t header[GSGAMEHEADERSIZE] = {0, 0, 0, 0x1F, 0, 0, 0};
    GSHeader::SetSize(header, 0x012345);
    GSHeader::SetClass(header, MSGCLASS_ENCRYPTED);
    // The excess bits of 0xFF must not reach the class in bits 7 and 6; reading back gives 0x3F.
    GSHeader::SetFlag(header, 0xFF);
    GSHeader::SetId(header, 209);
    GSHeader::SetSource(header, 4);
    GSHeader::SetDestination(header, 1);
    EXPECT_EQ(header[0], 0x01);
    EXPECT_EQ(header[1], 0x23);
    EXPECT_EQ(header[2], 0x45);
    EXPECT_EQ(header[3], 0x80 | 0x20 | 0x1F);
    EXPECT_EQ(header[4], 209);
    // Source in the high half, destination in the low half: 4 and 1 give 0x41.
    EXPECT_EQ(header[5], 0x41);
    EXPECT_EQ(GSHeader::GetClass(header), MSGCLASS_ENCRYPTED);
    EXPECT_EQ(GSHeader::GetFlag(header), 0x3F);
    EXPECT_EQ(GSHeader::GetSource(header), 4);
    EXPECT_EQ(GSHeader::GetDestination(header), 1);
    GSHeader::SetClass(header, MSGCLASS_GAME);  // clears the flag bit, keeps bits 4-0
    EXPECT_EQ(header[3], 0x40 | 0x1F);
    // The sender takes bytes 5 and 6, low byte first, unlike the size. It overwrites source and
    // destination, so a header carries one or the other.
    GSHeader::SetSender(header, 0x1234);
    EXPECT_EQ(header[5], 0x34);
    EXPECT_EQ(header[6], 0x12);
    EXPECT_EQ(GSHeader::GetSender(header), 0x1234);
}

}  // namespace
