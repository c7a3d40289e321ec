// The game with its sound through the program: OpenAL Soft's wave-file output
// stands in for a sound card, and a run without any output device plays on.
// The settlement replay keeps its checksums while the sound hears the logic.
#include "Main/CommandReplay.h"
#include "Main/GDB.h"
#include "Main/GDBFile.h"
#include "Main/GameProcess.h"
#include "Main/ReplayFileReader.h"
#include "Main/Replay/ReplayEvents.h"
#include "core/Log.h"
#include "logic/engine/EventValue.h"
#include "support/Paths.h"
#include "support/TempDir.h"
#include "tools/replayscript/CommandScript.h"
#include "tools/replayscript/HeadlessGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A run ends at a game turn (SoundRun::EndAtTurn); this is its cap in real seconds.
constexpr const char* Cap = "-AUTOSHUTDOWN:100";
// The settlement's replay ends with its last command at turn 600; the game's
// own checksums follow, and five of them are compared.
constexpr int SoundTurns = 660;

class SoundRun : public testing::Test {
protected:
    fs::path UserFolder() const { return m_home.Path() / "docs" / "THE DORVAINS - Ashgrove"; }
    fs::path WaveFile() const { return m_home.Path() / "output.wav"; }

    // Sends the game's sound into the wave file.
    void UseWaveOutput() {
        const fs::path config = m_home.Path() / "alsoft.conf";
        std::ofstream(config) << "[general]\nchannels = stereo\nsample-type = int16\n[wave]\nfile = "
                              << WaveFile().string() << "\n";
        m_game.SetEnv("ALSOFT_DRIVERS", "wave");
        m_game.SetEnv("ALSOFT_CONF", config.string());
    }
    // Ends the run at game turn `turn`; "-AUTOSHUTDOWN:" is only a cap then.
    void EndAtTurn(int turn) { m_game.SetEnv("QN_QUIT_AFTER_TURNS", std::to_string(turn)); }
    void Run(std::vector<std::string> args, double seconds = 150.0) {
        m_game.SetArgs(std::move(args));
        ASSERT_TRUE(m_game.Start(QNTest::CGameProcess::Executable(),
                                 QNTest::CGameProcess::Executable().parent_path().parent_path()));
        EXPECT_EQ(m_game.Wait(seconds), 0) << m_game.Stderr();
    }
    std::string Log() const {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(UserFolder() / "Temp" / "Logs" / "Game", error))
            return QNTest::ReadFile(entry.path());
        return std::string();
    }
    // The loudest sample the wave output holds (16-bit; 0 for none).
    int Peak() const {
        const std::string bytes = QNTest::ReadFile(WaveFile());
        const size_t tag = bytes.find("data");
        int peak = 0;
        for (size_t at = tag == std::string::npos ? bytes.size() : tag + 8; at + 1 < bytes.size(); at += 2) {
            const auto sample = static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) |
                                                     static_cast<uint8_t>(bytes[at + 1]) << 8);
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        }
        return peak;
    }
    void WriteUserScript(const std::string& text) const {
        fs::create_directories(UserFolder() / "Script");
        std::ofstream(UserFolder() / "Script" / "UserScript.lua") << text;
    }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++count;
        return count;
    }

    QNTest::TempDir m_home;
    QNTest::CGameProcess m_game{m_home.Path()};
};

TEST_F(SoundRun, GreenvaleWithTheWaveOutputChoosesOneProviderAndWritesTheFile) {
    UseWaveOutput();
    // Played in real time: three seconds of the map's music, however slow the build.
    EndAtTurn(30);
    Run({"-MAP:Greenvale", Cap});
    const std::string log = Log();
    EXPECT_EQ(Count(log, "Using 3D sound provider: \"Miles Fast 2D Positional Audio\"."), 1u) << log;
    EXPECT_EQ(Count(log, "Failed to open sound driver"), 0u) << log;
    std::error_code error;
    EXPECT_GT(fs::file_size(WaveFile(), error), 44u) << "the wave file holds mixed output";
    // The map's music plays from the game tree's music folder.
    EXPECT_GT(Peak(), 100) << log;
}

// A user script starts looped music and a speech from the data archive; the
// save keeps the music, and loading the save plays it again.
TEST_F(SoundRun, LoopedMusicOfAUserScriptComesBackWithItsSave) {
    // The map starts its own music first; the user's follows it.
    WriteUserScript(R"(
        local mapStart = GameCallback_OnGameStart
        function GameCallback_OnGameStart()
            mapStart()
            Music.Start('music\\Greenvale_Evening.wav', 90, true)
            Stream.Start('speech\\Greenvale_Welcome.wav', 127)
            GDB.SetValue('Test\\SpeechMs', math.floor(Stream.GetDuration() * 1000 + 0.5))
            GDB.Save()
        end
    )");
    UseWaveOutput();
    // In real time, saved at turn 21 and loaded for three seconds more of the music.
    EndAtTurn(30);
    Run({"-MAP:Greenvale", "-SAVEAFTERXSECONDS:2,MUSIC", Cap});
    const fs::path save = UserFolder() / "SaveGames" / "MUSIC";
    const std::string sound = QNTest::ReadFile(save / "SoundData.bin");
    EXPECT_NE(sound.find("music\\Greenvale_Evening.wav"), std::string::npos) << Log();
    // The speech, read from the data archive through its handle, lasts its
    // three seconds (and the rest of its last coded block).
    GDB::CList options;
    ASSERT_TRUE(GDB::LoadFile(options, (UserFolder() / "Data" / "GDB.bin").string().c_str())) << Log();
    EXPECT_GE(options.GetValueByPath("Test\\SpeechMs"), 3000.0f);
    EXPECT_LT(options.GetValueByPath("Test\\SpeechMs"), 3100.0f);

    fs::remove(WaveFile());
    fs::remove(UserFolder() / "Script" / "UserScript.lua");
    fs::remove_all(UserFolder() / "Temp" / "Logs" / "Game");
    EndAtTurn(51);
    Run({"-SAVEGAME:MUSIC", Cap});
    const std::string log = Log();
    EXPECT_NE(log.find("The saved music \"music\\Greenvale_Evening.wav\" plays again."), std::string::npos) << log;
    EXPECT_GT(Peak(), 100) << log;
}

TEST_F(SoundRun, WithoutAnOutputDeviceTheGamePlaysOn) {
    m_game.SetEnv("ALSOFT_DRIVERS", "no-such-output");
    EndAtTurn(10);
    Run({"-MAP:Greenvale", "-TICKRATE:50", Cap});
    const std::string log = Log();
    EXPECT_EQ(Count(log, "Failed to open sound driver: "), 1u) << log;
    EXPECT_EQ(Count(log, "Using 3D sound provider"), 0u) << log;
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;
}

// The replay made from the settlement's commands: turn markers, each command after its turn's marker.
QNTest::CReplayContents SettlementReplay(int32_t lastTurn) {
    std::ifstream file(QNTest::TestDataDir() / "replays" / "GreenvaleSettlement.txt", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    QNTools::CCommandScript script;
    std::string error;
    EXPECT_TRUE(script.Parse(text.str(), error)) << error;
    QNTools::CHeadlessGame game(QN_TEST_GAME_DIR);
    EXPECT_TRUE(game.Start());
    EXPECT_TRUE(game.LoadMap("Maps\\SinglePlayer\\Greenvale"));
    EXPECT_TRUE(game.SetCommands(script, error)) << error;
    return QNTest::GreenvaleReplayOf(game.TakeCommands(), lastTurn);
}

TEST_F(SoundRun, TheSettlementKeepsItsChecksumsWithTheSoundUp) {
    QN::InitLog((m_home.Path() / "test.log").c_str(), 0);
    const fs::path fixture = m_home.Path() / "GreenvaleSettlement.rpl";
    QNTest::WriteReplayFile(fixture, SettlementReplay(3000));
    QN::CloseLogFile();

    UseWaveOutput();
    EndAtTurn(SoundTurns);
    Run({"-REPLAY:" + fixture.string(), "-TICKRATE:4", "-AUTOSHUTDOWN:250"}, 300.0);
    const std::string log = Log();
    ASSERT_EQ(Count(log, "Using 3D sound provider"), 1u) << log;
    fs::path recorded;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(UserFolder() / "Temp" / "Replays", error))
        if (entry.path().extension() == ".rpl")
            recorded = entry.path();
    QNTest::CReplayContents contents;
    ASSERT_TRUE(QNTest::ReadReplayFile(recorded, contents)) << log;
    const std::map<int32_t, int32_t> sums = QNTest::ReplayChecksums(contents);

    std::istringstream lines(QNTest::ReadFile(QNTest::TestDataDir() / "replays" / "GreenvaleSettlement.sums"));
    int32_t turn = 0;
    uint32_t expected = 0;
    int compared = 0;
    while (lines >> turn >> expected) {
        const auto found = sums.find(turn);
        if (found == sums.end())
            continue;
        EXPECT_EQ(static_cast<uint32_t>(found->second), expected) << "turn " << turn;
        ++compared;
    }
    EXPECT_GE(compared, 5) << "the run got past the replay's commands";
}

}  // namespace
