#include "Main/Mounts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "support/TempDir.h"
#include "tools/qna/QnaWriter.h"

namespace {

// A game tree whose archives and folders hold the same files with different
// contents, mounted into a real file-system manager.
class MountOrder : public testing::Test {
protected:
    MountOrder() : m_previous(std::filesystem::current_path()) {
        WriteArchive("base/lang.qna", {{"config/language.xml", "<root/>"}, {"text/title.txt", "base lang"}});
        WriteArchive("base/data.qna",
                     {{"text/title.txt", "base data"}, {"script/menu.lua", "base data"}, {"menu/x.xml", "base"}});
        WriteArchive("base/patch.qna", {{"menu/x.xml", "base patch"}});
        WriteArchive("extra1/qna/data.qna", {{"script/menu.lua", "extra data"}});
        WriteArchive("extra1/qna/lang.qna", {{"text/title.txt", "extra lang"}});
        WriteArchive("extra1/qna/patch.qna", {{"menu/x.xml", "extra patch"}});
        std::filesystem::current_path(m_tree.Path());
        ECore::SetMountTarget(nullptr);
    }
    ~MountOrder() override {
        // The add-on number is the process's: later tests expect none.
        try {
            ECore::MountDataFiles("en", 0, false);
        } catch (...) {
            // the number is set before the archives are mounted
        }
        QN::CFileSystemMgr::DestroyInstance();
        std::filesystem::current_path(m_previous);
    }

    void WriteArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files) {
        std::vector<QnaTool::SInputEntry> entries;
        for (const auto& [name, data] : files) {
            QnaTool::SInputEntry entry;
            entry.path = name;
            entry.data = data;
            entries.push_back(entry);
        }
        const std::vector<uint8_t> bytes = QnaTool::BuildArchive(entries, QnaTool::SPackOptions());
        m_tree.WriteFile(path, std::string(bytes.begin(), bytes.end()));
    }

    static std::string Read(const char* path) {
        std::unique_ptr<QN::IStream> stream = QN::CFileSystemMgr::Instance()->OpenFile(path, 0x10113);
        if (!stream) {
            return "<missing>";
        }
        std::string text(stream->GetSize(), '\0');
        text.resize(stream->Read(text.data(), static_cast<uint32_t>(text.size())));
        return text;
    }

    QNTest::TempDir m_tree;
    std::filesystem::path m_previous;
};

TEST_F(MountOrder, BaseArchivesWithoutAddOn) {
    m_tree.WriteFile("base/shr/text/title.txt", "loose text");
    ECore::MountDataFiles("en", 0, false);
    EXPECT_EQ(Read("text\\title.txt"), "loose text");
    EXPECT_EQ(Read("Data\\Script\\menu.lua"), "base data");
    EXPECT_EQ(Read("Data\\Menu\\x.xml"), "base patch");
    EXPECT_EQ(Read("config\\language.xml"), "<root/>");
}

TEST_F(MountOrder, AddOnArchivesWinOverBase) {
    ECore::MountDataFiles("en", 1, false);
    EXPECT_EQ(Read("text\\title.txt"), "extra lang");
    EXPECT_EQ(Read("Data\\Script\\menu.lua"), "extra data");
    // The add-on's own patch replaces the base patch, below the add-on data.
    EXPECT_EQ(Read("Data\\Menu\\x.xml"), "extra patch");
}

// "-EXTRA1" on a tree without the add-on: its data archive is required, so
// the mount fails with the archive's name; the optional archives and the
// missing folders before it are skipped.
TEST_F(MountOrder, AddOnThatIsNotThereFailsOnItsDataArchive) {
    std::filesystem::remove_all(m_tree.Path() / "extra1");
    const std::filesystem::path log = m_tree.Path() / "mounts.log";
    QN::CloseLogFile();  // drops what earlier tests logged with no log open
    QN::InitLog(log.c_str(), 1);
    std::string message;
    try {
        ECore::MountDataFiles("en", 1, false);
    } catch (const QN::CFileException& exception) {
        char text[512] = "";
        exception.GetMessage(text, sizeof text);
        message = text;
    }
    QN::CloseLogFile();
    EXPECT_NE(message.find("extra1\\qna\\data.qna"), std::string::npos) << message;
    const std::string text = QNTest::ReadFile(log);
    EXPECT_NE(text.find("Adding archive file \"extra1\\qna\\data.qna\" (length 0, "), std::string::npos) << text;
    EXPECT_EQ(text.find("patchex"), std::string::npos) << text;
    EXPECT_EQ(text.find("base\\"), std::string::npos) << text;
}

TEST_F(MountOrder, MissingRequiredArchiveThrows) {
    std::filesystem::remove(m_tree.Path() / "base/data.qna");
    EXPECT_ANY_THROW(ECore::MountDataFiles("en", 0, false));
}

}  // namespace
