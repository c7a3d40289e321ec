/*
 * Checks how a stored language record is merged with the values a start already has, and how that
 * record is read from an archive. The table-driven test passes hand-built records straight to
 * ApplyLanguageConfig. The fixture tests instead pack an XML text into base/lang.qna in a
 * temporary folder and make that folder current, because the reading functions take no path. They
 * cover a good record, three unreadable ones and a folder name that is refused.
 */
#include "Main/DataFolderLanguage.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// One merge: entryLanguage is the value before the call, the record fields are the input, and the
// last three are the results expected.
struct MergeCase {
    const char* entryLanguage;
    const char* recordLanguage;
    const char* recordSoundtrack;
    const char* recordFolder;
    const char* language;
    const char* soundtrack;
    const char* folder;
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing case instead of
// the raw bytes.
void PrintTo(const MergeCase& c, std::ostream* out) {
    *out << "entry \"" << c.entryLanguage << "\", record \"" << c.recordLanguage << "\"";
}

class LanguageConfigMerge : public testing::TestWithParam<MergeCase> {};

TEST_P(LanguageConfigMerge, FillsWhatIsEmptyAndDefaults) {
    const MergeCase& c = GetParam();
    ECore::CLanguageConfig record;
    record.language = c.recordLanguage;
    record.soundtrackLanguage = c.recordSoundtrack;
    record.documentsSubFolder = c.recordFolder;
    record.specialVideos = false;
    record.looseFiles = true;
    std::string language = c.entryLanguage;
    std::string soundtrack;
    // The folder and both flags start out different from the record, so the checks can pass only
    // if the merge overwrites them.
    std::string folder = "old";
    bool specialVideos = true;
    bool looseFiles = false;
    ECore::ApplyLanguageConfig(record, language, soundtrack, folder, specialVideos, looseFiles);
    EXPECT_EQ(language, c.language);
    EXPECT_EQ(soundtrack, c.soundtrack);
    EXPECT_EQ(folder, c.folder);
    EXPECT_FALSE(specialVideos);
    EXPECT_TRUE(looseFiles);
}

// In the second row the entry's "fr" wins over the record's "de", and the empty soundtrack follows
// the merged language, giving "fr" and not "de". The third row has nothing set anywhere and falls
// back to the defaults.
INSTANTIATE_TEST_SUITE_P(
    Table, LanguageConfigMerge,
    testing::Values(MergeCase{"", "de", "en", "Ordner", "de", "en", "Ordner"},
                    MergeCase{"fr", "de", "", "X", "fr", "fr", "X"},
                    MergeCase{"", "", "", "", "en", "en", "THE DORVAINS - Ashgrove"}));

}  // namespace

#include <filesystem>

#include "support/TempDir.h"
#include "tools/qna/QnaWriter.h"

namespace {

// A data folder with "base\lang.qna" holding `files`, made current.
class LanguageArchive : public testing::Test {
protected:
    LanguageArchive() : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(m_tree.Path());
    }
    // Runs before the members are destroyed, so the process has left the temporary folder when
    // m_tree goes.
    ~LanguageArchive() override { std::filesystem::current_path(m_previous); }

    void WriteLangArchive(const std::string& path, const std::string& xml) {
        QnaTool::SInputEntry entry;
        entry.path = path;
        entry.data = xml;
        const std::vector<uint8_t> bytes = QnaTool::BuildArchive({entry}, QnaTool::SPackOptions());
        m_tree.WriteFile("base/lang.qna", std::string(bytes.begin(), bytes.end()));
    }

    QNTest::TempDir m_tree;
    std::filesystem::path m_previous;
};

TEST_F(LanguageArchive, ReadsTheRecordFromTheArchive) {
    WriteLangArchive("config/language.xml",
                     "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<root>\r\n <Language>de</Language>\r\n"
                     " <MyDocumentsSubfolder>DIE DORVAIN</MyDocumentsSubfolder>\r\n"
                     " <SpecialVideos>false</SpecialVideos>\r\n <NoQnaFiles>true</NoQnaFiles>\r\n</root>\r\n");
    std::string language, soundtrack, folder;
    bool specialVideos = true, looseFiles = false;
    ECore::ReadLanguageConfig(language, soundtrack, folder, specialVideos, looseFiles);
    EXPECT_EQ(language, "de");
    // The XML has no soundtrack element, so the soundtrack takes the language.
    EXPECT_EQ(soundtrack, "de");
    EXPECT_EQ(folder, "DIE DORVAIN");
    EXPECT_FALSE(specialVideos);
    EXPECT_TRUE(looseFiles);
}

TEST_F(LanguageArchive, UnreadableConfigurationKeepsDefaults) {
    struct Case {
        const char* name;
        const char* path;  // null: no archive
        const char* xml;
    };
    const Case cases[] = {
        {"no archive", nullptr, ""},
        {"no file", "config/other.xml", "<root/>"},
        {"malformed", "config/language.xml", "<root><Language>de</Lang"},
    };
    for (const Case& c : cases) {
        // Clears the archive of the previous case; remove only returns false when there is none.
        std::filesystem::remove(m_tree.Path() / "base/lang.qna");
        if (c.path) {
            WriteLangArchive(c.path, c.xml);
        }
        ECore::CLanguageConfig config;
        EXPECT_FALSE(ECore::LoadLanguageConfig(config)) << c.name;
        EXPECT_EQ(config.language, "en") << c.name;
        EXPECT_TRUE(config.specialVideos) << c.name;
    }
}

TEST_F(LanguageArchive, DocumentsSubFolderMustBeOneName) {
    WriteLangArchive("config/language.xml",
                     "<root><MyDocumentsSubfolder>..\\..\\elsewhere</MyDocumentsSubfolder></root>");
    std::string language = "en", soundtrack, folder;
    bool specialVideos = true, looseFiles = false;
    ECore::ReadLanguageConfig(language, soundtrack, folder, specialVideos, looseFiles);
    // A value with path separators is not taken over; the default folder name stands in for it.
    EXPECT_EQ(folder, "THE DORVAINS - Ashgrove");
}

}  // namespace
