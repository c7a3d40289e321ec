// The feedback through the program on the sample map Greenvale: a save
// carries "SpeechSystem.bin", which loads and saves again byte for byte; one
// naming a state the game does not know fails the load naming the file and
// the menu comes back; a damaged feedback state in an add-on stops the game
// start, names the file, and the menu opens.
#include "Main/ArchiveFiles.h"
#include "Main/GDB.h"
#include "Main/GDBFile.h"
#include "Main/GameRun.h"
#include "gui/game/FeedbackManager.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QNTest::WriteArchive;

class CFeedbackRun : public QNTest::CGameRun {
public:
    // Games end at turn 30, after the save at two game seconds, however loaded the machine.
    CFeedbackRun() { Process().SetEnv("QN_QUIT_AFTER_TURNS", "30"); }

    // The main menu's user script counts the menu's openings.
    void CountMenus() {
        WriteScript("MainMenuUserScript.lua", R"(
            GDB.SetValue('Test\\Menus', GDB.GetValue('Test\\Menus') + 1)
            GDB.Save()
        )");
    }
    float Menus() const {
        GDB::CList options;
        const fs::path gdb = UserFolder() / "Data" / "GDB.bin";
        return GDB::LoadFile(options, gdb.string().c_str()) ? options.GetValueByPath("Test\\Menus") : -1.0f;
    }
};

TEST(FeedbackRun, ASaveCarriesTheFeedbackWhichLoadsAndARenamedStateIsRefused) {
    CFeedbackRun first;
    first.Run({"-MAP:Greenvale", "-TICKRATE:50", "-SAVEAFTERXSECONDS:2,S1", "-AUTOSHUTDOWN:90"});
    const std::string log = first.Log();
    EXPECT_EQ(log.find("feedback cannot start"), std::string::npos) << log;
    const fs::path speech = first.Save("S1") / GGUI::SpeechSystemFileName;
    ASSERT_TRUE(fs::exists(speech)) << log;
    const std::string bytes = QNTest::ReadFile(speech);
    EXPECT_NE(bytes.find("Calm"), std::string::npos);

    // Loaded and saved again at once, the part is the same to the byte.
    CFeedbackRun again;
    again.CopySave(first.Save("S1"), "S1");
    again.Run({"-SAVEGAME:S1", "-TICKRATE:50", "-SAVEAFTERXSECONDS:0,S2", "-AUTOSHUTDOWN:3"});
    const std::string againLog = again.Log();
    EXPECT_NE(againLog.find("The saved game \"S1\" goes on at turn"), std::string::npos) << againLog;
    EXPECT_EQ(QNTest::ReadFile(again.Save("S2") / GGUI::SpeechSystemFileName), bytes) << againLog;

    // The state renamed in the save: the load is refused naming the file, and the menu comes back.
    CFeedbackRun renamed;
    renamed.CopySave(first.Save("S1"), "S1");
    std::string changed = bytes;
    const size_t at = changed.find("Calm");
    ASSERT_NE(at, std::string::npos);
    changed.replace(at, 4, "Caln");
    renamed.CountMenus();
    QNTest::TempDir scratch;
    scratch.WriteFile("speech.bin", changed);
    fs::copy_file(scratch.Path() / "speech.bin", renamed.Save("S1") / GGUI::SpeechSystemFileName,
                  fs::copy_options::overwrite_existing);
    renamed.Run({"-SAVEGAME:S1", "-AUTOSHUTDOWN:3"});
    const std::string renamedLog = renamed.Log();
    EXPECT_NE(renamedLog.find("SpeechSystem.bin\" names a feedback state or event that is not loaded"),
              std::string::npos)
        << renamedLog;
    EXPECT_EQ(renamedLog.find("goes on at turn"), std::string::npos) << renamedLog;
    EXPECT_EQ(renamed.Menus(), 1.0f) << renamedLog;
    EXPECT_NE(renamedLog.find("The program is exiting correctly"), std::string::npos) << renamedLog;
}

TEST(FeedbackRun, ADamagedFeedbackStateInAnAddOnLeadsBackToTheMainMenu) {
    QNTest::TempDir tree;
    const fs::path gameFolder = QNTest::CGameProcess::Executable().parent_path().parent_path();
    fs::copy_file(gameFolder / "dorvainsashgrove.bin", tree.Path() / "dorvainsashgrove.bin");
    fs::create_directory_symlink(gameFolder / "base", tree.Path() / "base");
    WriteArchive(tree, "extra1/qna/data.qna", {{"config/FeedbackStates/Battle.xml", "<root>\n<LifeTime>30</Life"}});
    WriteArchive(tree, "extra1/qna/lang.qna", {{"text/addon.txt", "add-on"}});

    CFeedbackRun run;
    run.CountMenus();
    run.Run({"-EXTRA1", "-MAP:Greenvale", "-TICKRATE:50", "-AUTOSHUTDOWN:4"}, 180.0, tree.Path());
    const std::string log = run.Log();
    EXPECT_NE(log.find("FeedbackStates\\Battle.xml"), std::string::npos) << log;
    EXPECT_NE(log.find("The game GUI's feedback cannot start"), std::string::npos) << log;
    EXPECT_NE(log.find("The game GUI cannot run the game; the game does not start."), std::string::npos) << log;
    EXPECT_EQ(run.Menus(), 1.0f) << log;
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;
}

}  // namespace
