/*
 * Exercises the platform layer through its public functions: registry reads, the clock, the SSE
 * control register and the folder calls. The registry tests need no real registry, because the
 * reader takes its hives from .reg text files in the folder named by QN_REGISTRY_DIR. Scope 0
 * reads the machine file, 1 the user file, and 2 the user file first and then the machine file.
 * The environment variable, the floating point mode and the current folder outlive a single test,
 * so a test that changes one has to put it back.
 */
#include "core/PlatformUtils.h"
#include "core/Registry.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

constexpr const char* ProductKey = "Software\\Quarnel\\The Dorvains - Ashgrove";

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to be set before the first read of a test, since it is what leads the reader to the
        // two files written below.
        setenv("QN_REGISTRY_DIR", m_folder.Path().c_str(), 1);
        m_folder.WriteFile("LocalMachine.reg",
                           "[Software\\Quarnel\\The Dorvains - Ashgrove]\n"
                           "\"ForceFFP\"=dword:00000001\n"
                           "[Software\\Quarnel\\The Dorvains - Ashgrove\\Development]\n"
                           "\"MachineOnly\"=dword:0000002a\n"
                           "\"Both\"=dword:00000001\n"
                           "\"Language\"=\"de\"\n"
                           "\"Quoted\"=\"a \\\"b\\\" c\\\\d\"\n");
        // The key is in lower case here while the lookups use mixed case, so user values are found
        // only if key names compare without case. "MachineOnly" and "Language" swap their types
        // between the hives, which lets the tests tell a missing value from one of the wrong type.
        m_folder.WriteFile("CurrentUser.reg",
                           "[software\\quarnel\\the dorvains - ashgrove\\development]\n"
                           "\"Both\"=dword:00000002\n"
                           "\"UserOnly\"=dword:00000003\n"
                           "\"MachineOnly\"=\"text\"\n"
                           "\"Language\"=dword:00000001\n");
    }
    // Runs before m_folder is destroyed, so the variable doesn't go on naming this test's folder.
    void TearDown() override { unsetenv("QN_REGISTRY_DIR"); }

    QNTest::TempDir m_folder;
};

// One expected read; value counts only when found is true.
struct DwordCase {
    int32_t scope;
    const char* name;
    bool found;
    uint32_t value;
};

TEST_F(Registry, ScopesChooseTheHive) {
    // "MachineOnly" is 0x2a, so 42, for the machine, but text for the user: scope 1 finds nothing
    // and scope 2 moves on to 42. "Both" is 1 for the machine and 2 for the user, and scope 2
    // takes the user's. Scopes 3 and -1 are out of range and fail even for a name both hives hold.
    const DwordCase cases[] = {
        {QN::RegistryLocalMachine, "MachineOnly", true, 42}, {QN::RegistryCurrentUser, "MachineOnly", false, 0},
        {QN::RegistryUserThenMachine, "MachineOnly", true, 42}, {QN::RegistryLocalMachine, "Both", true, 1},
        {QN::RegistryCurrentUser, "Both", true, 2},          {QN::RegistryUserThenMachine, "Both", true, 2},
        {QN::RegistryLocalMachine, "UserOnly", false, 0},    {QN::RegistryUserThenMachine, "UserOnly", true, 3},
        {3, "Both", false, 0},                               {-1, "Both", false, 0},
        {QN::RegistryUserThenMachine, "Missing", false, 0},
        // A value of another type in the current user's hive is no value there.
        {QN::RegistryCurrentUser, "Language", true, 1},       {QN::RegistryUserThenMachine, "Language", true, 1},
    };
    for (const DwordCase& c : cases) {
        // A marker that no case expects: a failed read must leave the caller's variable as it was.
        uint32_t value = 0xDEAD;
        EXPECT_EQ(QN::ReadRegistryDword(c.scope, ProductKey, "Development", c.name, value), c.found)
            << c.scope << " " << c.name;
        EXPECT_EQ(value, c.found ? c.value : 0xDEADu) << c.scope << " " << c.name;
    }
}

TEST_F(Registry, KeyPathsJoinWithOneBackslash) {
    uint32_t value = 0;
    // "ForceFFP" sits directly under the product key, so a null or empty subkey must read that key
    // itself, with no backslash added.
    EXPECT_TRUE(QN::ReadRegistryDword(0, ProductKey, nullptr, "ForceFFP", value));
    EXPECT_TRUE(QN::ReadRegistryDword(0, ProductKey, "", "ForceFFP", value));
    // A key that already ends in a backslash must not get a second one before "Development".
    std::string withSlash = std::string(ProductKey) + "\\";
    EXPECT_TRUE(QN::ReadRegistryDword(0, withSlash.c_str(), "Development", "MachineOnly", value));
    EXPECT_FALSE(QN::ReadRegistryDword(0, nullptr, "Development", "MachineOnly", value));
    EXPECT_FALSE(QN::ReadRegistryDword(0, "", "Development", "MachineOnly", value));
    EXPECT_FALSE(QN::ReadRegistryDword(0, ProductKey, "Development", nullptr, value));
    EXPECT_FALSE(QN::ReadRegistryDword(0, ProductKey, "Development", "", value));
    // An overlong key has to end in a plain false.
    std::string longKey(600, 'k');
    EXPECT_FALSE(QN::ReadRegistryDword(0, longKey.c_str(), "Development", "MachineOnly", value));
}

// The two readers treat their output differently on failure: the DWORD reader keeps the old 77,
// while the string reader empties the buffer, so "junk" becomes "".
TEST_F(Registry, TypesMustMatch) {
    uint32_t value = 77;
    EXPECT_FALSE(QN::ReadRegistryDword(0, ProductKey, "Development", "Language", value));
    EXPECT_EQ(value, 77u);
    char text[16] = "junk";
    EXPECT_FALSE(QN::ReadRegistryString(0, ProductKey, "Development", "MachineOnly", text, sizeof text));
    EXPECT_STREQ(text, "");
}

TEST_F(Registry, StringsAreCutToTheBuffer) {
    char text[32];
    EXPECT_TRUE(QN::ReadRegistryString(0, ProductKey, "Development", "Language", text, sizeof text));
    EXPECT_STREQ(text, "de");
    EXPECT_TRUE(QN::ReadRegistryString(0, ProductKey, "Development", "Quoted", text, sizeof text));
    EXPECT_STREQ(text, "a \"b\" c\\d");
    // Four bytes hold three characters and the terminator, so the text is cut to a, space, quote.
    // A cut string still counts as success, so callers can't learn of the cut from the result.
    char small[4];
    EXPECT_TRUE(QN::ReadRegistryString(0, ProductKey, "Development", "Quoted", small, sizeof small));
    EXPECT_STREQ(small, "a \"");
    // The buffer still holds the "Quoted" text from above; the failed read must clear it.
    EXPECT_FALSE(QN::ReadRegistryString(1, ProductKey, "Development", "Language", text, sizeof text));
    EXPECT_STREQ(text, "");
    // The current user's "Language" is a DWORD: scope 2 falls back to the local machine's text.
    EXPECT_TRUE(QN::ReadRegistryString(2, ProductKey, "Development", "Language", text, sizeof text));
    EXPECT_STREQ(text, "de");
}

// Stands outside the fixture so that no hive files exist, and therefore sets and clears the
// variable itself.
TEST(RegistryFiles, MissingHiveFilesFail) {
    QNTest::TempDir empty;
    setenv("QN_REGISTRY_DIR", empty.Path().c_str(), 1);
    uint32_t value = 5;
    EXPECT_FALSE(QN::ReadRegistryDword(2, ProductKey, "Development", "Both", value));
    EXPECT_EQ(value, 5u);
    unsetenv("QN_REGISTRY_DIR");
}

TEST(PlatformUtils, TimeNeverDecreases) {
    double previous = QN::GetTimeSeconds();
    EXPECT_GE(previous, 0.0);
    // A first reading under a minute shows that the clock counts from a point near the program's
    // start, not from a calendar date.
    EXPECT_LT(previous, 60.0);
    for (int i = 0; i < 1000; ++i) {
        double now = QN::GetTimeSeconds();
        EXPECT_GE(now, previous);
        previous = now;
    }
}

TEST(PlatformUtils, FloatingPointModeRoundsToNearestWithExceptionsMasked) {
    // Start from a different mode: round towards zero, flush to zero, divide-by-zero unmasked.
    _mm_setcsr((_mm_getcsr() & ~(_MM_ROUND_MASK | _MM_MASK_DIV_ZERO)) | _MM_ROUND_TOWARD_ZERO | _MM_FLUSH_ZERO_ON);
    QN::SetFloatingPointMode();
    // The low six bits are sticky exception flags that earlier arithmetic may have set, so they
    // are left out. 0x1F80 means all six exceptions masked, rounding to nearest, and flush to zero
    // off.
    EXPECT_EQ(_mm_getcsr() & ~0x3Fu, 0x1F80u);
    // volatile keeps the compiler from dividing at build time, where the mode under test would
    // have no effect.
    volatile float one = 1.0f;
    volatile float three = 3.0f;
    float third = one / three;
    uint32_t bits;
    std::memcpy(&bits, &third, sizeof bits);
    // Rounded to nearest, 1/3 ends in ...AB; rounding towards zero would give 0x3EAAAAAA.
    EXPECT_EQ(bits, 0x3EAAAAABu);
    volatile float zero = 0.0f;
    float infinite = one / zero;  // masked: no trap
    EXPECT_TRUE(std::isinf(infinite));
}

TEST(PlatformUtils, FolderFunctions) {
    QNTest::TempDir folder;
    std::string base = folder.Path().string();
    std::string file = folder.WriteFile("file.txt", "x").string();
    EXPECT_FALSE(QN::DirectoryExists(nullptr));
    EXPECT_FALSE(QN::DirectoryExists(""));
    EXPECT_TRUE(QN::DirectoryExists(base.c_str()));
    EXPECT_FALSE(QN::DirectoryExists(file.c_str()));

    // The backslash must be taken as a separator: the next check looks for a real folder "Sub" and
    // not for a name containing a backslash.
    std::string created = base + "\\Sub";
    EXPECT_TRUE(QN::CreateDirectory(created.c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "Sub"));
    EXPECT_TRUE(QN::DirectoryExists(created.c_str()));
    EXPECT_FALSE(QN::CreateDirectory(created.c_str()));
    // Only the last level is created; "a" doesn't exist, so "a/b" fails.
    std::string deep = base + "/a/b";
    EXPECT_FALSE(QN::CreateDirectory(deep.c_str()));
    EXPECT_FALSE(QN::CreateDirectory(""));

    // The current folder belongs to the whole process, so it is saved here and restored at the
    // end, before the temporary folder goes out of scope.
    char previous[1024];
    QN::GetCurrentDir(previous, sizeof previous);
    EXPECT_TRUE(QN::SetCurrentDir(created.c_str()));
    char current[1024];
    QN::GetCurrentDir(current, sizeof current);
    EXPECT_EQ(std::filesystem::path(current), folder.Path() / "Sub");
    // A null or empty path counts as success, unlike in CreateDirectory and DirectoryExists.
    EXPECT_TRUE(QN::SetCurrentDir(""));
    EXPECT_TRUE(QN::SetCurrentDir(nullptr));
    EXPECT_FALSE(QN::SetCurrentDir((base + "/missing").c_str()));
    char tiny[1] = {'x'};
    QN::GetCurrentDir(tiny, sizeof tiny);
    EXPECT_EQ(tiny[0], 0);
    // A path that doesn't fit gives an empty string, not a cut one as ReadRegistryString would.
    char shortBuffer[4] = {'x'};
    QN::GetCurrentDir(shortBuffer, sizeof shortBuffer);
    EXPECT_STREQ(shortBuffer, "");
    EXPECT_TRUE(QN::SetCurrentDir(previous));
}

}  // namespace
