// The single string's text rules and line limits, the string tables, and the
// saved text helpers and materials.
#include "core/FileSystemMgr.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "core/StringTable.h"
#include "core/XmlSerializer.h"
#include "gui/engine/Engine.h"
#include "gui/engine/FontManager.h"
#include "gui/engine/Material.h"
#include "gui/engine/SingleStringHandler.h"
#include "gui/engine/TextureManager.h"
#include "gui/engine/WidgetStringHelper.h"

#include "support/Paths.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A string table of fixed texts for the tests.
class CFixedTexts final : public EGUIX::IStringTableAccess {
public:
    // The object installs itself as the table behind every key lookup for as long as it lives, and
    // the destructor puts null back. Declare it first in a test, so that it outlives the strings
    // that look up their keys through it.
    CFixedTexts() { EGUIX::SetStringTableAccess(this); }
    ~CFixedTexts() { EGUIX::SetStringTableAccess(nullptr); }
    const char* GetText(const char* key) override {
        const auto found = texts.find(key);
        // A key that isn't in the map answers null and not an empty text, which is how the tests
        // tell a missing key apart.
        return found == texts.end() ? nullptr : found->second.c_str();
    }
    std::map<std::string, std::string> texts;
};

TEST(GuiSingleString, TheRawStringWinsOverTheKey) {
    CFixedTexts tables;
    tables.texts["Menu/Title"] = "Title";
    EGUIX::CSingleStringHandler string;
    EXPECT_EQ(string.GetString(), nullptr);
    string.SetKey("Menu/Title");
    EXPECT_STREQ(string.GetString(), "Title");
    string.SetKey("Menu/Missing");
    EXPECT_EQ(string.GetString(), nullptr);
    // With false the bytes are taken as single-byte text and converted, so FC DF becomes C3 BC C3
    // 9F in UTF-8. The literal is split before the "e" because that letter is a hex digit and
    // would be read as part of the \xDF escape.
    string.SetRawString("Gr\xFC\xDF" "e", false);
    EXPECT_STREQ(string.GetString(), "Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_TRUE(string.GetKey().empty());
    // With true the text counts as UTF-8 already and must come back byte for byte; a second
    // conversion would turn the two bytes into four.
    string.SetRawString("\xC3\xA4", true);
    EXPECT_STREQ(string.GetString(), "\xC3\xA4");
}

TEST(GuiSingleString, AddingTextMakesARawStringOfTheKeysText) {
    CFixedTexts tables;
    tables.texts["Menu/Title"] = "Title";
    EGUIX::CSingleStringHandler string;
    string.SetKey("Menu/Title");
    // The key's text is resolved first and the addition is joined to it, so the result is a raw
    // string that no longer follows the table. Only the added part is converted: E4 becomes C3 A4
    // behind the unchanged "Title".
    string.AddRawTextAtEnd(" \xE4", false);
    EXPECT_STREQ(string.GetString(), "Title \xC3\xA4");
    string.InsertRawTextInFront("> ", true);
    EXPECT_STREQ(string.GetString(), "> Title \xC3\xA4");
    EXPECT_TRUE(string.GetKey().empty());
    // A string with neither key nor raw text counts as empty here, so the addition alone becomes
    // the text.
    EGUIX::CSingleStringHandler empty;
    empty.AddRawTextAtEnd("x", true);
    EXPECT_STREQ(empty.GetString(), "x");
}

// One call of LimitLines: "answer" is its return value, true in the rows where lines are dropped
// and false where the text is short enough to stay as it is.
struct LimitCase {
    const char* name;
    const char* text;
    int32_t maxLines;
    bool fromEnd;
    bool answer;
    const char* after;  // null: no text
};

class GuiLimitLines : public testing::TestWithParam<LimitCase> {};

TEST_P(GuiLimitLines, KeepsTheLinesAsked) {
    EGUIX::CSingleStringHandler string;
    string.SetRawString(GetParam().text, true);
    EXPECT_EQ(string.LimitLines(GetParam().maxLines, GetParam().fromEnd), GetParam().answer);
    if (GetParam().after)
        EXPECT_STREQ(string.GetString(), GetParam().after);
    else
        EXPECT_EQ(string.GetString(), nullptr);
}

// Counting from the end, a final line feed ends the last line and opens no new one, so "a\nb\nc\n"
// limited to two gives "b\nc\n". Counting from the start, the feed behind the last kept line
// stays, so two lines of "a\nb\nc" are "a\nb\n". A limit of zero leaves a null string, not an
// empty one.
INSTANTIATE_TEST_SUITE_P(Rows, GuiLimitLines,
                         testing::Values(LimitCase{"LastTwo", "a\nb\nc", 2, true, true, "b\nc"},
                                         LimitCase{"LastTwoFinalFeedNotCounted", "a\nb\nc\n", 2, true, true, "b\nc\n"},
                                         LimitCase{"LastOne", "a\nb\nc", 1, true, true, "c"},
                                         LimitCase{"FromEndTooFew", "a\nb", 2, true, false, "a\nb"},
                                         LimitCase{"FirstTwo", "a\nb\nc", 2, false, true, "a\nb\n"},
                                         LimitCase{"FirstOne", "a\nb\nc", 1, false, true, "a\n"},
                                         LimitCase{"FromStartTooFew", "a\nb", 2, false, false, "a\nb"},
                                         LimitCase{"ZeroClearsFromEnd", "a\nb", 0, true, true, nullptr},
                                         LimitCase{"ZeroClearsFromStart", "a\nb", 0, false, true, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST(GuiStringTables, TheAccessReadsInGameInTheLanguageAndGoesWithTheEngine) {
    QN::CFileSystemMgr files;
    // This reads the project's real data directory, two levels above the test data, so the
    // expected German text depends on the files there.
    files.AddDirectory((QNTest::TestDataDir() / ".." / ".." / "data").string().c_str(), false, {});
    EXPECT_FALSE(EGUIX::IsStringTableLoaded());
    // Creating the engine also brings up the string table access for the given language, and
    // Destroy takes it down again, after which the same key answers null.
    EGUIX::CEngine::Create(nullptr, nullptr, "", "de");
    EXPECT_TRUE(EGUIX::IsStringTableLoaded());
    EXPECT_STREQ(EGUIX::GetStringTableText("NetworkBasics/NameUnknownUser"), "<UNBEKANNT>");
    EXPECT_EQ(EGUIX::GetStringTableText("NetworkBasics/NoSuchKey"), nullptr);
    EXPECT_EQ(EGUIX::GetStringTableText(nullptr), nullptr);
    EGUIX::CEngine::Destroy();
    EXPECT_FALSE(EGUIX::IsStringTableLoaded());
    EXPECT_EQ(EGUIX::GetStringTableText("NetworkBasics/NameUnknownUser"), nullptr);
}

TEST(GuiStringTables, WithoutTextFilesEveryKeyAnswersNull) {
    QN::CFileSystemMgr files;
    EGUIX::CStringTableAccess::Create("", nullptr);
    // Loaded means that the access exists, not that it found any texts: with no directory added,
    // it is loaded and still answers null.
    EXPECT_TRUE(EGUIX::IsStringTableLoaded());
    EXPECT_EQ(EGUIX::GetStringTableText("NetworkBasics/NameUnknownUser"), nullptr);
    // The access is global, so it has to go before another test expects that no table is loaded.
    EGUIX::CStringTableAccess::Destroy();
}

}  // namespace

namespace {

// Written by the XML object writer and read back into a fresh object.
template <class T>
std::string RoundTrip(T& object, T& copy) {
    QN::TReleasePtr<QN::CXmlSerializer> serializer(QN::CXmlSerializer::Create(false));
    QN::CMemoryStream stream;
    serializer->Serialize(&stream, &object);
    const uint32_t size = stream.GetSize();
    std::string text(size, '\0');
    stream.SetPosition(0);
    stream.Read(text.data(), size);
    // Writing and reading both move the stream's position, so it goes back to the start before the
    // text is copied out and again before the object is read.
    stream.SetPosition(0);
    EXPECT_TRUE(serializer->Deserialize(&stream, &copy)) << text;
    return text;
}

TEST(GuiSavedObjects, TextHelpersAndMaterialsWriteFileNamesAndReadThemBack) {
    EGUIX::CEngine::Create(nullptr, nullptr, "", "en");
    EGUIX::CWidgetStringHelper helper;
    // The helper holds a font id, while the saved text holds the file name, in lower case whatever
    // the case asked for here. Reading the name back has to lead to the same id.
    helper.font.fontId = EGUIX::GetResourceID(EGUIX::CFontManager::GetInstance(), "Data\\Menu\\Fonts\\Standard10.met");
    helper.string.SetKey("Menu/Title");
    helper.frameDistance = 2.5f;
    helper.color = EGUIX::CColor{1, 2, 3, 4};
    EGUIX::CWidgetStringHelper helperCopy;
    const std::string text = RoundTrip(helper, helperCopy);
    EXPECT_NE(text.find("data\\menu\\fonts\\standard10.met"), std::string::npos) << text;
    EXPECT_NE(text.find("StringTableKey"), std::string::npos) << text;
    EXPECT_EQ(helperCopy.font.fontId, helper.font.fontId);
    EXPECT_EQ(helperCopy.string.GetKey(), "Menu/Title");
    EXPECT_EQ(helperCopy.frameDistance, 2.5f);
    // Packed puts alpha in the top byte, then red, green and blue, so 1, 2, 3, 4 gives 04 01 02
    // 03. Four different values make a swapped channel show up.
    EXPECT_EQ(helperCopy.color.Packed(), 0x04010203u);

    EGUIX::CMaterial material("graphics\\textures\\gui\\panel.png", 0, 0.5f, 1, 1, 9, 8, 7, 6);
    EGUIX::CMaterial materialCopy;
    EXPECT_NE(RoundTrip(material, materialCopy).find("graphics\\textures\\gui\\panel.png"), std::string::npos);
    EXPECT_EQ(materialCopy.texture, material.texture);
    EXPECT_EQ(materialCopy.textureCoordinates, material.textureCoordinates);
    EXPECT_EQ(materialCopy.color.Packed(), material.color.Packed());
    EGUIX::CEngine::Destroy();
}

}  // namespace
