/*
 * Checks how a DirectX version is found and written out: the diagnostics are asked first, the file
 * versions only when those fail, and the answer becomes a packed number and a short text. Two fake
 * queries steered by statics stand in for the real ones, and the fixture resets their results and
 * the call count before each test. The last tests use the real functions.
 */
#include "Main/Framework/DirectXVersion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using Framework::HRESULT;

// The fakes are plain functions without a context argument, so their answers live in statics.
// SetUp does not reset these three; a test that reads them sets them first.
uint32_t s_major = 0;
uint32_t s_minor = 0;
char s_letter = 0;
HRESULT s_dxDiagResult = 0;
HRESULT s_fileResult = 0;
int s_fileCalls = 0;

HRESULT FakeDxDiag(uint32_t* major, uint32_t* minor, char* letter) {
    if (s_dxDiagResult < 0)
        return s_dxDiagResult;
    *major = s_major;
    *minor = s_minor;
    *letter = s_letter;
    return 0;
}

// 8.1b is in no row of VersionCases, so an answer that came from here can be recognised.
HRESULT FakeFiles(uint32_t* major, uint32_t* minor, char* letter) {
    ++s_fileCalls;
    if (s_fileResult < 0)
        return s_fileResult;
    *major = 8;
    *minor = 1;
    *letter = 'b';
    return 0;
}

struct VersionCase {
    uint32_t major;
    uint32_t minor;
    char letter;
    uint32_t number;
    const char* text;
};

// The number holds the major version in the high 16 bits, the minor in the next 8 and the letter
// as 1 to 26 in the lowest 8: 8.1a is 0x00080101, and z is 26 = 0x1A. Capitals count as small
// letters; 0 and a space mean no letter.
const VersionCase VersionCases[] = {
    {9, 0, 'c', 0x00090003, "9.0c"}, {9, 0, 0, 0x00090000, "9.0"},   {9, 0, 'C', 0x00090003, "9.0c"},
    {8, 1, 'a', 0x00080101, "8.1a"}, {9, 0, 'z', 0x0009001A, "9.0z"}, {10, 2, ' ', 0x000A0200, "10.2"},
};

class DirectXVersionTest : public ::testing::TestWithParam<VersionCase> {
protected:
    void SetUp() override {
        s_dxDiagResult = 0;
        s_fileResult = 0;
        s_fileCalls = 0;
    }
};

TEST_P(DirectXVersionTest, NumberAndText) {
    const VersionCase& c = GetParam();
    s_major = c.major;
    s_minor = c.minor;
    s_letter = c.letter;
    uint32_t number = 0;
    char text[16];
    ASSERT_TRUE(Framework::GetDirectXVersion(&number, text, sizeof text, FakeDxDiag, FakeFiles));
    EXPECT_EQ(number, c.number);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(s_fileCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(Versions, DirectXVersionTest, ::testing::ValuesIn(VersionCases));

// A TEST_F on this fixture has no parameter, so GetParam must not be called in it.
TEST_F(DirectXVersionTest, TextSizeZeroLeavesTheTextAndCutsShortOnes) {
    s_major = 9;
    s_minor = 0;
    s_letter = 'c';
    uint32_t number = 0;
    char text[8] = "keep";
    ASSERT_TRUE(Framework::GetDirectXVersion(&number, text, 0, FakeDxDiag, FakeFiles));
    EXPECT_EQ(number, 0x00090003u);
    EXPECT_STREQ(text, "keep");
    // Three bytes hold two characters and the terminator, so "9.0c" is cut to "9.".
    ASSERT_TRUE(Framework::GetDirectXVersion(&number, text, 3, FakeDxDiag, FakeFiles));
    EXPECT_STREQ(text, "9.");
    // Both outputs may be null when only success matters.
    EXPECT_TRUE(Framework::GetDirectXVersion(nullptr, nullptr, 0, FakeDxDiag, FakeFiles));
}

TEST_F(DirectXVersionTest, FileVersionsWhenTheDiagnosticsFailAndNothingWhenBothFail) {
    s_dxDiagResult = Framework::E_FAIL;
    uint32_t number = 0;
    char text[16];
    ASSERT_TRUE(Framework::GetDirectXVersion(&number, text, sizeof text, FakeDxDiag, FakeFiles));
    EXPECT_EQ(number, 0x00080102u);
    EXPECT_STREQ(text, "8.1b");

    s_fileResult = Framework::E_FAIL;
    EXPECT_FALSE(Framework::GetDirectXVersion(&number, text, sizeof text, FakeDxDiag, FakeFiles));
    // Both outputs are cleared on failure, so the 8.1b of the call before does not linger.
    EXPECT_EQ(number, 0u);
    EXPECT_STREQ(text, "");
}

TEST(DirectXVersion, TheRenderingLayerReports90c) {
    uint32_t number = 0;
    char text[16];
    ASSERT_TRUE(Framework::GetDirectXVersion(&number, text, sizeof text));
    EXPECT_EQ(number, Framework::DirectX90c);
    EXPECT_STREQ(text, "9.0c");
    uint32_t major = 0;
    uint32_t minor = 0;
    char letter = 0;
    EXPECT_LT(Framework::GetDirectXVersionViaFileVersions(&major, &minor, &letter), 0);
}

TEST(DirectXVersion, FileVersionAnswers) {
    uint64_t version = 0;
    EXPECT_EQ(Framework::GetFileVersion(nullptr, &version), Framework::E_INVALIDARG);
    EXPECT_EQ(Framework::GetFileVersion("\\d3d9.dll", nullptr), Framework::E_INVALIDARG);
    EXPECT_EQ(Framework::GetFileVersion("\\d3d9.dll", &version), Framework::E_FAIL);
}

TEST(DirectXVersion, CompareFileVersionsMostSignificantHalfFirst) {
    struct Case {
        uint64_t a;
        uint64_t b;
        int order;
    };
    // The high half decides before the low one: 0x0004000A00000000 is newer than
    // 0x00040009FFFFFFFF. The last row would turn round if the values were compared as signed.
    const Case cases[] = {
        {0x0004000900000904, 0x0004000900000904, 0},  {0x0004000900000905, 0x0004000900000904, 1},
        {0x0004000900000903, 0x0004000900000904, -1}, {0x0004000A00000000, 0x00040009FFFFFFFF, 1},
        {0x00040008FFFFFFFF, 0x0004000900000000, -1}, {0xFFFFFFFF00000000, 0x0000000100000000, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Framework::CompareFileVersions(c.a, c.b), c.order) << std::hex << c.a << " " << c.b;
}

}  // namespace
