// The sample settlement's replay on Greenvale (player 1's commands from
// tests/data/replays/GreenvaleSettlement.txt), headless. In process for
// 3,000 turns: serfs extract wood and stone and build a residence and a farm,
// the stock changes by the gains less the costs, a worker takes a workplace; a
// second run and a game saved at turn 1,500 and loaded give the same
// checksums, which are also the Release build's, and the same whole state. Through the program: the
// replay made from the commands plays back with "-REPLAY:" with the sound up
// (OpenAL Soft's wave-file output) keeping the Release build's checksums, and
// its recording plays back without a checksum mismatch.
#include "Main/CommandReplay.h"
#include "Main/GameRun.h"
#include "Main/Replay/ReplayEvents.h"
#include "Main/ReplayFileReader.h"
#include "Main/SettlementReplayFile.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "logic/engine/Entity.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/engine/Players.h"
#include "logic/entities/Building.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerAttraction.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/StateDigest.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "support/Paths.h"
#include "support/TempDir.h"
#include "tools/replayscript/CommandScript.h"
#include "tools/replayscript/HeadlessGame.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace GGL {
void PrintTo(const CStateDigest& digest, std::ostream* out) {
    *out << digest.ToString();
}
}  // namespace GGL

namespace {

namespace fs = std::filesystem;
using Checksums = std::vector<std::pair<int32_t, uint32_t>>;
using Digests = std::vector<std::pair<int32_t, GGL::CStateDigest>>;

constexpr int32_t Player = 1;
constexpr int32_t LastTurn = 3000;
constexpr int32_t SaveTurn = 1500;
// Refined and raw good of the resources the village gains and pays.
struct CResource {
    const char* name;
    int32_t refined;
    int32_t raw;
    float paid;  // by the replay's two buildings
    // The village's stonemason takes raw stone from the stock and refines it,
    // which the gains do not show: only serfs and costs move clay and wood.
    bool onlyByGains;
};
const CResource Resources[] = {
    {"stone", 5, 6, 0.0f, false}, {"clay", 11, 12, 150.0f, true}, {"wood", 13, 14, 350.0f, true}};

fs::path DataFile(const char* name) {
    return QNTest::TestDataDir() / "replays" / name;
}

std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

QNTools::CCommandScript SettlementScript() {
    QNTools::CCommandScript script;
    std::string error;
    EXPECT_TRUE(script.Parse(ReadText(DataFile("GreenvaleSettlement.txt")), error)) << error;
    return script;
}

float Stock(GGL::CGLGameLogic& logic, int32_t good) {
    GGL::CPlayerStatus* status = logic.GetPlayerManager().GetPlayer(Player);
    return status ? status->resources.GetAmount(good, false) : 0.0f;
}

// Gained[player][good] of the map script.
float Gained(lua_State* L, int32_t good) {
    lua_getglobal(L, "Gained");
    lua_rawgeti(L, -1, Player);
    float value = 0.0f;
    if (lua_istable(L, -1)) {
        lua_rawgeti(L, -1, good);
        value = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
    return value;
}

// Player 1's farmers that work at a workplace.
int32_t EmployedFarmers(GGL::CGLGameLogic& logic) {
    GGL::CPlayerStatus* status = logic.GetPlayerManager().GetPlayer(Player);
    const auto* attraction =
        status ? QN::CastByClassId<GGL::CPlayerAttractionHandler>(status->attractionHandler) : nullptr;
    int32_t employed = 0;
    int32_t free = 0;
    if (attraction)
        attraction->GetWorkersOfType(EGL::GetIDTable(EGL::EIDTable::EntityTypes)->GetIDByName("PU_Farmer"), employed,
                                     free);
    return employed;
}

// Player 1's entities of a type: how many, and how many are finished buildings.
std::pair<int32_t, int32_t> Buildings(const char* type) {
    std::pair<int32_t, int32_t> counts;
    const uint32_t typeId = EGL::GetIDTable(EGL::EIDTable::EntityTypes)->GetIDByName(type);
    EGL::CPlayerEntityIterator it(Player, typeId);
    while (it.Next()) {
        ++counts.first;
        const GGL::CBuilding* building = GGL::CBuilding::FromEntity(it.Current());
        counts.second += building && building->IsConstructionFinished() ? 1 : 0;
    }
    return counts;
}

GGL::CPlayerAttractionHandler* Attraction(GGL::CGLGameLogic& logic) {
    GGL::CPlayerStatus* status = logic.GetPlayerManager().GetPlayer(Player);
    return status ? QN::CastByClassId<GGL::CPlayerAttractionHandler>(status->attractionHandler) : nullptr;
}

class SettlementReplay : public testing::Test {
protected:
    void SetUp() override { QN::InitLog((m_dir.Path() / "test.log").c_str(), 0); }
    void TearDown() override {
        m_game.reset();
        QN::CloseLogFile();
    }

    // A fresh game on Greenvale with the replay's commands.
    QNTools::CHeadlessGame& StartGreenvale() {
        m_game.reset();
        m_game = std::make_unique<QNTools::CHeadlessGame>(QN_TEST_GAME_DIR);
        EXPECT_TRUE(m_game->Start());
        EXPECT_TRUE(m_game->LoadMap("Maps\\SinglePlayer\\Greenvale"));
        std::string error;
        EXPECT_TRUE(m_game->SetCommands(SettlementScript(), error)) << error;
        return *m_game;
    }

    QNTest::TempDir m_dir;
    std::unique_ptr<QNTools::CHeadlessGame> m_game;
};

TEST_F(SettlementReplay, ThreeThousandTurnsAlikeTwiceAcrossASaveAndInRelease) {
    QNTools::CHeadlessGame& game = StartGreenvale();
    ASSERT_NE(game.Logic(), nullptr);
    GGL::CGLGameLogic& logic = *game.Logic();
    ASSERT_EQ(game.GetCommands().size(), 5u);
    std::map<int32_t, float> before;
    for (const CResource& resource : Resources)
        before[resource.refined] = Stock(logic, resource.refined) + Stock(logic, resource.raw);
    const int32_t employedBefore = EmployedFarmers(logic);
    const auto residencesBefore = Buildings("PB_Residence1");
    const auto farmsBefore = Buildings("PB_Farm1");
    const int32_t serfsBefore = Buildings("PU_Serf").first;

    Checksums straight;
    Digests straightStates;
    // The serf bought at turn 50 came out of the headquarters (the war that
    // starts at 35 seconds may take serfs later).
    game.RunTo(100, &straight, &straightStates);
    EXPECT_EQ(Buildings("PU_Serf").first, serfsBefore + 1);
    game.RunTo(SaveTurn, &straight, &straightStates);
    const fs::path save = m_dir.Path() / "Save";
    fs::create_directories(save);
    ASSERT_TRUE(game.Save(save.string().c_str()));
    game.RunTo(LastTurn, &straight, &straightStates);
    ASSERT_EQ(straight.size(), static_cast<size_t>(LastTurn / 10));

    // Extraction: the gains reached the stock, less what the buildings cost.
    for (const CResource& resource : Resources) {
        const float gained = Gained(game.Script(), resource.raw) + Gained(game.Script(), resource.refined);
        const float now = Stock(logic, resource.refined) + Stock(logic, resource.raw);
        if (resource.onlyByGains) {
            EXPECT_FLOAT_EQ(now - before[resource.refined] + resource.paid, gained) << resource.name;
        }
        if (resource.refined != 11) {
            EXPECT_GT(gained, 0.0f) << resource.name << " was extracted";
        }
    }
    // The residence and the farm stand finished, and the map's farmer went to work at the stone mine.
    const auto residences = Buildings("PB_Residence1");
    const auto farms = Buildings("PB_Farm1");
    EXPECT_EQ(residences.first, residencesBefore.first + 1);
    EXPECT_EQ(residences.second, residences.first);
    EXPECT_EQ(farms.first, farmsBefore.first + 1);
    EXPECT_EQ(farms.second, farms.first);
    EXPECT_GT(EmployedFarmers(logic), employedBefore);
    // Every worker type keeps its motivation, so the village centres stay open.
    ASSERT_NE(Attraction(logic), nullptr);
    EXPECT_FALSE(Attraction(logic)->AreVillageCentersLocked());

    // A second run gives the same checksums and the same whole state every tenth turn.
    Checksums again;
    Digests againStates;
    StartGreenvale().RunTo(LastTurn, &again, &againStates);
    EXPECT_EQ(again, straight);
    EXPECT_EQ(againStates, straightStates);

    // Loaded at turn 1,500 into a fresh game logic, it goes on as the straight run.
    m_game->End();
    ASSERT_TRUE(m_game->Start());
    ASSERT_TRUE(m_game->Load(save.string().c_str()));
    ASSERT_EQ(m_game->Turn(), SaveTurn);
    Checksums loaded;
    Digests loadedStates;
    m_game->RunTo(LastTurn, &loaded, &loadedStates);
    const Checksums second(straight.begin() + SaveTurn / 10, straight.end());
    EXPECT_EQ(loaded, second);
    const Digests secondStates(straightStates.begin() + SaveTurn / 10, straightStates.end());
    EXPECT_EQ(loadedStates, secondStates);

    // The Release build's benchmark recorded the same run.
    EXPECT_EQ(QNTest::SettlementReleaseChecksums(), straight)
        << "tests/data/replays/GreenvaleSettlement.sums holds the checksums of a Release build. After a change "
           "of the game logic or of Greenvale, write them again: QN_SETTLEMENT_CHECKSUMS=$PWD/tests/data/replays/"
           "GreenvaleSettlement.sums build/bench/bench/logic/game/bench_logic_game "
           "--benchmark_filter=SettlementReplay";
}

class CWaveRun : public QNTest::CGameRun {
public:
    // Sends the game's sound into a wave file, which stands in for a sound card.
    void UseWaveOutput() {
        const fs::path config = Home() / "alsoft.conf";
        std::ofstream(config) << "[general]\nchannels = stereo\nsample-type = int16\n[wave]\nfile = "
                              << (Home() / "output.wav").string() << "\n";
        Process().SetEnv("ALSOFT_DRIVERS", "wave");
        Process().SetEnv("ALSOFT_CONF", config.string());
    }
};

// One program run serves the playback and the sound: the logic's checksums stay
// the same while the sound hears the logic.
TEST_F(SettlementReplay, PlaysBackThroughTheProgramWithTheSoundUpWithoutAMismatch) {
    QNTools::CHeadlessGame& game = StartGreenvale();
    const fs::path fixture = m_dir.Path() / "GreenvaleSettlement.rpl";
    QNTest::WriteReplayFile(fixture, QNTest::GreenvaleReplayOf(game.TakeCommands(), 700));
    m_game.reset();

    CWaveRun commanded;
    commanded.UseWaveOutput();
    commanded.RunToTurn({"-REPLAY:" + fixture.string(), "-TICKRATE:2", "-AUTOSHUTDOWN:200"}, 820);
    const std::string log = commanded.Log();
    EXPECT_NE(log.find("The replay plays back."), std::string::npos) << log;
    const std::string provider = "Using 3D sound provider";
    const size_t first = log.find(provider);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(provider, first + 1), std::string::npos) << "one sound provider only\n" << log;
    const fs::path recorded = commanded.Replay();
    ASSERT_FALSE(recorded.empty()) << log;
    QNTest::CReplayContents contents;
    ASSERT_TRUE(QNTest::ReadReplayFile(recorded, contents));
    const std::map<int32_t, int32_t> sums = QNTest::ReplayChecksums(contents);
    ASSERT_FALSE(sums.empty()) << log;
    EXPECT_GE(sums.rbegin()->first, 100) << "the headless run got past the commands";
    // With the game display up, the program's run has the Release build's checksums.
    const int compared = QNTest::CompareWithReleaseChecksums(sums);
    EXPECT_GE(compared, 10) << log;

    CWaveRun played;
    played.RunToTurn({"-REPLAY:" + recorded.string(), "-TICKRATE:2", "-AUTOSHUTDOWN:200"}, 820);
    const std::string playedLog = played.Log();
    EXPECT_NE(playedLog.find("The replay plays back."), std::string::npos) << playedLog;
    EXPECT_EQ(playedLog.find("*** REPLAY DESYNC ***"), std::string::npos) << playedLog;
    EXPECT_EQ(playedLog.find("Async!"), std::string::npos) << playedLog;
}

}  // namespace
