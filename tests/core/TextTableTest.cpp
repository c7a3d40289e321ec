/*
 * Checks how sets of translated texts are loaded from XML files and looked up by key or number.
 * The fixture writes small language folders into a temporary directory and mounts it; a text
 * service then picks the language and loads a set, filling missing texts from a fallback language.
 * For a folder set, the key is the file name without its extension, a slash and the id of the
 * element. The last test runs the same path over the game's own data.
 */
#include "core/Exception.h"
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/TextTable.h"
#include "support/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// Services and sets are given back through their Destroy method, so a plain delete must not be
// used. Two overloads let one deleter serve both pointer types.
struct TextDestroy {
    void operator()(QN::IText* t) const { t->Destroy(); }
    void operator()(QN::ITextSet* s) const { s->Destroy(); }
};
using TextPtr = std::unique_ptr<QN::IText, TextDestroy>;
using SetPtr = std::unique_ptr<QN::ITextSet, TextDestroy>;

std::string TextFile(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<root>\r\n" + body + "</root>\r\n";
}

// A lookup answers null for an unknown key, and building a std::string from null is undefined. The
// marker also lets tables state a missing text as an ordinary expected value.
std::string Or(const char* text) {
    return text ? text : "<null>";
}

// A data folder mounted into a file-system manager of the test's own.
class TextTableTest : public ::testing::Test {
protected:
    // The directory is mounted before its files exist, and several tests add more later, so
    // lookups must see files written after mounting. English and German each have one id that the
    // other lacks, and French has only "Both", which makes the source of every text recognisable.
    void SetUp() override {
        m_mounts.AddDirectory(m_dir.Path().c_str(), false, {});
        m_dir.WriteFile("text/en/InGame/NetworkBasics.xml",
                        TextFile("<string id=\"MessageKickedByHost\">Kicked (en)</string>\n"
                                 "<string id=\"OnlyEnglish\">English only</string>\n"
                                 "<string id=\"Both\">Both (en)</string>\n"));
        m_dir.WriteFile("text/de/InGame/NetworkBasics.xml",
                        TextFile("<string id=\"MessageKickedByHost\">Gekickt (de)</string>\n"
                                 "<string id=\"OnlyGerman\">Nur Deutsch</string>\n"
                                 "<string id=\"Both\">Beide (de)</string>\n"));
        m_dir.WriteFile("text/fr/InGame/NetworkBasics.xml", TextFile("<string id=\"Both\">Les deux (fr)</string>\n"));
    }

    // The service is destroyed on return while the caller goes on using the set, so a set has to
    // live without the service that loaded it. An unknown language is no error here; its texts
    // come from the fallback.
    SetPtr Load(const char* language, const char* set = "InGame") {
        TextPtr text(QN::CText::Create());
        text->SetLanguage(language);
        return SetPtr(text->LoadTextSet(set));
    }

    // Members are destroyed in reverse order, so the manager goes before the directory that it has
    // mounted.
    QNTest::TempDir m_dir;
    QN::CFileSystemMgr m_mounts;
};

// Upper and lower case are equal in a key, and a backslash works as the slash.
TEST_F(TextTableTest, KeysAreFoundWithoutRegardToCase) {
    SetPtr set = Load("en");
    ASSERT_NE(set, nullptr);
    for (const char* key : {"NetworkBasics/MessageKickedByHost", "NETWORKBASICS/MESSAGEKICKEDBYHOST",
                            "networkbasics/messagekickedbyhost", "networkbasics\\messagekickedbyhost"})
        EXPECT_EQ(Or(set->GetTextByKey(key)), "Kicked (en)") << key;
}

TEST_F(TextTableTest, MissingTextsComeFromTheFallbackLanguage) {
    struct Case {
        const char* language;
        const char* key;
        const char* text;
    };
    // English and German back each other up, while any other language falls back to English alone.
    // "FR-ca" is read as "fr"; the French file has no MessageKickedByHost, so the English text
    // comes out. An empty language means English. A key found in neither table gives null.
    const Case cases[] = {
        {"fr", "NetworkBasics/Both", "Les deux (fr)"},
        {"fr", "NetworkBasics/OnlyEnglish", "English only"},
        {"fr", "NetworkBasics/OnlyGerman", "<null>"},  // German backs up English only
        {"FR-ca", "NetworkBasics/MessageKickedByHost", "Kicked (en)"},
        {"en", "NetworkBasics/OnlyGerman", "Nur Deutsch"},
        {"EN", "NetworkBasics/Both", "Both (en)"},
        {"de", "NetworkBasics/OnlyEnglish", "English only"},
        {"de", "NetworkBasics/Both", "Beide (de)"},
        {"", "NetworkBasics/Both", "Both (en)"},
        {"xx", "NetworkBasics/Both", "Both (en)"},  // a language without texts
        {"en", "NetworkBasics/Missing", "<null>"},
        {"en", "Missing", "<null>"},
        {"en", "", "<null>"},
    };
    // The temporary set lives until the end of the whole statement, so the text it owns is still
    // valid when Or copies it.
    for (const Case& c : cases)
        EXPECT_EQ(Or(Load(c.language)->GetTextByKey(c.key)), c.text) << c.language << " " << c.key;
}

TEST_F(TextTableTest, LanguageCodesKeepTwoLowerCaseLetters) {
    TextPtr text(QN::CText::Create());
    // GetLanguage is called on the concrete class, hence the cast; Create gives a CText, so it
    // holds.
    auto* service = static_cast<QN::CText*>(text.get());
    EXPECT_STREQ(service->GetLanguage(), "en");
    text->SetLanguage("DEU");
    EXPECT_STREQ(service->GetLanguage(), "de");
    // Null goes back to the default "en" and does not keep the "de" set before.
    text->SetLanguage(nullptr);
    EXPECT_STREQ(service->GetLanguage(), "en");
    EXPECT_EQ(text->LoadTextSet(""), nullptr);
    EXPECT_EQ(text->LoadTextSet(nullptr), nullptr);
}

TEST_F(TextTableTest, ElementsWithoutIdAreSkippedAndValuesChooseTheId) {
    // "Again" and "again" are the same key, and the later element wins. "Taken" asks for number 7,
    // which "Seven" already has, and is dropped rather than given another number. 4000000000 still
    // fits into 32 unsigned bits but is refused as a number, and its text is dropped as well.
    m_dir.WriteFile("text/en/Menu/Items.xml",
                    TextFile("<string>no id</string>\n<string id=\"\">empty id</string>\n"
                             "<string id=\"Seven\" value=\"7\">seven</string>\n"
                             "<string id=\"Again\">first</string>\n<string id=\"again\">second</string>\n"
                             "<string id=\"Taken\" value=\"7\">taken</string>\n"
                             "<string id=\"Huge\" value=\"4000000000\">huge</string>\n"
                             "<string id=\"Escaped\">a &lt;b&gt; &amp; c</string>\n"));
    // None of these three may add a text: a file with another extension, a file with nothing
    // before its extension, and a file inside a folder whose own name ends in .xml.
    m_dir.WriteFile("text/en/Menu/readme.txt", "not a text file");
    m_dir.WriteFile("text/en/Menu/.xml", TextFile("<string id=\"Short\">x</string>"));
    m_dir.WriteFile("text/en/Menu/Sub.xml/Inner.xml", TextFile("<string id=\"Deep\">x</string>"));
    SetPtr set = Load("en", "MENU");
    EXPECT_EQ(Or(set->GetTextByKey("items/seven")), "seven");
    EXPECT_EQ(Or(set->GetText(7)), "seven");
    // No text has number 0, and a number beyond the table answers null instead of reading outside
    // it.
    EXPECT_EQ(set->GetText(0), nullptr);
    EXPECT_EQ(set->GetText(1000000), nullptr);
    EXPECT_EQ(Or(set->GetTextByKey("Items/Again")), "second");
    EXPECT_EQ(Or(set->GetTextByKey("Items/Taken")), "<null>");
    EXPECT_EQ(Or(set->GetTextByKey("Items/Huge")), "<null>");
    EXPECT_EQ(Or(set->GetTextByKey("Items/Escaped")), "a <b> & c");
    // These are the keys the two files would have produced, "/short" from the empty file name. The
    // key table answers 0 for a name it does not know.
    EXPECT_EQ(set->GetKeyTable()->GetIDByName("/short"), 0u);
    EXPECT_EQ(set->GetKeyTable()->GetIDByName("inner/deep"), 0u);
}

TEST_F(TextTableTest, CopyTextAndMergeFromFile) {
    m_dir.WriteFile("extra.xml", TextFile("<string id=\"NetworkBasics/Both\">merged</string>\n"
                                          "<string id=\"Extra/New\">new text</string>\n"));
    SetPtr set = Load("en");
    // The target comes first and the source second. The target must already exist: copying to an
    // unknown key adds nothing.
    set->CopyText("NetworkBasics/Both", "NetworkBasics/OnlyEnglish");
    EXPECT_EQ(Or(set->GetTextByKey("NetworkBasics/Both")), "English only");
    set->CopyText("NetworkBasics/Unknown", "NetworkBasics/OnlyEnglish");
    EXPECT_EQ(set->GetTextByKey("NetworkBasics/Unknown"), nullptr);
    // Ids in a merged file are complete keys and get no file name in front. Merging only adds:
    // "Both" is in the file but keeps the text copied above, while "Extra/New" is new and goes in.
    set->MergeFromFile("extra.xml");
    EXPECT_EQ(Or(set->GetTextByKey("NetworkBasics/Both")), "English only");  // kept
    EXPECT_EQ(Or(set->GetTextByKey("extra/new")), "new text");
}

TEST_F(TextTableTest, SetsFromSingleFiles) {
    m_dir.WriteFile("a.xml", TextFile("<string id=\"K\">a</string>\n"));
    m_dir.WriteFile("b.xml", TextFile("<string id=\"K\">b</string>\n<string id=\"L\">b</string>\n"));
    TextPtr text(QN::CText::Create());
    // The first file has priority, so K is "a" although both files define it, and L is filled in
    // from the second. Keys here are the bare ids. File names match without regard to case, but a
    // file that is missing throws instead of giving an empty set.
    SetPtr set(text->LoadTextSetFromFiles("A.XML", "b.xml"));
    EXPECT_EQ(Or(set->GetTextByKey("k")), "a");
    EXPECT_EQ(Or(set->GetTextByKey("l")), "b");
    SetPtr empty(text->CreateTextSet());
    EXPECT_EQ(empty->GetText(1), nullptr);
    EXPECT_THROW(text->LoadTextSetFromFiles("missing.xml", "b.xml"), QN::CFileException);
}

TEST_F(TextTableTest, AMalformedTextFileThrowsNamingTheFile) {
    // The closing tag does not match its opening tag, which makes the XML malformed.
    m_dir.WriteFile("text/en/Broken/Bad.xml", TextFile("<string id=\"A\">x</strin>\n"));
    try {
        Load("en", "Broken");
        FAIL() << "no exception";
    } catch (const QN::CFileException& e) {
        EXPECT_EQ(e.GetKind(), QN::CFileException::KindInvalid);
        // The file was written as "Bad.xml" but is reported in lower case, so the search uses that
        // spelling.
        EXPECT_NE(std::string(e.FileName()).find("bad.xml"), std::string::npos) << e.FileName();
    }
}

// The texts that ship with the game.
TEST(TextTableData, BundledLanguagesHaveTheSameKeysAndTheFatalErrors) {
    std::filesystem::path data = (QNTest::TestDataDir().parent_path().parent_path() / "data").lexically_normal();
    QN::CFileSystemMgr mounts;
    mounts.AddDirectory(data.c_str(), false, {});
    TextPtr text(QN::CText::Create());
    // The language counts for the sets loaded after it is set. The English set keeps its texts
    // when the service changes to German.
    text->SetLanguage("en");
    SetPtr english(text->LoadTextSet("InGame"));
    text->SetLanguage("de");
    SetPtr german(text->LoadTextSet("InGame"));
    // Filled from each other: equal key counts mean neither has a key the other lacks.
    EXPECT_GT(english->GetKeyTable()->GetCount(), 10u);
    EXPECT_EQ(english->GetKeyTable()->GetCount(), german->GetKeyTable()->GetCount());
    // A text filled in from the other language would be identical in both sets, so the last check
    // of the loop proves that each language has its own translation. One of the keys contains a
    // dot, which must not be taken for a file extension.
    for (const char* key : {"ErrUnknown", "ErrDX9.0cRequired", "ErrNoValidVideoMode", "ErrRwEngineOpenFailed",
                            "ErrDataDirNotFound"}) {
        std::string full = std::string("FatalErrors/") + key;
        EXPECT_NE(english->GetTextByKey(full.c_str()), nullptr) << key;
        EXPECT_NE(german->GetTextByKey(full.c_str()), nullptr) << key;
        EXPECT_STRNE(english->GetTextByKey(full.c_str()), german->GetTextByKey(full.c_str())) << key;
    }
    EXPECT_EQ(Or(english->GetTextByKey("FatalErrors/ErrRwEngineOpenFailed")), "Unable to initialize graphics engine!");
    EXPECT_EQ(Or(german->GetTextByKey("FatalErrors/ErrDX9.0cRequired")),
              "DIE DORVAIN - Ashgrove ben\xc3\xb6tigt DirectX 9.0c oder h\xc3\xb6her!");
}

}  // namespace
