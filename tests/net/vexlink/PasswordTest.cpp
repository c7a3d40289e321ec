/*
 * Checks how a password is stored, read back, refused and wiped through SetPassword, GetPassword
 * and CPasswordText. The fixture gives each test its own registry folder, application information
 * and sample menu; the menu holds the scrambled values, while the key they depend on lies in a
 * file in the folder. A test can therefore change one half and leave the other alone. The last two
 * tests do without the fixture, because one needs the menu to be absent and the other needs only
 * the text class.
 */
#include "VexlinkMenu.h"
#include "online/NetTestSupport.h"

#include "net/vexlink/ApplicationInfo.h"
#include "net/vexlink/Password.h"
#include "net/vexlink/PasswordKey.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace ENetworkVexlink;
namespace fs = std::filesystem;

std::string ValueKey(int index) {
    return "Config\\Vexlink\\Password" + std::to_string(index);
}

// The result is copied into a std::string, so it outlives the local password object. The outcome
// of GetPassword is not looked at: a failed read shows up as an empty text.
std::string Stored() {
    CPasswordText password;
    GetPassword(password);
    return password.Get();
}

// The password kept through the sample menu script's option functions; the
// key file lies in the test's configuration folder.
class PasswordTest : public testing::Test {
protected:
    void SetUp() override {
        CreateApplicationInfo("en", "1.0", "Ashgrove");
        m_menu = std::make_unique<VexlinkTest::CVexlinkMenu>();
    }
    // Takes down in the reverse order of SetUp, so the application information outlives the menu.
    void TearDown() override {
        m_menu.reset();
        DestroyApplicationInfo();
    }

    OnlineTest::IsolatedRegistry m_registry;
    std::unique_ptr<VexlinkTest::CVexlinkMenu> m_menu;
};

TEST_F(PasswordTest, AStoredPasswordComesBackAndIsNotKeptInTheClear) {
    // The texts cover the edges: an ordinary one, the empty one, the longest allowed (99) and one
    // with bytes above 127 and a control character.
    for (const std::string& text : {std::string("abcdef"), std::string(""), std::string(99, 'p'),
                                    std::string("\xC3\xA4\xC3\xB6-\x01~")}) {
        ASSERT_TRUE(SetPassword(text.c_str()));
        EXPECT_EQ(Stored(), text);
    }
    ASSERT_TRUE(SetPassword("hunter22"));
    std::string values;
    for (int i = 0; i < 50; ++i) {
        // Each value must fit a signed 16-bit number. Fifty of them have room for 100 bytes,
        // enough for 99 characters and a terminator.
        const double value = m_menu->Number(ValueKey(i));
        EXPECT_GE(value, -32768.0) << i;
        EXPECT_LE(value, 32767.0) << i;
        values += std::to_string(static_cast<int>(value)) + " ";
    }
    EXPECT_FALSE(m_menu->Has(ValueKey(50)));
    EXPECT_EQ(values.find("hunter"), std::string::npos);
    EXPECT_FALSE(m_menu->Has("Config\\Vexlink\\Password"));
}

// The next run of the program reads the same key file; it is the user's alone.
TEST_F(PasswordTest, TheKeyFileIsPrivateAndServesTheNextRun) {
    const fs::path keyFile = GetPasswordKeyPath();
    EXPECT_EQ(keyFile.parent_path(), m_registry.Folder().Path());
    EXPECT_FALSE(fs::exists(keyFile));
    ASSERT_TRUE(SetPassword("abcdef"));
    ASSERT_TRUE(fs::exists(keyFile));
    EXPECT_EQ(fs::file_size(keyFile), 16u);
    EXPECT_EQ(fs::status(keyFile).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    const std::string key = QNTest::ReadFile(keyFile);
    EXPECT_EQ(Stored(), "abcdef");
    EXPECT_EQ(QNTest::ReadFile(keyFile), key) << "made once";

    // Another user's key does not read the stored values.
    OnlineTest::IsolatedRegistry otherUser;
    // The menu and its values are unchanged here; only the folder the key comes from is another
    // one.
    EXPECT_NE(Stored(), "abcdef");
}

// The first read answers from the plain option, empties it and writes the numbered values. The
// second read can then only be served by those values.
TEST_F(PasswordTest, TheOlderPlainPasswordIsAnsweredOnceThenKeptScrambled) {
    m_menu->SetText("Config\\Vexlink\\Password", "oldpass1");
    EXPECT_EQ(Stored(), "oldpass1");
    EXPECT_EQ(m_menu->Text("Config\\Vexlink\\Password"), "");
    EXPECT_TRUE(m_menu->Has(ValueKey(49)));
    EXPECT_EQ(Stored(), "oldpass1");
}

TEST_F(PasswordTest, ATextOver99CharactersIsRefusedAndNothingStored) {
    EXPECT_FALSE(SetPassword(std::string(100, 'p').c_str()));
    EXPECT_FALSE(m_menu->Has(ValueKey(0)));
    EXPECT_EQ(Stored(), "");
    ASSERT_TRUE(SetPassword("kept11"));
    // A refused text must also leave the earlier password readable.
    EXPECT_FALSE(SetPassword(std::string(250, 'q').c_str()));
    EXPECT_EQ(Stored(), "kept11");
}

TEST_F(PasswordTest, ADamagedKeyFileIsKeptAndNothingIsStored) {
    // Five bytes instead of the 16 of a whole key. The file must not be replaced by a new key.
    m_registry.Folder().WriteFile("VexlinkPasswordKey.bin", "short");
    EXPECT_FALSE(SetPassword("abcdef"));
    EXPECT_FALSE(m_menu->Has(ValueKey(0)));
    EXPECT_EQ(QNTest::ReadFile(GetPasswordKeyPath()), "short");
    // The older option stays until it can be stored.
    m_menu->SetText("Config\\Vexlink\\Password", "oldpass1");
    EXPECT_EQ(Stored(), "oldpass1");
    EXPECT_EQ(m_menu->Text("Config\\Vexlink\\Password"), "oldpass1");
}

TEST(PasswordWithoutMenu, NothingIsStoredOrRead) {
    OnlineTest::IsolatedRegistry registry;
    CreateApplicationInfo("en", "1.0", "Ashgrove");
    EXPECT_FALSE(SetPassword("abcdef"));
    EXPECT_EQ(Stored(), "");
    EXPECT_FALSE(fs::exists(GetPasswordKeyPath()));
    DestroyApplicationInfo();
}

TEST(PasswordText, HoldsAtMost99CharactersAndWipes) {
    CPasswordText text;
    EXPECT_TRUE(text.Set(std::string(99, 'a').c_str()));
    EXPECT_EQ(std::string(text.Get()), std::string(99, 'a'));
    EXPECT_FALSE(text.Set(std::string(100, 'a').c_str()));
    // A refused text leaves the object empty; the 99 characters set before do not stay.
    EXPECT_STREQ(text.Get(), "");
    EXPECT_TRUE(text.Set("abc"));
    text.Wipe();
    // Compares the whole buffer by length, since a C string comparison would stop at the first
    // zero byte and miss leftovers behind it.
    EXPECT_EQ(std::string(text.Buffer(), CPasswordText::BufferSize), std::string(CPasswordText::BufferSize, '\0'));
}

}  // namespace
