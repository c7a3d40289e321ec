/*
 * Checks how GUI properties are read from XML and how goods, entity types and players get their
 * display names. The property cases run through one parameterised test, which reads each document
 * from memory into a fresh object without a manager. The lookup tests run on the game fixture with
 * a small string table of their own installed, and look at both the found text and the fallback
 * for a missing one.
 */
#include "GuiGameFixture.h"

#include "gui/game/GuiProperties.h"
#include "gui/game/NameLookup.h"

#include "core/MemoryStream.h"
#include "core/StringTable.h"
#include "logic/game/PlayerStatus.h"

#include <cstring>
#include <map>
#include <optional>

namespace GuiGameTest {
namespace {

// A document read over the defaults.
struct SPropertiesCase {
    const char* name;
    const char* xml;
    // The expected result of Read; the two times are what the fields must hold afterwards, also
    // when Read fails.
    bool read;
    float displayTime;
    float historyTime;
};

class GuiPropertiesReadTest : public ::testing::TestWithParam<SPropertiesCase> {};

TEST_P(GuiPropertiesReadTest, FieldsTheFileDoesNotGiveKeepTheirDefaults) {
    const SPropertiesCase& row = GetParam();
    QN::CMemoryStream stream;
    stream.Write(row.xml, static_cast<uint32_t>(std::strlen(row.xml)));
    // Writing leaves the position at the end of the stream, so Read would find nothing without
    // going back to the start.
    stream.Seek(0, 0);
    GGUI::CGuiProperties properties;
    EXPECT_EQ(properties.Read(stream, "Gui.xml"), row.read);
    // Exact comparison works because the values used, such as 12.5 and 45, have exact float forms.
    EXPECT_EQ(properties.shortMessageDisplayTime, row.displayTime);
    EXPECT_EQ(properties.shortMessageHistoryTime, row.historyTime);
}

// OneField changes the history time to 45 and leaves the display time at 30. Damaged lacks the
// closing root tag, so Read fails and its 5 must not show: the display time stays 30.
const SPropertiesCase PropertiesCases[] = {
    {"BothFields",
     "<root><ShortMessageDisplayTime>12.5</ShortMessageDisplayTime>"
     "<ShortMessageHistoryTime>90</ShortMessageHistoryTime></root>",
     true, 12.5f, 90.0f},
    {"OneField", "<root><ShortMessageHistoryTime>45</ShortMessageHistoryTime></root>", true, 30.0f, 45.0f},
    {"NoField", "<root><Unknown>1</Unknown></root>", true, 30.0f, 60.0f},
    {"Damaged", "<root><ShortMessageDisplayTime>5</ShortMessageDisplayTime>", false, 30.0f, 60.0f},
    {"NotXml", "\x01\x02garbage", false, 30.0f, 60.0f},
};
// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Documents, GuiPropertiesReadTest, ::testing::ValuesIn(PropertiesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The string table of the tests.
class CTexts final : public EGUIX::IStringTableAccess {
public:
    // A missing key gives null, a key with an empty text gives the empty string. The pointer is
    // into the map and holds until that entry changes.
    const char* GetText(const char* key) override {
        const auto found = texts.find(key);
        return found == texts.end() ? nullptr : found->second.c_str();
    }
    std::map<std::string, std::string> texts;
};

class NameLookupTest : public CGuiGameTest {
protected:
    void SetUp() override {
        CGuiGameTest::SetUp();
        EGUIX::SetStringTableAccess(&m_texts);
        m_texts.texts = {
            {"InGameMessages/GUI_NameMoney", "Gold"},
            {"InGameMessages/GUI_NameWood", "Wood"},
            {"names/PU_Serf", "Serf"},
            {"names/PB_Empty", ""},
            {"PlayerNames/Enemy", "The Enemy"},
        };
    }
    void TearDown() override {
        // m_texts dies with the fixture object, so the global access must let go of it first.
        EGUIX::SetStringTableAccess(nullptr);
        CGuiGameTest::TearDown();
    }
    // Only usable while the GUI is initialized, since GetInstance answers null after Shutdown.
    GGUI::CNameLookup& Names() { return *GGUI::CNameLookup::GetInstance(); }

    CTexts m_texts;
};

TEST_F(NameLookupTest, TheManagerMakesThePropertiesAndTheLookup) {
    ASSERT_NE(GGUI::CGuiProperties::GetInstance(), nullptr);
    EXPECT_EQ(GGUI::CGuiProperties::GetInstance()->shortMessageDisplayTime, 30.0f);
    EXPECT_EQ(GGUI::CGuiProperties::GetInstance()->shortMessageHistoryTime, 60.0f);
    ASSERT_NE(GGUI::CNameLookup::GetInstance(), nullptr);
    GGUI::Shutdown();
    EXPECT_EQ(GGUI::CGuiProperties::GetInstance(), nullptr);
    EXPECT_EQ(GGUI::CNameLookup::GetInstance(), nullptr);
}

TEST_F(NameLookupTest, GoodsHaveTheirTableTextsOrFixedNames) {
    // The goods 1 and 17 still have names, while -1, 0 and 18 give the unknown text. Goods 1 and
    // 13 come from the table, 2, 15 and 17 need no entry there, and 5 gives an empty name because
    // its key has no text.
    const std::pair<int32_t, const char*> rows[] = {
        {0, "<UNKNOWN RESOURCE TYPE NAME>"},
        {18, "<UNKNOWN RESOURCE TYPE NAME>"},
        {-1, "<UNKNOWN RESOURCE TYPE NAME>"},
        {1, "Gold"},
        {2, "raw gold"},
        {5, ""},  // a key without text
        {13, "Wood"},
        {15, "weather energy"},
        {17, "faith"},
    };
    for (const auto& [good, text] : rows)
        EXPECT_EQ(Names().GetGoodName(good), text) << good;
}

TEST_F(NameLookupTest, ATypeNameWithoutANamesTextGivesTheBareName) {
    // Type 3 has a key with an empty text, which counts like no text at all, so the bare name
    // comes back. Type 4 has no type name, so there is no result.
    logic.typeNames = {{1, "PU_Serf"}, {2, "PB_Tower1"}, {3, "PB_Empty"}};
    EXPECT_EQ(Names().GetEntityTypeName(1), std::optional<std::string>("Serf"));
    EXPECT_EQ(Names().GetEntityTypeName(2), std::optional<std::string>("PB_Tower1"));
    EXPECT_EQ(Names().GetEntityTypeName(3), std::optional<std::string>("PB_Empty"));
    EXPECT_EQ(Names().GetEntityTypeName(4), std::nullopt);
}

TEST_F(NameLookupTest, APlayerIsNamedByItsRecordItsKeyOrTheLocalUser) {
    // Player 2 has a raw name, player 3 a key with a text. Player 4's key has no text, which gives
    // no name rather than the key. Player 1 is the controlled player and gets no record here, so
    // the local user name stands in until it is cleared; player 9 has nothing to fall back on.
    logic.statuses[2] = std::make_unique<GGL::CPlayerStatus>();
    logic.statuses[2]->playerNameStringRaw = "Harald";
    logic.statuses[3] = std::make_unique<GGL::CPlayerStatus>();
    logic.statuses[3]->playerNameStringTableKey = "PlayerNames/Enemy";
    logic.statuses[4] = std::make_unique<GGL::CPlayerStatus>();
    logic.statuses[4]->playerNameStringTableKey = "PlayerNames/Missing";
    view.localUserName = "Alice";
    EXPECT_EQ(Names().GetPlayerName(2), std::optional<std::string>("Harald"));
    EXPECT_EQ(Names().GetPlayerName(3), std::optional<std::string>("The Enemy"));
    EXPECT_EQ(Names().GetPlayerName(4), std::nullopt);
    EXPECT_EQ(Names().GetPlayerName(1), std::optional<std::string>("Alice"));
    EXPECT_EQ(Names().GetPlayerName(9), std::nullopt);
    view.localUserName.clear();
    EXPECT_EQ(Names().GetPlayerName(1), std::nullopt);
}

}  // namespace
}  // namespace GuiGameTest
