/*
 * Runs FormatConnectAddress over a table of address formats and account names, with a fixed game
 * name as the second text. Each row gives the expected verdict and the exact address, so
 * percent-encoding, refused conversions and the length limit go through one test body.
 */
#include "net/vexlink/RefreshConfigurationAddress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ENetworkVexlink;

struct AddressCase {
    const char* name;
    std::string format;
    std::string account;
    bool accepted;
    std::string address;
};

class ConnectAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(ConnectAddress, TwoTextsAreFilledEncodedAndEveryOtherConversionIsRefused) {
    const AddressCase& row = GetParam();
    // Starts with a leftover text, so that a refused row, which expects an empty address, proves
    // the output is cleared.
    std::string address = "old";
    EXPECT_EQ(FormatConnectAddress(row.format, row.account, "Ashgrove Gold", address), row.accepted);
    EXPECT_EQ(address, row.address);
}

// One byte below the limit. Filling "%s" with "a" reaches the limit exactly and is accepted; "a b"
// becomes the five bytes "a%20b" and ends four over it, so the length after encoding is what
// counts.
const std::string Long(MaxConfigurationAddress - 1, 'x');

INSTANTIATE_TEST_SUITE_P(
    Formats, ConnectAddress,
    testing::Values(
        AddressCase{"AccountAndGame", "https://host/%s/%s", "a b", true, "https://host/a%20b/Ashgrove%20Gold"},
        AddressCase{"Reserved", "https://host/?a=%s", "x/y?z&w=%#\xC3\xA9", true,
                    "https://host/?a=x%2Fy%3Fz%26w%3D%25%23%C3%A9"},
        AddressCase{"Unreserved", "https://host/%s", "Az09-._~", true, "https://host/Az09-._~"},
        AddressCase{"NoConversion", "https://host/mp.cfg", "a", true, "https://host/mp.cfg"},
        AddressCase{"OneText", "https://host/%s.cfg", "me", true, "https://host/me.cfg"},
        AddressCase{"WritesToMemory", "https://host/%s%n", "a", false, ""},
        AddressCase{"Number", "https://host/%d/%s", "a", false, ""},
        AddressCase{"ThirdText", "https://%s/%s/%s", "a", false, ""},
        AddressCase{"Percent", "https://host/%%/%s", "a", false, ""},
        AddressCase{"EncodedByte", "https://host/a%20b", "a", false, ""},
        AddressCase{"TrailingPercent", "https://host/%", "a", false, ""},
        AddressCase{"Width", "https://host/%10s", "a", false, ""},
        AddressCase{"AtTheLimit", Long + "%s", "a", true, Long + "a"},
        AddressCase{"OverTheLimit", Long + "%s", "a b", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
