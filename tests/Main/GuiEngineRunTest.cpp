// The game started from the game tree runs the GUI engine: the main menu's
// and the game's screen projects load, and a broken project of an add-on is
// logged with its line while the program goes on to its end.
#include "Main/GameProcess.h"
#include "support/TempDir.h"
#include "tools/qna/QnaWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QNTest::CGameProcess;

fs::path GameFolder() {
    return CGameProcess::Executable().parent_path().parent_path();
}

std::string LogOf(const QNTest::TempDir& home) {
    const fs::path folder = home.Path() / "docs" / "THE DORVAINS - Ashgrove" / "Temp" / "Logs" / "Game";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        return QNTest::ReadFile(entry.path());
    return std::string();
}

struct RunCase {
    const char* name;
    std::vector<std::string> args;
};

class GuiEngineRun : public testing::TestWithParam<RunCase> {};

TEST_P(GuiEngineRun, LoadsTheScreenProjects) {
    QNTest::TempDir home;
    CGameProcess game(home.Path());
    game.SetArgs(GetParam().args);
    ASSERT_TRUE(game.Start(CGameProcess::Executable(), GameFolder()));
    EXPECT_EQ(game.Wait(120.0), 0) << game.Stderr();
    const std::string log = LogOf(home);
    EXPECT_EQ(log.find("The GUI engine is not there yet."), std::string::npos) << log;
    EXPECT_EQ(log.find("could not be loaded"), std::string::npos) << log;
    EXPECT_EQ(log.find("could not be started"), std::string::npos) << log;
    EXPECT_EQ(log.find("screen project"), std::string::npos) << log;
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Rows, GuiEngineRun,
                         testing::Values(RunCase{"MainMenu", {"-AUTOSHUTDOWN:2"}},
                                         RunCase{"Greenvale", {"-MAP:Greenvale", "-TICKRATE:50", "-AUTOSHUTDOWN:3"}}),
                         [](const testing::TestParamInfo<RunCase>& info) { return info.param.name; });

// An add-on whose "MainMenu.xml" is malformed: the reader names the file and
// the line, the base data's menu is shown instead, and the program ends by itself.
TEST(GuiEngineRunAddOn, AMalformedMainMenuIsLoggedAndTheBaseDataMenuShown) {
    QNTest::TempDir home;
    const fs::path game = home.Path() / "game";
    fs::copy(GameFolder(), game, fs::copy_options::recursive);
    QnaTool::SInputEntry entry;
    entry.path = "menu/projects/MainMenu.xml";
    entry.data = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root>\r\n<Name>Broken</Name>\r\n"
                 "<SubWidgets>\r\n</Rectangle>\r\n</root>\r\n";
    const std::vector<uint8_t> bytes = QnaTool::BuildArchive({entry}, QnaTool::SPackOptions());
    home.WriteFile("game/extra1/qna/data.qna", std::string(bytes.begin(), bytes.end()));
    QnaTool::SInputEntry text;
    text.path = "text/readme.txt";
    text.data = "add-on";
    const std::vector<uint8_t> lang = QnaTool::BuildArchive({text}, QnaTool::SPackOptions());
    home.WriteFile("game/extra1/qna/lang.qna", std::string(lang.begin(), lang.end()));
    CGameProcess run(home.Path());
    run.SetArgs({"-EXTRA1", "-AUTOSHUTDOWN:3"});
    ASSERT_TRUE(run.Start(game / "bin" / "DorvainsAshgrove", game));
    EXPECT_EQ(run.Wait(120.0), 0) << run.Stderr();
    const std::string log = LogOf(home);
    EXPECT_NE(log.find("MainMenu.xml\", line 5"), std::string::npos) << log;
    EXPECT_NE(log.find("the base data's own is loaded"), std::string::npos) << log;
    EXPECT_EQ(log.find("could not be loaded"), std::string::npos) << log;
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;
}

}  // namespace
