#include "Main/Replay/ReplayFiles.h"
#include "Main/SaveGames/SaveGameManager.h"
#include "Main/SaveGames/SaveParts.h"
#include "logic/interfaces/GameLogicInterface.h"
#include "core/Exception.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The game's paths use "\\".
fs::path Disk(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// A game logic whose one part, "Logic.bin", holds a text; it notes which
// framework parts were there when it saved.
class CPartLogic : public GGL::IGLGameLogic {
public:
    void Release() override {}
    GGL::CGLGUIInterface* GetGUIInterface() override { return nullptr; }
    GGL::COPEInterface* GetOPEInterface() override { return nullptr; }
    void Tick() override {}
    bool Save(const char* folder) override {
        const fs::path path = Disk(folder);
        before = fs::exists(path / "MapData.bin") && !fs::exists(path / "Replay.rpl") &&
                 !fs::exists(path / "SoundData.bin");
        if (fail)
            return false;
        std::ofstream(path / "Logic.bin") << text;
        return true;
    }
    bool Load(const char* folder) override {
        return QNTest::ReadFile(Disk(folder) / "Logic.bin") == text && !text.empty();
    }
    void GetSyncChecksum(uint32_t* checksum) override { *checksum = 0; }
    GGL::CWeatherHandler* GetWeatherHandler() override { return nullptr; }
    GGL::IWeatherSystem* GetWeatherSystem() override { return nullptr; }
    void PrintProfile(char*, size_t) override {}
    void ResetProfile() override {}
    void AddEventHandler(uint32_t, EGL::IGLEHandler<QN::CEvent, void>*) override {}
    void PostEvent(const QN::CEvent&) override {}

    std::string text = "first";
    bool fail = false;
    bool before = false;
};

class SaveGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_folder.Path() / "Save");
        m_saves.SetFolders((m_folder.Path() / "Save").string(), (m_folder.Path() / "Debug").string());
        GK3VTools::CreateReplaySystem();
        m_map.mapName = "Greenvale";
        m_map.mapType = 0;
        m_map.guid = "abc";
    }
    void TearDown() override { GK3VTools::DestroyReplaySystem(); }
    fs::path SaveFolder(const std::string& name) { return m_folder.Path() / "Save" / name; }

    QNTest::TempDir m_folder;
    GK3VTools::CSaveGameManager m_saves;
    GK3VTools::CMapData m_map;
    CPartLogic m_logic;
};

// The parts come in their order, the information reads back with an empty
// "Key", and no music stores an empty "Music".
TEST_F(SaveGameTest, SavesEveryPartAndReadsTheInformation) {
    ASSERT_TRUE(m_saves.SaveGame("S1", m_map, "note", false, &m_logic));
    EXPECT_TRUE(m_logic.before);
    for (const char* part : {"MapData.bin", "Logic.bin", "Replay.rpl", "SoundData.bin"})
        EXPECT_TRUE(fs::exists(SaveFolder("S1") / part)) << part;
    EXPECT_FALSE(fs::exists(SaveFolder("S1.~new")));
    EXPECT_TRUE(m_saves.Exists("S1"));

    ASSERT_TRUE(m_saves.ReadSaveGameInfo("S1"));
    const GK3VTools::CSaveGameInfo& info = *m_saves.GetCurrentInfo();
    EXPECT_EQ(info.mapData.mapName, "Greenvale");
    EXPECT_EQ(info.mapData.guid, "abc");
    EXPECT_EQ(info.additionalInfo, "note");
    EXPECT_TRUE(info.keys.empty());
    EXPECT_EQ(info.GetReplayPath(), (m_folder.Path() / "Save").string() + "\\S1\\Replay.rpl");
    EXPECT_TRUE(info.LoadGameLogicParts(m_logic));
    std::string music = "x";
    int32_t volume = -1;
    ASSERT_TRUE(info.LoadRemainingParts(music, volume));
    EXPECT_EQ(music, "");
}

// Names that are more than one folder name, or longer than 100 characters, are refused; so
// are the folders a save is written through, which a save of "S1" would remove.
TEST_F(SaveGameTest, RefusesNamesThatAreNoFolderName) {
    for (const std::string& name : {std::string(150, 'a'), std::string(101, 'b'), std::string("..\\up"),
                                    std::string("a/b"), std::string(""), std::string(".."), std::string("S1.~old"),
                                    std::string("S1.~NEW")}) {
        EXPECT_FALSE(m_saves.SaveGame(name, m_map, nullptr, false, &m_logic)) << name;
        EXPECT_FALSE(m_saves.ReadSaveGameInfo(name)) << name;
    }
    EXPECT_TRUE(fs::is_empty(m_folder.Path() / "Save"));
    EXPECT_TRUE(m_saves.SaveGame(std::string(100, 'c'), m_map, nullptr, false, &m_logic));
}

// A save whose part cannot be written leaves the earlier save of the name loadable.
TEST_F(SaveGameTest, FailedSaveKeepsTheEarlierOne) {
    ASSERT_TRUE(m_saves.SaveGame("S1", m_map, nullptr, false, &m_logic));
    m_logic.fail = true;
    m_logic.text = "second";
    EXPECT_FALSE(m_saves.SaveGame("S1", m_map, nullptr, false, &m_logic));
    m_logic.text = "first";
    ASSERT_TRUE(m_saves.ReadSaveGameInfo("S1"));
    EXPECT_TRUE(m_saves.GetCurrentInfo()->LoadGameLogicParts(m_logic));
    EXPECT_FALSE(fs::exists(SaveFolder("S1.~new")));

    // A second good save replaces the first whole.
    m_logic.fail = false;
    m_logic.text = "second";
    ASSERT_TRUE(m_saves.SaveGame("S1", m_map, nullptr, false, &m_logic));
    ASSERT_TRUE(m_saves.ReadSaveGameInfo("S1"));
    EXPECT_TRUE(m_saves.GetCurrentInfo()->LoadGameLogicParts(m_logic));
    EXPECT_FALSE(fs::exists(SaveFolder("S1.~old")));
}

// A cut or missing part is refused with false (or the file exception for "MapData.bin").
TEST_F(SaveGameTest, TruncatedPartsAreRefused) {
    ASSERT_TRUE(m_saves.SaveGame("S1", m_map, nullptr, false, &m_logic));
    for (const char* part : {"MapData.bin", "SoundData.bin"}) {
        const fs::path path = SaveFolder("S1") / part;
        const std::string bytes = QNTest::ReadFile(path);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
    }
    EXPECT_FALSE(m_saves.ReadSaveGameInfo("S1"));
    EXPECT_EQ(m_saves.GetCurrentInfo(), nullptr);
    GK3VTools::CSaveGameInfo info;
    info.folder = SaveFolder("S1").string();
    std::string music;
    int32_t volume = 0;
    EXPECT_FALSE(info.LoadRemainingParts(music, volume));
    EXPECT_THROW(m_saves.ReadSaveGameInfo("Missing"), QN::CFileException);
}

TEST_F(SaveGameTest, WithoutGameLogicNothingIsSaved) {
    EXPECT_FALSE(m_saves.SaveGame("S1", m_map, nullptr, false, nullptr));
    EXPECT_FALSE(fs::exists(SaveFolder("S1")));
}

}  // namespace
