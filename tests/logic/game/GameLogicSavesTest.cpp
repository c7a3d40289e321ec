/*
 * Saves a game logic to a folder, loads it back and checks that the load restores the game, or
 * that a failing load or save leaves game and files as they were; later tests rebuild the checksum
 * by hand. The fixture makes a fresh game, and most tests let Play() bring it into a state worth
 * saving before they disturb the game or the files. Addresses serve as evidence: a good load
 * replaces the player manager, a failed one must leave the old objects in place. Checksums compare
 * whole games, and the log shows which file was blamed.
 */
#include "logic/game/GLGameLogic.h"

#include "RulesFolder.h"
#include "core/Crc32.h"
#include "core/Log.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Players.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/WeatherHandler.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/TechnologyResearchedEvent.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using GGL::CGLGameLogic;

// The parts the game logic adds to the engine's own files in a save folder.
// AFailedSaveKeepsThePreviousFiles blocks GGL.bin and then expects the other parts to be unchanged
// too.
const char* const PartNames[] = {"WeatherHandler.bin", "GGLPlayerManager.bin", "GGL.bin"};

// A game logic on an empty 32 x 32 map with players 1-8, a script state with
// a counting "GameCallback_OnTechnologyResearched", and the log in a
// temporary folder.
class GameLogicSaves : public testing::Test {
protected:
    // The script state has to exist before Create, because init carries its pointer into the game
    // logic.
    void SetUp() override {
        QN::InitLog((m_dir.Path() / "test.log").c_str(), 0);
        m_script = EScr::CreateLuaState(nullptr, true);
        // The callback appends to one string instead of counting, so the text shows the order of
        // the calls and a player that was called twice or not at all.
        ASSERT_EQ(lua_dostring(m_script, "Researched = ''\n"
                                         "function GameCallback_OnTechnologyResearched(p, t, e)\n"
                                         "  Researched = Researched .. p .. ';'\n"
                                         "end"),
                  0);
        GGL::SGameLogicInitData init;
        init.callbackScriptState = m_script;
        init.secondScriptState = m_script;
        m_logic = CGLGameLogic::Create(init);
        ASSERT_NE(m_logic, nullptr);
        m_logic->GetEngine().NewMap(32, 32);
        fs::create_directories(m_save);
    }
    // googletest runs this even after a fatal failure in SetUp, hence the null check. The logic
    // goes before the script state it was given a pointer to.
    void TearDown() override {
        if (m_logic)
            m_logic->Release();
        EScr::CloseLuaState(m_script);
        QN::CloseLogFile();
    }

    // Looks the status up anew at each call and needs a present player. Don't hold the reference
    // across a successful Load, which replaces the manager.
    GGL::CPlayerStatus& Player(int player) { return *m_logic->GetPlayerManager().GetPlayer(player); }
    GGL::CWeatherHandler& Weather() { return *m_logic->GetWeatherHandler(); }
    // The sum starts from 0; tests that compute an expected value by hand must use the same start.
    uint32_t Checksum() {
        uint32_t checksum = 0;
        m_logic->GetSyncChecksum(&checksum);
        return checksum;
    }
    // The log is closed before its file is read and opened again on the same path, so that
    // messages of the following steps are still recorded.
    std::string LogText() {
        QN::CloseLogFile();
        std::string text = QNTest::ReadFile(m_dir.Path() / "test.log");
        QN::InitLog((m_dir.Path() / "test.log").c_str(), 0);
        return text;
    }
    // The text is copied before the pop, since Lua guarantees its pointer only while the value is
    // on the stack.
    std::string Researched() {
        lua_getglobal(m_script, "Researched");
        std::string calls = lua_tostring(m_script, -1);
        lua_pop(m_script, 1);
        return calls;
    }
    // A game worth saving: weather in the middle of a change, goods, both flags.
    void Play() {
        Weather().AddElement(1, 6, true, 2, 1, 3);
        Weather().AddElement(2, 6, true, 1, 2, 5);
        for (int turn = 0; turn < 9; ++turn)
            m_logic->Tick();
        // Guards the premise of the tests: a save without a weather change under way would leave
        // that part of the state unchecked.
        ASSERT_TRUE(Weather().IsChangeActive());
        // Player p gets 10.5 * p of good 2 * p, so no two players look alike: player 3 holds 31.5
        // of good 6, player 8 holds 84 of good 16.
        for (int player = 1; player <= 8; ++player)
            Player(player).resources.Set(player * 2, 10.5f * static_cast<float>(player));
        Player(8).playerNameStringRaw = "Eighth";
        m_logic->SetGlobalInvulnerability(true);
        m_logic->SetWeatherMachineEffectsActive(true);
    }

    GameLogicTest::CRulesFolder m_rules;
    QNTest::TempDir m_dir;
    // Built from m_dir, so it has to stay declared after it; members are initialised in
    // declaration order.
    fs::path m_save = m_dir.Path() / "Save";
    EScr::CLuaState* m_script = nullptr;
    CGLGameLogic* m_logic = nullptr;
};

// Records the checksums of the 20 turns after the save, then loads and plays the same turns again.
// Equal sums turn by turn show that the load also restored what decides the later course of the
// game, not just the values compared directly.
TEST_F(GameLogicSaves, LoadRestoresFlagsWeatherAndPlayersAndGoesOnAlike) {
    Play();
    ASSERT_TRUE(m_logic->Save(m_save.c_str()));
    for (const char* name : PartNames)
        EXPECT_TRUE(fs::exists(m_save / name)) << name;
    const uint32_t saved = Checksum();
    const int32_t state = Weather().GetCurrentWeatherState();
    std::vector<uint32_t> straight;
    for (int turn = 0; turn < 20; ++turn) {
        m_logic->Tick();
        straight.push_back(Checksum());
    }

    // Changed meanwhile; the load puts back what was saved.
    m_logic->SetGlobalInvulnerability(false);
    m_logic->SetWeatherMachineEffectsActive(false);
    Player(3).resources.Set(1, 999.0f);
    // Only the address is kept, for the comparison after the load; it must not be dereferenced
    // then.
    const GGL::CPlayerManager* before = &m_logic->GetPlayerManager();
    ASSERT_TRUE(m_logic->Load(m_save.c_str()));
    EXPECT_NE(&m_logic->GetPlayerManager(), before);
    EXPECT_TRUE(m_logic->GetGlobalInvulnerability());
    EXPECT_TRUE(m_logic->AreWeatherMachineEffectsActive());
    EXPECT_TRUE(Weather().IsChangeActive());
    EXPECT_EQ(Weather().GetCurrentWeatherState(), state);
    EXPECT_EQ(Player(8).playerNameStringRaw, "Eighth");
    // 10.5 * 3, as Play() set it. The 999 given to good 1 meanwhile is covered by the checksum
    // comparison that follows.
    EXPECT_EQ(Player(3).resources.GetAmount(6, false), 31.5f);
    EXPECT_EQ(Checksum(), saved);
    for (int turn = 0; turn < 20; ++turn) {
        m_logic->Tick();
        // Stops at the first turn that differs, because the turns after it would differ as a
        // consequence.
        ASSERT_EQ(Checksum(), straight[static_cast<size_t>(turn)]) << turn;
    }
}

// The load makes new statuses, whose research slots have to be connected to the game logic again.
// A missing connection would drop a number from the text, a double one would repeat it.
TEST_F(GameLogicSaves, AfterLoadingEveryPlayersResearchCallsTheCallbackOnce) {
    ASSERT_TRUE(m_logic->Save(m_save.c_str()));
    ASSERT_TRUE(m_logic->Load(m_save.c_str()));
    for (int player = 1; player <= 8; ++player)
        Player(player).TechnologyResearched.Raise(GGL::CNetEventEventTechnologyPlayerIDAndEntityID(0, player, 0, 1));
    EXPECT_EQ(Researched(), "1;2;3;4;5;6;7;8;");
}

TEST_F(GameLogicSaves, AFailingEngineLoadChangesNothing) {
    Play();
    ASSERT_TRUE(m_logic->Save(m_save.c_str()));
    fs::remove(m_save / "RegionArray.bin");  // read after the engine's players
    // The save holds true, so finding false after the failed load proves that the saved flag was
    // not applied.
    m_logic->SetGlobalInvulnerability(false);
    const GGL::CPlayerManager* players = &m_logic->GetPlayerManager();
    const GGL::CPlayerStatus* eighth = &Player(8);
    const GGL::CWeatherHandler* weather = &Weather();
    const int32_t turn = Weather().GetPeriodTurn();
    EXPECT_FALSE(m_logic->Load(m_save.c_str()));
    EXPECT_EQ(&m_logic->GetPlayerManager(), players);
    EXPECT_EQ(&Player(8), eighth);
    EXPECT_EQ(Player(8).playerNameStringRaw, "Eighth");
    EXPECT_EQ(m_logic->GetWeatherHandler(), weather);
    EXPECT_EQ(Weather().GetPeriodTurn(), turn);
    EXPECT_FALSE(m_logic->GetGlobalInvulnerability());
    EXPECT_TRUE(m_logic->AreWeatherMachineEffectsActive());
}

// A game logic file that is missing or cut short fails the load, which names it.
TEST_F(GameLogicSaves, ADamagedPartFailsTheLoadNamingTheFile) {
    Play();
    ASSERT_TRUE(m_logic->Save(m_save.c_str()));
    // An intact copy from which the save folder is restored, since each round damages one part.
    const fs::path kept = m_dir.Path() / "Kept";
    fs::copy(m_save, kept);
    for (const char* name : PartNames) {
        // Two kinds of damage for three parts make six rounds: the file cut to half its length,
        // then the file gone.
        for (bool truncate : {true, false}) {
            fs::remove_all(m_save);
            fs::copy(kept, m_save);
            if (truncate)
                fs::resize_file(m_save / name, fs::file_size(m_save / name) / 2);
            else
                fs::remove(m_save / name);
            LogText();
            const GGL::CWeatherHandler* weather = &Weather();
            EXPECT_FALSE(m_logic->Load(m_save.c_str())) << name;
            // Whichever part is damaged, the running game must keep its old weather handler.
            EXPECT_EQ(m_logic->GetWeatherHandler(), weather) << name;
            EXPECT_NE(LogText().find(name), std::string::npos) << name << " " << truncate;
        }
    }
}

// The engine's players and the statuses of another save: a present player without one fails the load.
TEST_F(GameLogicSaves, APresentPlayerWithoutStatusFailsTheLoad) {
    ASSERT_TRUE(m_logic->Save(m_save.c_str()));
    const fs::path other = m_dir.Path() / "Other";
    fs::create_directories(other);
    // The first save was made with player 5, the second is made without. Mixing them gives engine
    // files that know player 5 and a status file that does not.
    m_logic->GetEngine().GetPlayers()->RemovePlayer(5);
    ASSERT_TRUE(m_logic->Save(other.c_str()));
    fs::copy_file(other / "GGLPlayerManager.bin", m_save / "GGLPlayerManager.bin",
                  fs::copy_options::overwrite_existing);
    LogText();
    EXPECT_FALSE(m_logic->Load(m_save.c_str()));
    EXPECT_NE(LogText().find("GGLPlayerManager.bin has no status of the present player 5"), std::string::npos);
}

TEST_F(GameLogicSaves, AFailedSaveKeepsThePreviousFiles) {
    Play();
    ASSERT_TRUE(m_logic->Save(m_save.c_str()));
    std::vector<std::string> before;
    for (const char* name : PartNames)
        before.push_back(QNTest::ReadFile(m_save / name));
    const std::string engineBefore = QNTest::ReadFile(m_save / "GameInfo.bin");
    // A turn and a changed good make the second save differ from the first, so a part that had
    // been replaced would show in the comparison below.
    m_logic->Tick();
    Player(1).resources.Set(3, 77.0f);
    // A directory takes the name of the temporary file. For the other parts to stay unchanged, no
    // finished file may be replaced before all the temporaries are written.
    fs::create_directory(m_save / "GGL.bin.tmp");  // the last file's temporary cannot be written
    EXPECT_FALSE(m_logic->Save(m_save.c_str()));
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(QNTest::ReadFile(m_save / PartNames[i]), before[i]) << PartNames[i];
    EXPECT_EQ(QNTest::ReadFile(m_save / "GameInfo.bin"), engineBefore);
    EXPECT_NE(LogText().find("GGL.bin could not be written"), std::string::npos);
}

TEST_F(GameLogicSaves, ChecksumOfNoPlayerIsTheEnginesAndEveryGoodStepCounts) {
    EGL::CGLEGameLogic& engine = m_logic->GetEngine();
    engine.GetPlayers()->RemoveAllPlayers();
    uint32_t engineOnly = 0;
    engine.ComputeChecksum(engineOnly);
    EXPECT_EQ(Checksum(), engineOnly);

    engine.GetPlayers()->AddPlayer(5);
    Player(5).resources.Set(7, 2.0f);
    const uint32_t base = Checksum();
    EXPECT_NE(base, engineOnly);
    for (int32_t good = 1; good <= 17; ++good) {
        const float amount = Player(5).resources.GetAmount(good, false);
        // Moves the amount by the smallest step a float can make; an amount of 0 becomes the
        // smallest denormal, with the bit pattern 1. A checksum over rounded amounts would miss
        // this.
        Player(5).resources.Set(good, std::nextafter(amount, 1000.0f));
        EXPECT_NE(Checksum(), base) << good;
        // Putting the exact old value back must also bring the old checksum back, so the next good
        // starts from the same base.
        Player(5).resources.Set(good, amount);
        EXPECT_EQ(Checksum(), base) << good;
    }
}

TEST_F(GameLogicSaves, ChecksumFeedsGoodsAsFloatBytesAndTheTechnologyDigest) {
    EGL::CGLEGameLogic& engine = m_logic->GetEngine();
    engine.GetPlayers()->RemoveAllPlayers();
    engine.GetPlayers()->AddPlayer(2);
    Player(2).resources.Set(4, 1.5f);
    uint32_t expected = 0;
    engine.ComputeChecksum(expected);
    for (int32_t good = 1; good <= 17; ++good) {
        const float amount = Player(2).resources.GetAmount(good, true);
        uint32_t bits = 0;
        std::memcpy(&bits, &amount, sizeof bits);
        // Least significant byte first, whatever the host's byte order: 1.5 has the bits
        // 0x3FC00000 and feeds 00 00 C0 3F.
        const uint8_t bytes[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                                  static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
        QN::CRC32Update(expected, bytes, 4);
    }
    // The technology states get a CRC of their own, started at 0xFFFFFFFF and not inverted at the
    // end. Only its four bytes enter the main sum, after the goods; without entries these would be
    // four FF bytes.
    uint32_t digest = 0xFFFFFFFFu;
    for (const GGL::CTechnologyStates::SEntry& entry : Player(2).technologyStates.GetEntries()) {
        const uint8_t state[4] = {static_cast<uint8_t>(entry.state), static_cast<uint8_t>(entry.state >> 8),
                                  static_cast<uint8_t>(entry.state >> 16), static_cast<uint8_t>(entry.state >> 24)};
        QN::CRC32Update(digest, state, 4);
    }
    const uint8_t digestBytes[4] = {static_cast<uint8_t>(digest), static_cast<uint8_t>(digest >> 8),
                                    static_cast<uint8_t>(digest >> 16), static_cast<uint8_t>(digest >> 24)};
    QN::CRC32Update(expected, digestBytes, 4);
    EXPECT_EQ(Checksum(), expected);
}

TEST_F(GameLogicSaves, TheNetworksQueryGetsTheChecksum) {
    Play();
    EGL::CEventGetValueInt query(0x1D002);
    m_logic->GetEngine().PostEvent(query);
    // The event carries a signed int, so the value is cast back before it is compared with the
    // unsigned checksum.
    EXPECT_EQ(static_cast<uint32_t>(query.GetValue()), Checksum());
    // Another class under the id is left alone.
    EGL::CEventValueInt other(0x1D002, 5);
    m_logic->GetEngine().PostEvent(other);
    EXPECT_EQ(other.GetValue(), 5);
}

}  // namespace
