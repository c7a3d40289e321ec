/*
 * Checks how experience tables are read from XML files and looked up by soldier class and level.
 * The fixture points the shared file system at a temporary data folder, so a test writes just the
 * class files it wants before it loads a store. Loading runs through the classes in index order
 * and stops at the first file it cannot read, which is why the tests count tables and search the
 * log for the file's name. The last test loads the tables from the source tree instead.
 */
#include "logic/behaviours/battle/ExperienceStore.h"
#include "logic/behaviours/battle/ExperienceTable.h"

#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using GGL::CExperienceLevel;
using GGL::CExperienceStore;

std::string Table(const std::string& name, const std::string& levels) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><Table>" + name + "</Table>" + levels + "</root>";
}

// The log and the data live in separate temporary folders, so the log file never appears among the
// files the store can find.
class ExperienceTables : public testing::Test {
protected:
    // The file system manager is one shared instance, so directories left by an earlier test are
    // removed before this test's folder is added.
    void SetUp() override {
        QN::InitLog((m_logs.Path() / "test.log").c_str(), 0);
        QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
        files->RemoveAll();
        files->AddDirectory(m_data.Path().string().c_str(), false, {});
    }
    void TearDown() override { QN::CFileSystemMgr::CreateInstance()->RemoveAll(); }

    void Write(const char* soldierClass, const std::string& text) {
        m_data.WriteFile(std::string("Data/Config/Experience") + soldierClass + ".xml", text);
    }
    // Closes the log before reading it, so that everything written so far is in the file. Logging
    // then goes on in a second file, and a later call would still read the first.
    std::string LogText() {
        QN::CloseLogFile();
        std::ifstream file(m_logs.Path() / "test.log");
        std::ostringstream text;
        text << file.rdbuf();
        QN::InitLog((m_logs.Path() / "test2.log").c_str(), 0);
        return text.str();
    }

    QNTest::TempDir m_logs;
    QNTest::TempDir m_data;
};

TEST_F(ExperienceTables, NamesFilesAndPlayers) {
    EXPECT_STREQ(GGL::GetSoldierClassName(3), "LightCavalry");
    EXPECT_STREQ(GGL::GetSoldierClassName(7), "");
    EXPECT_EQ(GGL::GetExperienceFileName(0), "Data\\Config\\ExperienceSword.xml");
    EXPECT_EQ(GGL::GetExperienceFileName(6), "Data\\Config\\ExperienceRifle.xml");
    EXPECT_EQ(GGL::PlayerIDToIndex(1), 0);
    EXPECT_EQ(GGL::PlayerIDToIndex(8), 7);
    EXPECT_EQ(GGL::PlayerIDToIndex(9), 0);
    EXPECT_EQ(GGL::PlayerIDToIndex(0), 0);
}

// Level L takes record L, the last one past the end; a value is set from 0.0 on.
TEST_F(ExperienceTables, LevelsTakeTheirRecordAndUnsetValuesStayUnset) {
    Write("Sword", Table("Sword", "<Level><DamageAmount>1</DamageAmount></Level>"
                                  "<Level><DamageAmount>2</DamageAmount></Level>"
                                  "<Level><DamageAmount>3</DamageAmount><DodgeChance>0.0</DodgeChance></Level>"));
    CExperienceStore store;
    store.LoadAll();
    ASSERT_TRUE(store.IsLoaded());
    const CExperienceLevel* one = store.GetLevel(0, 1);
    const CExperienceLevel* two = store.GetLevel(0, 2);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(one->damageAmount, 2.0f);
    EXPECT_EQ(two->damageAmount, 3.0f);
    // Three records have the indexes 0 to 2, so level 5 falls back to record 2, the very object
    // that level 2 returns. Level 0 has no entry, although record 0 exists in the file.
    EXPECT_EQ(store.GetLevel(0, 5), two);
    EXPECT_EQ(store.GetLevel(0, 0), nullptr);

    float v = 99.0f;
    EXPECT_TRUE(one->GetDamageAmount(v));
    EXPECT_EQ(v, 2.0f);
    // A getter for an unset value returns false and still writes -1 to its argument, so v goes
    // from 2.0 to -1.0 here.
    for (bool set : {one->GetDamageBonus(v), one->GetHealingPoints(v), one->GetDodgeChance(v),
                     one->GetAutoAttackRange(v), one->GetMaxRange(v), one->GetExploration(v), one->GetMissChance(v)})
        EXPECT_FALSE(set);
    EXPECT_EQ(v, -1.0f);
    EXPECT_EQ(one->speed, -1.0f);
    EXPECT_TRUE(two->GetDodgeChance(v)) << "0.0 counts as given";
    EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(store.GetTable(0)->name, "Sword");
}

// A missing file ends the loading: the tables before it stay, the log names
// it, and the store does not try again.
TEST_F(ExperienceTables, AMissingFileEndsTheLoadingAndIsLogged) {
    Write("Sword", Table("Sword", "<Level/><Level><DamageAmount>2</DamageAmount></Level>"));
    Write("Bow", Table("Bow", "<Level/><Level><MaxRange>100</MaxRange></Level>"));
    // Class 3 has a file, but class 2 (Spear) has none, so loading ends with two tables and this
    // one is not reached.
    Write("LightCavalry", Table("LightCavalry", "<Level/><Level/>"));
    CExperienceStore store;
    store.EnsureLoaded();
    EXPECT_EQ(store.TableCount(), 2u);
    EXPECT_NE(store.GetLevel(1, 1), nullptr);
    EXPECT_EQ(store.GetLevel(2, 1), nullptr);
    EXPECT_EQ(store.GetLevel(3, 1), nullptr);
    EXPECT_NE(LogText().find("Data\\Config\\ExperienceSpear.xml"), std::string::npos);
    Write("Spear", Table("Spear", "<Level/>"));
    store.EnsureLoaded();
    EXPECT_EQ(store.TableCount(), 2u) << "a failed load is not retried";
    // Clear resets the loaded flag, and only then does EnsureLoaded read the files again. With
    // Spear now present, classes 0 to 3 load.
    store.Clear();
    EXPECT_FALSE(store.IsLoaded());
    store.EnsureLoaded();
    EXPECT_EQ(store.TableCount(), 4u) << "up to the missing HeavyCavalry";
}

TEST_F(ExperienceTables, AMalformedFileIsLoggedWithTheReason) {
    Write("Sword", "<root><Table>Sword</Table><Level><DamageAmount>2</Level>");
    CExperienceStore store;
    store.LoadAll();
    EXPECT_EQ(store.TableCount(), 0u);
    // Loaded means that loading was attempted: the flag is set even though no table came out of
    // it.
    EXPECT_TRUE(store.IsLoaded());
    EXPECT_NE(LogText().find("ExperienceSword.xml could not be read"), std::string::npos);
}

// The game's own seven tables load.
TEST(ExperienceSampleData, AllSevenTablesLoad) {
    QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
    files->RemoveAll();
    files->AddDirectory(QN_SOURCE_DIR, false, {});
    CExperienceStore store;
    store.LoadAll();
    EXPECT_EQ(store.TableCount(), 7u);
    for (int32_t c = 0; c < 7; ++c) {
        ASSERT_NE(store.GetTable(c), nullptr) << c;
        EXPECT_EQ(store.GetTable(c)->name, GGL::GetSoldierClassName(c));
        EXPECT_NE(store.GetLevel(c, 1), nullptr) << c;
    }
    files->RemoveAll();
}

}  // namespace
