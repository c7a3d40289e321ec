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
        for (const char* folder : {"base/shr/text", "base/shr/maps/user", "base/shr/music", "base/lng/en/videos",
                                   "extra1/shr/text", "extra1/shr/maps/user", "extra1/shr/music",
                                   "extra1/lng/en"}) {
            std::filesystem::create_directories(m_tree.Path() / folder);
        }
        for (const char* archive : {"base/lang.qna", "base/data.qna", "base/patch.qna", "extra1/qna/patchex.qna",
                                    "extra1/qna/data.qna", "extra1/qna/lang.qna"}) {
            m_tree.WriteFile(archive, "QNA");
        }
        std::filesystem::current_path(m_tree.Path());
        ECore::SetMountTarget(&target);
    }
    ~Mounts() override {
        ECore::SetMountTarget(nullptr);
        std::filesystem::current_path(m_previous);
    }

    QNTest::TempDir m_tree;
    std::filesystem::path m_previous;
    RecordingTarget target;
};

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

TEST_F(Mounts, LooseFilesMountFoldersAndCache) {
    m_tree.WriteFile("base/cache.qna", "QNA");
    ECore::MountDataFiles("en", 1, true);
    const std::vector<std::string> expected = {
        "clear", "strip", "cache base\\cache.qna", "dir extra1\\shr", "dir extra1\\lng\\en",
        "dir base\\lng\\en", "dir base\\shr",
    };
    EXPECT_EQ(target.calls, expected);
}

TEST_F(Mounts, LanguageThatIsAPathMountsEnglish) {
    ECore::MountDataFiles("..", 0, false);
    EXPECT_EQ(target.calls.back(), "dir base\\lng\\en [videos]");
}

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
    EXPECT_EQ(text.find("text.qna"), std::string::npos);
}

}  // namespace
