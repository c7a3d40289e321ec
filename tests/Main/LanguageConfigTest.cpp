#include "Main/DataFolderLanguage.h"

#include <gtest/gtest.h>

namespace {

struct MergeCase {
    const char* entryLanguage;
    const char* recordLanguage;
    const char* recordSoundtrack;
    const char* recordFolder;
    const char* language;
    const char* soundtrack;
    const char* folder;
};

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

INSTANTIATE_TEST_SUITE_P(
    Table, LanguageConfigMerge,
    testing::Values(MergeCase{"", "de", "en", "Ordner", "de", "en", "Ordner"},
                    MergeCase{"fr", "de", "", "X", "fr", "fr", "X"},
                    MergeCase{"", "", "", "", "en", "en", "THE DORVAINS - Ashgrove"}));

}  // namespace
