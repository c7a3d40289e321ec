// The game with its sound through the program: OpenAL Soft's wave-file output
// stands in for a sound card, and a run without any output device plays on.
// That the settlement replay keeps its checksums while the sound hears the
// logic is checked by the replay's own program run (SettlementReplayTest.cpp).
#include "Main/GDB.h"
#include "Main/GDBFile.h"
#include "Main/GameProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A run ends at a game turn (SoundRun::EndAtTurn); this is its cap in real seconds.
constexpr const char* Cap = "-AUTOSHUTDOWN:100";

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

    QNTest::TempDir m_home;
    QNTest::CGameProcess m_game{m_home.Path()};
};

TEST_F(SoundRun, GreenvaleWithTheWaveOutputChoosesOneProviderAndWritesTheFile) {
    UseWaveOutput();
    // Played in real time: three seconds of the map's music, however slow the build.
    EndAtTurn(30);
    Run({"-MAP:Greenvale", Cap});
    const std::string log = Log();
    EXPECT_EQ(QNTest::CountOf(log, "Using 3D sound provider: \"Miles Fast 2D Positional Audio\"."), 1u) << log;
    EXPECT_EQ(QNTest::CountOf(log, "Failed to open sound driver"), 0u) << log;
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
    EXPECT_EQ(QNTest::CountOf(log, "Failed to open sound driver: "), 1u) << log;
    EXPECT_EQ(QNTest::CountOf(log, "Using 3D sound provider"), 0u) << log;
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;
}

}  // namespace
