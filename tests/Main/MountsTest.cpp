/*
 * Checks which folders and archives ECore::MountDataFiles mounts, and in what order, by giving it
 * a target that notes the calls instead of mounting. The fixture builds a small game tree in a
 * temporary folder and makes it current, because the mounted paths are relative, then installs the
 * recorder; a test mounts and compares the list. The current folder, mount target, add-on number
 * and log belong to the process, so they have to be put back afterwards. Two tests check the log
 * text instead.
 */
#include "Main/Mounts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Log.h"
#include "support/TempDir.h"

namespace {

// Records the mounts in order, one text per call.
class RecordingTarget : public ECore::IMountTarget {
public:
    void RemoveAll() override { calls.push_back("clear"); }
    void EnableDataPrefixStripping() override { calls.push_back("strip"); }
    void SetCacheArchive(const char* path) override { calls.push_back(std::string("cache ") + path); }
    void AddArchive(const char* path, bool) override { calls.push_back(std::string("archive ") + path); }
    void AddDirectory(const char* path, bool, const std::set<std::string>& subFolders) override {
        std::string call = std::string("dir ") + path;
        for (const std::string& name : subFolders) {
            call += " [" + name + "]";
        }
        calls.push_back(call);
    }
    std::vector<std::string> calls;
};

// A game tree in a temporary folder, made current for the test.
class Mounts : public testing::Test {
protected:
    Mounts() : m_previous(std::filesystem::current_path()) {
        // Videos exist under base/lng/en but not under base/shr, so the tests can tell that absent
        // sub-folders are left out of a mount.
        for (const char* folder : {"base/shr/text", "base/shr/maps/user", "base/shr/music", "base/lng/en/videos",
                                   "extra1/shr/text", "extra1/shr/maps/user", "extra1/shr/music",
                                   "extra1/lng/en"}) {
            std::filesystem::create_directories(m_tree.Path() / folder);
        }
        for (const char* archive : {"base/lang.qna", "base/data.qna", "base/patch.qna", "extra1/qna/patchex.qna",
                                    "extra1/qna/data.qna", "extra1/qna/lang.qna"}) {
            // Three bytes will do, because the recorder does not open archives;
            // LogLinesNameEveryMount expects this length in the log.
            m_tree.WriteFile(archive, "QNA");
        }
        std::filesystem::current_path(m_tree.Path());
        ECore::SetMountTarget(&target);
        DropEarlyLogLines();
    }
    // The resetting mount needs the tree still current and the recorder still installed. The
    // target is then cleared before the member it points to dies, and the old folder is restored
    // before m_tree goes.
    ~Mounts() override {
        // Later tests of the process expect no add-on mounted.
        ECore::MountDataFiles("en", 0, false);
        DropEarlyLogLines();
        ECore::SetMountTarget(nullptr);
        std::filesystem::current_path(m_previous);
    }
    // Lines logged while no log is open wait for the next log to open; these go to one of their own.
    void DropEarlyLogLines() {
        QN::InitLog((m_tree.Path() / "earlier.log").c_str(), 1);
        QN::CloseLogFile();
    }

    QNTest::TempDir m_tree;
    std::filesystem::path m_previous;
    RecordingTarget target;
};

// Earlier mounts win over later ones, so the loose text folder precedes the archives and the patch
// precedes the data it replaces.
TEST_F(Mounts, BaseOrderWithoutAddOn) {
    ECore::MountDataFiles("en", 0, false);
    const std::vector<std::string> expected = {
        "clear",
        "strip",
        "dir base\\shr [text]",
        "archive base\\patch.qna",
        "archive base\\lang.qna",
        "archive base\\data.qna",
        "dir base\\shr [maps\\user] [music]",
        "dir base\\lng\\en [videos]",
    };
    EXPECT_EQ(target.calls, expected);
    EXPECT_EQ(ECore::GetExtraNumber(), 0);
}

// With the add-on, base\patch.qna is not mounted although the tree has it. The folder
// extra1\lng\en exists too, but gets no mount in archive mode.
TEST_F(Mounts, AddOnOneComesFirst) {
    ECore::MountDataFiles("en", 1, false);
    const std::vector<std::string> expected = {
        "clear",
        "strip",
        "dir extra1\\shr [text]",
        "archive extra1\\qna\\patchex.qna",
        "archive extra1\\qna\\data.qna",
        "archive extra1\\qna\\lang.qna",
        "dir extra1\\shr [maps\\user] [music]",
        "dir base\\shr [text]",
        "archive base\\lang.qna",
        "archive base\\data.qna",
        "dir base\\shr [maps\\user] [music]",
        "dir base\\lng\\en [videos]",
    };
    EXPECT_EQ(target.calls, expected);
    EXPECT_EQ(ECore::GetExtraNumber(), 1);
}

// Adds the optional archives the fixture leaves out. The add-on's patch.qna lands below the
// add-on's data and above the base archives.
TEST_F(Mounts, EveryStepOfTheTableWhenAllIsThere) {
    for (const char* archive : {"extra1/qna/patche2.qna", "extra1/qna/patch.qna", "base/text.qna"}) {
        m_tree.WriteFile(archive, "QNA");
    }
    ECore::MountDataFiles("en", 1, false);
    const std::vector<std::string> expected = {
        "clear",
        "strip",
        "dir extra1\\shr [text]",
        "archive extra1\\qna\\patchex.qna",
        "archive extra1\\qna\\patche2.qna",
        "archive extra1\\qna\\data.qna",
        "archive extra1\\qna\\lang.qna",
        "dir extra1\\shr [maps\\user] [music]",
        "dir base\\shr [text]",
        "archive extra1\\qna\\patch.qna",
        "archive base\\lang.qna",
        "archive base\\text.qna",
        "archive base\\data.qna",
        "dir base\\shr [maps\\user] [music]",
        "dir base\\lng\\en [videos]",
    };
    EXPECT_EQ(target.calls, expected);
}

// With loose files the cache is the one archive mounted, and folders are mounted whole. The
// language folder now comes before base\shr, the reverse of archive mode.
TEST_F(Mounts, LooseFilesMountFoldersAndCache) {
    m_tree.WriteFile("base/cache.qna", "QNA");
    ECore::MountDataFiles("en", 1, true);
    const std::vector<std::string> expected = {
        "clear", "strip", "cache base\\cache.qna", "dir extra1\\shr", "dir extra1\\lng\\en",
        "dir base\\lng\\en", "dir base\\shr",
    };
    EXPECT_EQ(target.calls, expected);
}

// Taken literally, ".." would make base\lng\.. and so mount base itself. The language folder is
// the last mount, so the last call is enough to check.
TEST_F(Mounts, LanguageThatIsAPathMountsEnglish) {
    ECore::MountDataFiles("..", 0, false);
    EXPECT_EQ(target.calls.back(), "dir base\\lng\\en [videos]");
}

// With true, a missing path or a folder answers false; with false, the missing archive is
// accepted. A list whose sub-folders are all absent answers false, while nullptr asks for the
// whole folder.
TEST_F(Mounts, ArchiveAndFolderResults) {
    EXPECT_FALSE(ECore::AddArchiveFile("base\\missing.qna", true));
    EXPECT_FALSE(ECore::AddArchiveFile("base\\shr", true));
    EXPECT_TRUE(ECore::AddArchiveFile("base\\missing.qna", false));
    EXPECT_FALSE(ECore::AddSearchDirectory("base\\nothing", nullptr));
    EXPECT_FALSE(ECore::AddSearchDirectory("base\\shr", "videos\\;none\\"));
    EXPECT_TRUE(ECore::AddSearchDirectory("base\\shr", nullptr));
    const std::vector<std::string> expected = {"archive base\\missing.qna", "dir base\\shr"};
    EXPECT_EQ(target.calls, expected);
}

TEST_F(Mounts, LogLinesFollowTheMountOrder) {
    const std::filesystem::path log = m_tree.Path() / "mounts.log";
    QN::InitLog(log.c_str(), 1);
    ECore::MountDataFiles("en", 1, false);
    QN::CloseLogFile();
    std::vector<std::string> lines;
    const std::string text = QNTest::ReadFile(log);
    for (size_t start = text.find("Adding "); start != std::string::npos; start = text.find("Adding ", start + 1)) {
        // Archive lines are cut at the bracket, since the timestamp behind it varies, and so keep
        // a trailing space. Directory lines have no bracket and run to the line end.
        const size_t end = text.find_first_of("(\r\n", start);
        lines.push_back(text.substr(start, end - start));
    }
    // The log names the sub-folders asked for, so base\shr lists videos here although the mount
    // call drops it as absent.
    const std::vector<std::string> expected = {
        "Adding directory \"extra1\\shr;text\\\" to search path...",
        "Adding archive file \"extra1\\qna\\patchex.qna\" ",
        "Adding archive file \"extra1\\qna\\data.qna\" ",
        "Adding archive file \"extra1\\qna\\lang.qna\" ",
        "Adding directory \"extra1\\shr;maps\\user\\;music\\\" to search path...",
        "Adding directory \"base\\shr;text\\\" to search path...",
        "Adding archive file \"base\\lang.qna\" ",
        "Adding archive file \"base\\data.qna\" ",
        "Adding directory \"base\\shr;maps\\user\\;music\\;videos\\\" to search path...",
        "Adding directory \"base\\lng\\en;videos\\\" to search path...",
    };
    EXPECT_EQ(lines, expected) << text;
}

TEST_F(Mounts, LogLinesNameEveryMount) {
    const std::filesystem::path log = m_tree.Path() / "mounts.log";
    QN::InitLog(log.c_str(), 1);
    ECore::MountDataFiles("en", 0, false);
    QN::CloseLogFile();
    const std::string text = QNTest::ReadFile(log);
    EXPECT_NE(text.find("Adding directory \"base\\shr;text\\\" to search path..."), std::string::npos) << text;
    EXPECT_NE(text.find("Adding archive file \"base\\lang.qna\" (length 3, timestamp 0x"), std::string::npos);
    EXPECT_NE(text.find("Adding directory \"base\\shr;maps\\user\\;music\\;videos\\\" to search path..."),
              std::string::npos);
    // An optional archive that is absent leaves no log line.
    EXPECT_EQ(text.find("text.qna"), std::string::npos);
}

}  // namespace

namespace {

// Loose files on a development machine also mount the developers' folders
// beside the data folder, each after its own counterpart.
TEST(MountsLooseFiles, DevelopmentAddsDataExFolders) {
    QNTest::TempDir root;
    // There is no dataex/extra1/shr, so the first case also shows that an absent counterpart is
    // skipped.
    for (const char* folder : {"game/base/shr", "game/base/lng/en", "game/extra1/shr", "game/extra1/lng/en",
                               "dataex/extra1/lng/en", "dataex/base/lng/en", "dataex/base/shr"}) {
        std::filesystem::create_directories(root.Path() / folder);
    }
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(root.Path() / "game");
    struct Case {
        int addOn;
        bool development;
        std::vector<std::string> expected;
    };
    // The last case leaves the existing dataex folders unmounted because development is off. It
    // also ends on add-on 0, which later tests expect.
    const Case cases[] = {
        {1, true,
         {"clear", "strip", "dir extra1\\shr", "dir extra1\\lng\\en", "dir ..\\dataex\\extra1\\lng\\en",
          "dir base\\lng\\en", "dir ..\\dataex\\base\\lng\\en", "dir base\\shr", "dir ..\\dataex\\base\\shr"}},
        {0, true,
         {"clear", "strip", "dir base\\lng\\en", "dir ..\\dataex\\base\\lng\\en", "dir base\\shr",
          "dir ..\\dataex\\base\\shr"}},
        {0, false, {"clear", "strip", "dir base\\lng\\en", "dir base\\shr"}},
    };
    for (const Case& c : cases) {
        RecordingTarget target;
        ECore::SetMountTarget(&target);
        ECore::MountDataFiles("en", c.addOn, true, c.development);
        // Must come before the iteration ends, as the target dies with the loop body.
        ECore::SetMountTarget(nullptr);
        EXPECT_EQ(target.calls, c.expected) << c.addOn << " " << c.development;
    }
    std::filesystem::current_path(previous);
}

}  // namespace
