// A patch with damaged files through the program: a game tree beside the
// built one whose base patch archive holds them, run headless in the main
// menu. A font whose bitmap is cut short is logged once and the log stays
// small; a main menu cut inside a tag gives way to the base data's menu.
#include "Main/ArchiveFiles.h"
#include "Main/GDB.h"
#include "Main/GDBFile.h"
#include "Main/GameProcess.h"
#include "Main/GameTreeMount.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QNTest::CGameProcess;
using QNTest::GameTreeFile;

fs::path GameFolder() {
    return CGameProcess::Executable().parent_path().parent_path();
}

// The lines of `log` that hold `text`, whatever the case.
int LinesNaming(const std::string& log, std::string text) {
    const auto lower = [](std::string& s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    };
    lower(text);
    std::istringstream lines(log);
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        lower(line);
        count += line.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

// The built game tree with its base patch archive replaced by one holding `files`.
class CPatchedTree {
public:
    explicit CPatchedTree(const std::vector<std::pair<std::string, std::string>>& files) {
        fs::copy_file(GameFolder() / "dorvainsashgrove.bin", m_tree.Path() / "dorvainsashgrove.bin");
        fs::create_directory(m_tree.Path() / "base");
        for (const auto& entry : fs::directory_iterator(GameFolder() / "base")) {
            if (entry.path().filename() != "patch.qna")
                fs::create_symlink(entry.path(), m_tree.Path() / "base" / entry.path().filename());
        }
        QNTest::WriteArchive(m_tree, "base/patch.qna", files);
    }
    fs::path Path() const { return m_tree.Path(); }

private:
    QNTest::TempDir m_tree;
};

// One headless run of the patched tree; the user folders below a home of its own.
class CMenuRun {
public:
    fs::path UserFolder() const { return m_home.Path() / "docs" / "THE DORVAINS - Ashgrove"; }
    void WriteMenuScript(const std::string& text) const {
        m_home.WriteFile("docs/THE DORVAINS - Ashgrove/Script/MainMenuUserScript.lua", text);
    }
    void Run(const CPatchedTree& tree, const char* seconds) {
        CGameProcess game(m_home.Path());
        game.SetArgs({std::string("-AUTOSHUTDOWN:") + seconds});
        ASSERT_TRUE(game.Start(CGameProcess::Executable(), tree.Path()));
        EXPECT_EQ(game.Wait(120.0), 0) << game.Stderr();
    }
    fs::path LogPath() const {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(UserFolder() / "Temp" / "Logs" / "Game", error))
            return entry.path();
        return fs::path();
    }
    std::string Log() const { return QNTest::ReadFile(LogPath()); }

private:
    QNTest::TempDir m_home;
};

TEST(DamagedPatchRun, AFontBitmapCutShortIsLoggedOnceAndTheLogStaysSmall) {
    const std::string bitmap = GameTreeFile(GameFolder(), "Data\\Menu\\Fonts\\standard10.bmp");
    ASSERT_GT(bitmap.size(), 200u);
    const CPatchedTree tree({{"menu/fonts/standard10.bmp", bitmap.substr(0, 100)}});
    CMenuRun run;
    run.Run(tree, "10");
    const std::string log = run.Log();
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;
    EXPECT_EQ(LinesNaming(log, "standard10"), 1) << log;
    EXPECT_NE(log.find("\"standard10.bmp\" is damaged"), std::string::npos) << log;
    EXPECT_LT(fs::file_size(run.LogPath()), 100u * 1024u);
}

TEST(DamagedPatchRun, AMainMenuCutInsideATagGivesWayToTheBaseDataMenu) {
    const std::string menu = GameTreeFile(GameFolder(), "Data\\Menu\\Projects\\MainMenu.xml");
    const size_t cut = menu.find("<Rectangle>", menu.find("MainMenuStart"));
    ASSERT_NE(cut, std::string::npos);
    const CPatchedTree tree({{"menu/projects/mainmenu.xml", menu.substr(0, cut + 5)}});
    CMenuRun run;
    // Runs only when the menu has loaded; the options database tells the test what it found.
    run.WriteMenuScript(R"(
        GDB.SetValue('Test\\StartButton', XGUIEng.GetWidgetID('MainMenuSinglePlayer'))
        GDB.Save()
    )");
    run.Run(tree, "3");
    const std::string log = run.Log();
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;
    EXPECT_NE(log.find("MainMenu.xml\" is malformed"), std::string::npos) << log;
    EXPECT_NE(log.find("line "), std::string::npos) << log;
    EXPECT_NE(log.find("the base data's own is loaded"), std::string::npos) << log;
    EXPECT_EQ(log.find("could not be loaded"), std::string::npos) << log;
    GDB::CList options;
    ASSERT_TRUE(GDB::LoadFile(options, (run.UserFolder() / "Data" / "GDB.bin").string().c_str())) << log;
    EXPECT_GT(options.GetValueByPath("Test\\StartButton"), 0.0f) << log;
}

}  // namespace
