// Headless games on the sample map Greenvale: two runs record equal
// checksums, a recorded replay plays back (also in the keyed form of earlier
// builds) with equal checksums, a changed checksum is found, and a save made by
// "-SAVEAFTERXSECONDS:" loads with "-SAVEGAME:" and goes on as the straight run.
// Beside the checksums, the digests of the whole state every run writes
// (QN_STATE_DIGESTS) are compared for the same turns.
// One pair of straight runs serves all of it.
#include "Main/GameProcess.h"
#include "Main/Replay/ReplayEvents.h"
#include "Main/ReplayFileReader.h"
#include "logic/interfaces/EventValue.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QNTest::CGameProcess;

// A game run ends at a turn, so a loaded machine checks the same turns; its
// "-AUTOSHUTDOWN:" is only a cap. Runs back in the main menu end by the cap.
constexpr int TurnsChecked = 40;
constexpr const char* Cap = "-AUTOSHUTDOWN:100";

class CGameRun {
public:
    explicit CGameRun(int turns = TurnsChecked) {
        m_game.SetEnv("QN_QUIT_AFTER_TURNS", std::to_string(turns));
        m_game.SetEnv("QN_STATE_DIGESTS", (m_home.Path() / "states.txt").string());
    }
    fs::path UserFolder() const { return m_home.Path() / "docs" / "THE DORVAINS - Ashgrove"; }
    // The whole state's digest by turn, as the run wrote it every tenth turn.
    std::map<int32_t, std::string> States() const {
        std::map<int32_t, std::string> states;
        std::istringstream lines(QNTest::ReadFile(m_home.Path() / "states.txt"));
        int32_t turn = 0;
        for (std::string digest; lines >> turn && std::getline(lines, digest);)
            states[turn] = digest;
        return states;
    }

    void Start(std::vector<std::string> args) {
        m_game.SetArgs(std::move(args));
        ASSERT_TRUE(m_game.Start(CGameProcess::Executable(), CGameProcess::Executable().parent_path().parent_path()));
    }
    void Finish() { EXPECT_EQ(m_game.Wait(150.0), 0) << m_game.Stderr(); }
    void Run(std::vector<std::string> args) {
        Start(std::move(args));
        Finish();
    }

    std::string Log() const {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(UserFolder() / "Temp" / "Logs" / "Game", error))
            return QNTest::ReadFile(entry.path());
        return std::string();
    }
    // The one game replay the run recorded.
    fs::path Replay() const {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(UserFolder() / "Temp" / "Replays", error)) {
            if (entry.path().extension() == ".rpl")
                return entry.path();
        }
        return fs::path();
    }

private:
    QNTest::TempDir m_home;
    CGameProcess m_game{m_home.Path()};
};

// The runs wrote the same whole state for every turn both wrote, and at least `least` turns.
void ExpectSameStates(const CGameRun& first, const CGameRun& second, size_t least) {
    const std::map<int32_t, std::string> a = first.States();
    const std::map<int32_t, std::string> b = second.States();
    size_t compared = 0;
    for (const auto& [turn, digest] : a) {
        const auto found = b.find(turn);
        if (found == b.end())
            continue;
        EXPECT_EQ(digest, found->second) << "turn " << turn;
        ++compared;
    }
    EXPECT_GE(compared, least);
}

std::map<int32_t, int32_t> Checksums(const fs::path& replay) {
    QNTest::CReplayContents contents;
    EXPECT_TRUE(QNTest::ReadReplayFile(replay, contents)) << replay;
    return QNTest::ReplayChecksums(contents);
}

// The recorded replay plays back with equal checksums, also in the keyed form
// of earlier builds, and a checksum changed by hand is found.
void ExpectPlaysBackAndFindsAChangedChecksum(const CGameRun& recording) {
    const fs::path replay = recording.Replay();
    ASSERT_FALSE(replay.empty());
    const std::map<int32_t, int32_t> checksums = Checksums(replay);
    ASSERT_GE(checksums.size(), 4u);
    int32_t expected = 0;
    for (const auto& [turn, value] : checksums) {
        EXPECT_EQ(turn, expected);
        expected += 10;
    }

    CGameRun played;
    played.Run({"-REPLAY:" + replay.string(), "-TICKRATE:50", Cap});
    const std::string log = played.Log();
    EXPECT_NE(log.find("The replay plays back."), std::string::npos) << log;
    EXPECT_EQ(log.find("*** REPLAY DESYNC ***"), std::string::npos) << log;
    ExpectSameStates(recording, played, 4);

    // The same game written in the keyed form of earlier builds plays back alike.
    QNTest::CReplayContents recordedContents;
    ASSERT_TRUE(QNTest::ReadReplayFile(replay, recordedContents));
    CGameRun keyed;
    const fs::path keyedReplay = keyed.UserFolder().parent_path() / "keyed.rpl";
    fs::create_directories(keyedReplay.parent_path());
    QNTest::WriteReplayFile(keyedReplay, recordedContents, ECore::EReplayForm::Keyed);
    keyed.Run({"-REPLAY:" + keyedReplay.string(), "-TICKRATE:50", Cap});
    const std::string keyedLog = keyed.Log();
    EXPECT_NE(keyedLog.find("is in the keyed form of earlier builds"), std::string::npos) << keyedLog;
    EXPECT_NE(keyedLog.find("The replay plays back."), std::string::npos) << keyedLog;
    EXPECT_EQ(keyedLog.find("*** REPLAY DESYNC ***"), std::string::npos) << keyedLog;
    int32_t common = 0;
    for (const auto& [turn, value] : Checksums(keyed.Replay())) {
        if (checksums.count(turn)) {
            EXPECT_EQ(value, checksums.at(turn)) << "turn " << turn;
            ++common;
        }
    }
    EXPECT_GE(common, 4);

    // One checksum changed by hand: the debug error once, naming its turn, and the desync line.
    QNTest::CReplayContents contents;
    ASSERT_TRUE(QNTest::ReadReplayFile(replay, contents));
    int32_t turn = -1;
    bool changed = false;
    for (auto& event : contents.objects) {
        if (const auto* marker = ECore::AsTurnMarker(*event))
            turn = marker->GetValue();
        else if (turn == 20 && event->GetEventType() == 0x50002 && !changed) {
            const auto& value = static_cast<const EGL::CEventValueInt&>(*event);
            event = std::make_unique<EGL::CEventValueInt>(0x50002, value.GetValue() ^ 1);
            changed = true;
        }
    }
    ASSERT_TRUE(changed);
    CGameRun desync;
    const fs::path damaged = desync.UserFolder().parent_path() / "changed.rpl";
    fs::create_directories(damaged.parent_path());
    QNTest::WriteReplayFile(damaged, contents);
    desync.Run({"-REPLAY:" + damaged.string(), "-TICKRATE:50", Cap});
    const std::string desyncLog = desync.Log();
    EXPECT_EQ(QNTest::CountOf(desyncLog, "Checksum in replay is not same as current logic checksum!Async!"), 1u) << desyncLog;
    EXPECT_EQ(QNTest::CountOf(desyncLog, "*** REPLAY DESYNC ***"), 1u) << desyncLog;
    EXPECT_NE(desyncLog.find("Game turn 20 (0:02)"), std::string::npos) << desyncLog;
}

// "-MAP:" runs the game logic with the type databases: its profile line is
// logged, and two runs record the same checksums.
void ExpectProfiledAndAlike(const CGameRun& first, const CGameRun& second) {
    for (const CGameRun* run : {&first, &second}) {
        const std::string log = run->Log();
        const size_t profile = log.find("Game logic profile: [EGL] EnM: ");
        ASSERT_NE(profile, std::string::npos) << log;
        EXPECT_NE(log.find(" [GGL] WH: ", profile), std::string::npos) << log;
        EXPECT_EQ(log.find("could not be"), std::string::npos) << log;
    }
    const std::map<int32_t, int32_t> checksums = Checksums(first.Replay());
    ASSERT_GE(checksums.size(), 3u);
    const std::map<int32_t, int32_t> again = Checksums(second.Replay());
    size_t compared = 0;
    for (const auto& [turn, value] : checksums) {
        const auto found = again.find(turn);
        if (found == again.end())
            continue;
        EXPECT_EQ(value, found->second) << "turn " << turn;
        ++compared;
    }
    EXPECT_GE(compared, 3u);
    ExpectSameStates(first, second, 8);
}

// Both runs saved at turn 31 alike; the save loads and goes on as the straight
// run, and a save with a cut engine part is refused.
void ExpectTheSaveGoesOn(const CGameRun& first, const CGameRun& second, int lastTurn) {
    const fs::path save = first.UserFolder() / "SaveGames" / "S1";
    ASSERT_TRUE(fs::exists(save / "MapData.bin")) << first.Log();
    for (const char* part : {"GameInfo.bin", "Replay.rpl", "SoundData.bin", "LuaState.bin"})
        EXPECT_TRUE(fs::exists(save / part)) << part;
    for (const auto& entry : fs::directory_iterator(save)) {
        const std::string name = entry.path().filename().string();
        if (name != "MapData.bin" && name != "Replay.rpl" && name != "SoundData.bin") {
            EXPECT_EQ(QNTest::ReadFile(entry.path()),
                      QNTest::ReadFile(second.UserFolder() / "SaveGames" / "S1" / name))
                << name;
        }
    }
    const std::map<int32_t, int32_t> straight = Checksums(first.Replay());
    ASSERT_FALSE(straight.empty());
    const std::map<int32_t, int32_t> saved = Checksums(save / "Replay.rpl");
    EXPECT_EQ(saved.rbegin()->first, 30);

    CGameRun loaded(lastTurn);
    fs::create_directories(loaded.UserFolder() / "SaveGames");
    fs::copy(save, loaded.UserFolder() / "SaveGames" / "S1", fs::copy_options::recursive);
    loaded.Run({"-SAVEGAME:S1", "-TICKRATE:50", Cap});
    const std::string log = loaded.Log();
    EXPECT_NE(log.find("The saved game \"S1\" goes on at turn 31 ("), std::string::npos) << log;
    const std::map<int32_t, int32_t> goneOn = Checksums(loaded.Replay());
    ASSERT_FALSE(goneOn.empty()) << log;
    EXPECT_GT(goneOn.rbegin()->first, 30) << log;
    size_t compared = 0;
    for (const auto& [turn, value] : goneOn) {
        const auto found = straight.find(turn);
        if (found == straight.end())
            continue;
        EXPECT_EQ(value, found->second) << "turn " << turn;
        ++compared;
    }
    EXPECT_GE(compared, 4u);
    ExpectSameStates(loaded, first, 4);

    // A cut engine part: the load is refused with a log line, the menu comes back and the program goes on.
    CGameRun damaged;
    const fs::path copy = damaged.UserFolder() / "SaveGames" / "S1";
    fs::create_directories(copy.parent_path());
    fs::copy(save, copy, fs::copy_options::recursive);
    const std::string entities = QNTest::ReadFile(copy / "EntityItemMgr.bin");
    fs::resize_file(copy / "EntityItemMgr.bin", entities.size() / 2);
    damaged.Run({"-SAVEGAME:S1", "-AUTOSHUTDOWN:3"});
    const std::string damagedLog = damaged.Log();
    EXPECT_NE(damagedLog.find("The game logic could not be loaded from"), std::string::npos) << damagedLog;
    EXPECT_EQ(damagedLog.find("goes on at turn"), std::string::npos) << damagedLog;
    EXPECT_NE(damagedLog.find("The program is exiting correctly"), std::string::npos) << damagedLog;
}

// Two straight runs of Greenvale, saving at turn 31, serve every check (a game
// run of the sanitizer build takes many seconds).
TEST(ReplayRun, TwoRunsAlikePlayBackFindAChangedChecksumAndGoOnFromTheirSave) {
    constexpr int LastTurn = 80;
    CGameRun first(LastTurn), second(LastTurn);
    const std::vector<std::string> args = {"-MAP:Greenvale", "-TICKRATE:50", "-SAVEAFTERXSECONDS:3,S1", Cap};
    first.Start(args);
    second.Start(args);
    first.Finish();
    second.Finish();
    {
        SCOPED_TRACE("two runs");
        ExpectProfiledAndAlike(first, second);
    }
    {
        SCOPED_TRACE("playback");
        ExpectPlaysBackAndFindsAChangedChecksum(first);
    }
    {
        SCOPED_TRACE("save");
        ExpectTheSaveGoesOn(first, second, LastTurn);
    }
}

}  // namespace
