// A broken model through the program: an add-on whose serf model is cut off
// after a few bytes. The map plays to its end, and the game logic records
// the checksums of a run whose add-on holds the model whole.
#include "Main/ArchiveFiles.h"
#include "Main/GameProcess.h"
#include "Main/GameTreeMount.h"
#include "Main/ReplayFileReader.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QNTest::CGameProcess;
using QNTest::GameTreeFile;
using QNTest::WriteArchive;

// The lines of `log` that hold `text`, whatever the case.
int LinesNaming(const std::string& log, const std::string& text) {
    std::istringstream lines(log);
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::tolower(c); });
        count += line.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

class CRun {
public:
    fs::path UserFolder() const { return m_home.Path() / "docs" / "THE DORVAINS - Ashgrove"; }
    void Run(const fs::path& tree, std::vector<std::string> args) {
        CGameProcess game(m_home.Path());
        // Checksums up to turn 40 on any machine; "-AUTOSHUTDOWN:" caps the run.
        game.SetEnv("QN_QUIT_AFTER_TURNS", "40");
        game.SetArgs(std::move(args));
        ASSERT_TRUE(game.Start(CGameProcess::Executable(), tree));
        EXPECT_EQ(game.Wait(180.0), 0) << game.Stderr();
    }
    std::string Log() const {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(UserFolder() / "Temp" / "Logs" / "Game", error))
            return QNTest::ReadFile(entry.path());
        return std::string();
    }
    std::map<int32_t, int32_t> Checksums() const {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(UserFolder() / "Temp" / "Replays", error)) {
            QNTest::CReplayContents contents;
            if (entry.path().extension() == ".rpl" && QNTest::ReadReplayFile(entry.path(), contents))
                return QNTest::ReplayChecksums(contents);
        }
        return {};
    }

private:
    QNTest::TempDir m_home;
};

// A game tree beside the built one whose "-EXTRA1" add-on holds `files`.
class CAddOnTree {
public:
    CAddOnTree(const fs::path& gameFolder, const std::vector<std::pair<std::string, std::string>>& files) {
        fs::copy_file(gameFolder / "dorvainsashgrove.bin", m_tree.Path() / "dorvainsashgrove.bin");
        fs::create_directory_symlink(gameFolder / "base", m_tree.Path() / "base");
        WriteArchive(m_tree, "extra1/qna/data.qna", files);
        WriteArchive(m_tree, "extra1/qna/lang.qna", {{"text/addon.txt", "add-on"}});
    }
    fs::path Path() const { return m_tree.Path(); }

private:
    QNTest::TempDir m_tree;
};

TEST(BrokenModelAddOnRun, ACutOffSerfModelLeavesTheGameAsItWas) {
    const fs::path gameFolder = CGameProcess::Executable().parent_path().parent_path();
    const std::string serf = GameTreeFile(gameFolder, "Data\\Graphics\\Models\\PU_Serf.dff");
    ASSERT_GT(serf.size(), 200u);
    // The same add-on but for the model, so that both runs find the same maps.
    const CAddOnTree brokenTree(gameFolder, {{"graphics/models/pu_serf.dff", serf.substr(0, 100)}});
    const CAddOnTree wholeTree(gameFolder, {{"graphics/models/pu_serf_copy.dff", serf}});
    const std::vector<std::string> args = {"-EXTRA1", "-MAP:Greenvale", "-TICKRATE:50", "-AUTOSHUTDOWN:100"};

    CRun broken;
    broken.Run(brokenTree.Path(), args);
    const std::string log = broken.Log();
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;
    // The model is asked for again by every serf, but its failure is logged once.
    EXPECT_EQ(LinesNaming(log, "pu_serf.dff"), 1) << log;

    CRun whole;
    whole.Run(wholeTree.Path(), args);
    EXPECT_EQ(whole.Log().find("not loaded"), std::string::npos) << whole.Log();
    const std::map<int32_t, int32_t> expected = whole.Checksums();
    int common = 0;
    for (const auto& [turn, value] : broken.Checksums()) {
        if (expected.count(turn)) {
            EXPECT_EQ(value, expected.at(turn)) << "turn " << turn;
            ++common;
        }
    }
    EXPECT_GE(common, 4);
}

}  // namespace
