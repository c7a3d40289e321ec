/*
 * Builds a fresh small world for each test, loads one Lua script into the world's script state and
 * runs the script's functions by name. What a script function found wrong comes back through the
 * Lua global Failures, so an empty string means the script side agreed. The C++ side then reads
 * the computer players' village, resources and time line directly to see what the calls really
 * changed. The manager, time line, technology services and category IDs are reached through global
 * functions, so SetUp installs them in a fixed order and TearDown takes them away again before the
 * next test.
 */
#include "ai/AgentResearch.h"
#include "ai/AgentSearch.h"
#include "ai/EntityKinds.h"
#include "ai/EntityStatic.h"
#include "ai/LogicQueries.h"
#include "ai/Manager.h"
#include "ai/Player.h"
#include "ai/TimeLine.h"
#include "ai/Village.h"
#include "ai/script/ScriptTable.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/engine/Entity.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/StaticEntry.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/buildings/BuildingBehavior.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/LogicUtilities.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/Technology.h"
#include "logic/game/TechnologyServices.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/world/AsciiWorld.h"
#include "logic/world/TestTypes.h"
#include "script/LuaCompat.h"
#include "support/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

// The village, player and time-line functions of the script table "AI",
// called by a map script on a small world.
namespace {

// The tower properties and the record that MakeTypes adds to the logic properties have to carry
// the same number, or the towers would belong to a category without a record.
constexpr uint32_t UpgradeCategory = 7;
// Slots index the computer player's resources; the world counts by goods, so Good converts a slot
// before it asks.
constexpr int GoldSlot = 0;
constexpr int SilverSlot = 2;

// Gives 32 rows of 32 characters: a border of '#' around 30 by 30 cells of '.'.
std::vector<std::string> Map() {
    std::vector<std::string> rows(32, "#" + std::string(30, '.') + "#");
    rows.front() = std::string(32, '#');
    rows.back() = std::string(32, '#');
    return rows;
}

// Two technologies, ids 1 and 2.
class CTechnologies : public GGL::CGameTechnologyServices {
public:
    // Ids start at 1, so id 2 answers m_records[1]; 0 and anything above 2 answer null.
    const GGL::STechnology* GetTechnology(uint32_t id) override {
        return id >= 1 && id <= m_records.size() ? &m_records[id - 1] : nullptr;
    }
    // Counts the unused id 0 as well: two records give 3, one past the highest valid id.
    uint32_t GetTechnologyCount() override { return static_cast<uint32_t>(m_records.size() + 1); }

private:
    // The vector is not resized after construction, so the pointers handed out by GetTechnology
    // stay good as long as the fixture lives.
    std::vector<GGL::STechnology> m_records = std::vector<GGL::STechnology>(2);
};

// Player 1: two barracks, an archery, a foundry and a tower (armed for
// rebuilding), three serfs and two leaders; player 2: one serf; player 3:
// a serf without record, so no computer player.
class VillagePlayerTable : public testing::Test {
protected:
    // The order matters: the manager exists before the first entity, and the types exist before
    // anything is built from them, since their ids are 0 until MakeTypes has run.
    void SetUp() override {
        QN::CloseLogFile();
        // Opens a log in this test's own directory, which Log reads back to find the script
        // errors.
        QN::InitLog((m_logDir.Path() / "test.log").c_str(), QN::SuppressErrorReports);
        m_categories.reset(GGL::CreateEntityCategoryIDManager());
        GGL::PublishEntityCategoryIDs(m_categories.get());
        m_world = std::make_unique<LogicTest::CAsciiWorld>(Map());
        Manager().Create();
        GGL::SetTechnologyServices(&m_technologies);
        MakeTypes();

        // Puts the four buildings at x = 4, 7, 10 and 13 in cell row 4; the tower stands apart,
        // and its id is kept for the test that kills it.
        float x = 4.0f;
        for (uint32_t type : {m_types.barracks, m_types.barracks, m_types.archery, m_types.foundry}) {
            Build(type, x, 4.0f);
            x += 3.0f;
        }
        m_tower = Build(m_types.tower[0], 20.0f, 20.0f);
        for (int i = 0; i < 3; ++i)
            Unit(m_types.serf, 1);
        for (int i = 0; i < 2; ++i)
            Unit(m_types.leader, 1);
        Unit(m_types.serf, 2);
        m_world->Create(m_types.serf, {2500.0f, 2500.0f}, 3);

        // The functions, Types and Technology are in place before the script is loaded, so even
        // its top-level code can use them.
        GAI::RegisterScriptFunctions(L());
        PublishTypes();
        const std::string script = QNTest::ReadFile(QNTest::TestDataDir() / "scripts/ai/VillagePlayerTable.lua");
        ASSERT_FALSE(script.empty());
        ASSERT_EQ(lua_dostring(L(), script.c_str()), 0);
    }
    // Takes things down against their dependencies: the AI lets go of the script state before the
    // world that holds it is destroyed, the technology services are unset before m_technologies
    // dies with the fixture, and the category IDs are withdrawn once the world is gone.
    void TearDown() override {
        GAI::SetScriptState(nullptr);
        GAI::GetTimeLine().Clear();
        GAI::CManager::FreeInstance();
        GGL::SetTechnologyServices(nullptr);
        m_world.reset();
        GGL::PublishEntityCategoryIDs(nullptr);
        QN::CloseLogFile();
    }

    static GAI::CManager& Manager() { return GAI::CManager::GetInstance(); }
    EScr::CLuaState* L() { return m_world->Script(); }
    // Answers a reference, so callers need no null check. A missing player leaves nothing to refer
    // to, and a recorded failure alone would let the code run on, hence the abort.
    GAI::CPlayer& Player(uint32_t id) {
        GAI::CPlayer* player = Manager().FindPlayer(id);
        if (!player) {
            ADD_FAILURE() << "no computer player " << id;
            std::abort();
        }
        return *player;
    }
    GAI::CVillageComponentExpansion& Expansion() { return Player(1).GetVillage().GetExpansion(); }
    GAI::CVillageComponentSerf& Serfs() { return Player(1).GetVillage().GetSerf(); }
    float Good(int player, int slot) {
        return m_world->Player(player).resources.GetAmount(GAI::GetGoodOfResourceSlot(slot), true);
    }
    // Moves the clock without running the turns in between, so a test can pick an exact moment.
    void SetTurn(uint32_t turn) { m_world->Engine().GetGameTime().currentTurn = turn; }

    // Runs a Test* function of the script; answers what it found wrong.
    std::string Run(const char* function) {
        const std::string call = std::string(function) + "()";
        // An ASSERT macro cannot stand in a function that returns a value, so a Lua error is
        // recorded here and Failures is read all the same.
        EXPECT_EQ(lua_dostring(L(), call.c_str()), 0) << function;
        return Global("Failures");
    }
    std::string Global(const char* name) {
        lua_getglobal(L(), name);
        const char* text = lua_tostring(L(), -1);
        // Copied before the pop, because Lua may collect the string once it is off the stack. A
        // global that is neither string nor number reads as empty.
        std::string value = text ? text : "";
        lua_pop(L(), 1);
        return value;
    }
    std::string Log() const { return QNTest::ReadFile(m_logDir.Path() / "test.log"); }
    // The computer players' saved state, the time line included.
    std::string Saved() {
        // The bytes serve for comparing two moments; the size is passed along because saved data
        // may contain zero bytes.
        QN::CMemoryStream stream;
        Manager().Save(stream);
        return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetSize());
    }

    struct STypes {
        // The three stages of one upgrade chain, lowest first.
        uint32_t tower[3] = {};
        uint32_t barracks = 0;
        uint32_t archery = 0;
        uint32_t stable = 0;
        uint32_t foundry = 0;
        uint32_t serf = 0;
        uint32_t leader = 0;
        uint32_t clay = 0;
    };
    STypes m_types;
    uint32_t m_tower = 0;
    // TearDown resets the world explicitly: the log directory, categories and technologies are
    // declared below it and would otherwise be destroyed before it.
    std::unique_ptr<LogicTest::CAsciiWorld> m_world;

private:
    uint32_t BuildingType(const char* name, uint32_t upgradeType = 0) {
        auto props = EntitiesTest::TestBuildingProps();
        auto behavior = std::make_unique<EGL::CGLEBehaviorProps>();
        // This behaviour is what gives a building its record with the computer player, so the
        // tests need not make one by hand.
        behavior->behaviorClass = GGL::CBuildingBehavior::ClassId;
        props->AddBehaviorProps(std::move(behavior));
        // The name decides: types starting with PB_Tower join the upgrade category, and
        // upgradeType is ignored for the others.
        if (std::string(name).starts_with("PB_Tower")) {
            props->upgrade.category = UpgradeCategory;
            props->upgrade.type = upgradeType;
        }
        return m_world->AddType(name, std::move(props));
    }
    void MakeTypes() {
        // Made from the last stage to the first, because each stage stores the id of the next.
        // Tower1 points to Tower2, Tower2 to Tower3, and Tower3 keeps 0 for no further stage.
        m_types.tower[2] = BuildingType("PB_Tower3");
        m_types.tower[1] = BuildingType("PB_Tower2", m_types.tower[2]);
        m_types.tower[0] = BuildingType("PB_Tower1", m_types.tower[1]);
        m_types.barracks = BuildingType("PB_Barracks1");
        m_types.archery = BuildingType("PB_Archery1");
        m_types.stable = BuildingType("PB_Stable1");
        m_types.foundry = BuildingType("PB_Foundry1");
        m_types.serf = m_world->AddType("PU_Serf", EntitiesTest::TestUnitProps());
        m_types.leader = m_world->AddType("PU_LeaderSword1", EntitiesTest::TestUnitProps());
        m_types.clay = m_world->AddType("XD_Clay1", EntitiesTest::TestObjectProps());
        EGL::ResolveStaticIDs();
        GGL::CLogicProperties::SBuildingUpgradeCategory record;
        record.category = UpgradeCategory;
        // The category names its first stage; the later ones follow through the upgrade types set
        // above.
        record.firstBuilding = m_types.tower[0];
        GGL::GetLogicProperties()->buildingUpgrades.push_back(record);
    }
    void PublishTypes() {
        lua_newtable(L());
        const std::pair<const char*, uint32_t> names[] = {
            {"Tower1", m_types.tower[0]}, {"Tower2", m_types.tower[1]}, {"Barracks", m_types.barracks},
            {"Clay", m_types.clay}};
        for (const auto& [name, type] : names) {
            // With the number on top, the table lies at -2; lua_setfield pops the number, so the
            // table is on top again for the next round and for lua_setglobal.
            lua_pushnumber(L(), type);
            lua_setfield(L(), -2, name);
        }
        lua_setglobal(L(), "Types");
        // The highest id that CTechnologies knows.
        lua_pushnumber(L(), 2);
        lua_setglobal(L(), "Technology");
    }
    // Buildings of player 1 get their records through the building behaviour.
    uint32_t Build(uint32_t type, float cellX, float cellY) {
        // A cell is 100 world units wide, so cell 20 becomes 2,000.
        return m_world->Create(type, {cellX * 100.0f, cellY * 100.0f}, 1);
    }
    // Units get their records the way the serf and leader behaviours make them.
    void Unit(uint32_t type, int player) {
        const uint32_t id = m_world->Create(type, {1500.0f, 1500.0f}, player);
        // This call is what brings player 2 its computer player; the serf of player 3 is created
        // without it.
        Manager().CreateDynamicEntityRecord(id, static_cast<uint32_t>(player));
    }

    QNTest::TempDir m_logDir;
    QN::TReleasePtr<QN::CIDManagerEx> m_categories;
    CTechnologies m_technologies;
};

TEST_F(VillagePlayerTable, CountsOfBuildingsLeadersAndSerfs) {
    EXPECT_EQ(Run("TestCounts"), "");
    // Checked after the script's calls, so it also shows that none of them made the player on the
    // way.
    EXPECT_EQ(Manager().FindPlayer(3), nullptr) << "player 3 has no computer player";
}

TEST_F(VillagePlayerTable, SwitchingTheComputerPlayerOnAndOff) {
    EXPECT_EQ(Run("TestSwitchOn"), "");
    EXPECT_TRUE(Player(1).IsAiEnabled());
    EXPECT_FALSE(Player(2).IsAiEnabled());
}

TEST_F(VillagePlayerTable, GoodsGoOntoTheirSlotsAndSilverIsLeftAlone) {
    // The starting amounts tell setting from adding: gold has to end at 100, not 1,100, and the 42
    // silver has to stay.
    m_world->Player(1).resources.Add(GAI::GetGoodOfResourceSlot(SilverSlot), 42.0f);
    m_world->Player(1).resources.Add(GAI::GetGoodOfResourceSlot(GoldSlot), 1000.0f);
    EXPECT_EQ(Run("TestResources"), "");
    // Arguments gold, clay, iron, sulfur, stone, wood onto slots 0, 5, 3, 1, 4, 6.
    const std::array<int, 6> slots{0, 5, 3, 1, 4, 6};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(slots[i]);
        // Slot 0 gets 100, slot 5 gets 200, and so on up to 600 for slot 6; different numbers show
        // a swapped pair of arguments.
        EXPECT_EQ(Player(1).GetResources().GetTarget(slots[i]), 100 * (i + 1));
        EXPECT_EQ(Good(1, slots[i]), 100.0f * static_cast<float>(i + 1)) << "the amount is set, not added";
    }
    EXPECT_EQ(Player(1).GetResources().GetTarget(SilverSlot), GAI::CPlayerComponentResources::Off);
    EXPECT_EQ(Good(1, SilverSlot), 42.0f);

    EXPECT_EQ(Run("TestResourceLimits"), "");
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Player(1).GetResources().GetTarget(slots[i]), 1000 * (i + 1));
        EXPECT_EQ(Good(1, slots[i]), 100.0f * static_cast<float>(i + 1)) << "limits leave the amounts";
    }
}

TEST_F(VillagePlayerTable, RefreshRatesFillEachSlotByItsAmountEveryPeriod) {
    // Sets targets of 1,000 to 6,000, far above the amounts refilled below.
    EXPECT_EQ(Run("TestResourceLimits"), "");
    EXPECT_EQ(Run("TestRefreshRates"), "");
    const std::array<int, 6> slots{0, 5, 3, 1, 4, 6};
    auto refill = [&](uint32_t turn) {
        SetTurn(turn);
        Player(1).GetResources().Update(1);
    };
    // The first update fills at once, without waiting a period: 11 for gold up to 16 for slot 6.
    refill(10);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Good(1, slots[i]), static_cast<float>(11 + i)) << slots[i];
    refill(84);  // 7.4 s later: the period of 7.5 s has not passed
    EXPECT_EQ(Good(1, GoldSlot), 11.0f);
    // 75 turns after the first fill, at ten turns a second exactly 7.5 s. The boundary counts as
    // passed, so gold goes from 11 to 22.
    refill(85);
    EXPECT_EQ(Good(1, GoldSlot), 22.0f);
    EXPECT_EQ(Good(1, SilverSlot), 0.0f);
}

TEST_F(VillagePlayerTable, BalanceComparesTheTroops) {
    // Set by hand, so the script compares 4 with 2 whatever the units in the world would count
    // for.
    Player(1).GetStrength().SetTroopCount(4.0f);
    Player(2).GetStrength().SetTroopCount(2.0f);
    EXPECT_EQ(Run("TestBalance"), "");
}

TEST_F(VillagePlayerTable, VillageSettingsReachTheSerfsAndTheSearch) {
    EXPECT_EQ(Run("TestVillageSettings"), "");
    EXPECT_EQ(Serfs().GetSerfLimit(), 7);
    EXPECT_EQ(Serfs().GetResourceFocus(), GAI::KindClay);
    EXPECT_FALSE(Serfs().IsConstructing());
    EXPECT_TRUE(Serfs().IsExtracting());
    EXPECT_FALSE(Serfs().IsRepairing()) << "0.5 reads as 0";
    // The radius limit of 1,249 world units is 12 cells, handed to each new search.
    EXPECT_EQ(Run("TestQueues"), "");
    // Stops the test here if nothing was queued, since front() on an empty list is undefined.
    ASSERT_FALSE(Expansion().GetConstructions().empty());
    EXPECT_EQ(Expansion().GetConstructions().front().GetRadiusLimit(), 12);
}

TEST_F(VillagePlayerTable, ConstructionsAndResearchAreQueuedAndCleared) {
    EXPECT_EQ(Run("TestQueues"), "");
    const auto& constructions = Expansion().GetConstructions();
    ASSERT_EQ(constructions.size(), 2u);
    EXPECT_EQ(constructions[0].GetType(), m_types.tower[0]);
    // Centres are held in cells, not in world units.
    EXPECT_EQ(constructions[0].GetCentre().x, 12.0f);
    EXPECT_EQ(constructions[0].GetCentre().y, 8.0f);
    EXPECT_EQ(constructions[0].GetUpgradeLevels(), 2);
    EXPECT_EQ(constructions[1].GetType(), m_types.barracks);
    EXPECT_EQ(constructions[1].GetCentre().x, -1.0f) << "x = -1 is queued unconverted";
    EXPECT_EQ(constructions[1].GetCentre().y, 5.0f);

    const auto& research = Expansion().GetResearch();
    ASSERT_EQ(research.size(), 2u) << "mode 2 adds nothing";
    EXPECT_EQ(research[0].GetKind(), GAI::CAgentResearch::KindUpgrade);
    EXPECT_EQ(research[0].GetValue1(), m_types.tower[0]);
    EXPECT_EQ(research[0].GetProbability(), 0.5f);
    EXPECT_EQ(research[1].GetKind(), GAI::CAgentResearch::KindResearch);
    EXPECT_EQ(research[1].GetValue1(), 2u);
    EXPECT_EQ(research[1].GetValue2(), 7u);
    EXPECT_EQ(research[1].GetProbability(), 1.0f);

    // Puts an entry into the upgrade list directly, so that clearing has something to remove there
    // too.
    Expansion().AddUpgrade(m_types.tower[1], {20.0f, 20.0f}, 1);
    EXPECT_EQ(Run("TestClearQueues"), "");
    EXPECT_TRUE(Expansion().GetConstructions().empty());
    EXPECT_TRUE(Expansion().GetUpgrades().empty());
    EXPECT_TRUE(Expansion().GetResearch().empty());
}

TEST_F(VillagePlayerTable, RebuildingOffForgetsWhatTheBuildingsWouldBecome) {
    const GAI::CEntityStatic* tower = static_cast<GAI::CEntityStatic*>(Manager().FindEntityRecord(m_tower));
    ASSERT_NE(tower, nullptr);
    // Without this the 0 checked below would prove nothing, as an unarmed tower has no building
    // type to forget.
    ASSERT_EQ(tower->GetRebuild().buildingType, m_types.tower[0]) << "armed when it came";
    EXPECT_EQ(Run("TestRebuildOff"), "");
    EXPECT_FALSE(Player(1).GetRebuild().IsOn());
    EXPECT_TRUE(Player(1).GetRebuild().IsIgnored(m_types.tower[1]));
    EXPECT_EQ(tower->GetRebuild().buildingType, 0u);
    m_world->Entity(m_tower)->Kill(false);
    // Gives the kill a turn to take effect before the queue is looked at. The tower record is not
    // touched after this point, as it may be gone with its building.
    m_world->Ticks(1);
    EXPECT_TRUE(Expansion().GetConstructions().empty()) << "nothing is built again";
}

TEST_F(VillagePlayerTable, TimeLineKeepsTheSecondEntryOfANameAndRunsInNameOrder) {
    EXPECT_EQ(Run("TestTimeLine"), "");
    // The string holds both the order and the number of calls: three marks, and no name twice.
    EXPECT_EQ(Global("Calls"), "NewWave A B ");
    EXPECT_EQ(GAI::GetTimeLine().GetEntries().size(), 3u) << "entries stay after their call";
}

// Every bad call: one script error naming its function, the same saved state
// and goods, and 0 wherever a number is answered.
TEST_F(VillagePlayerTable, BadArgumentsLogOneScriptErrorAndChangeNothing) {
    // Fills the queues and the time line first, so a bad call that cleared or altered them would
    // show in the saved state.
    EXPECT_EQ(Run("TestQueues"), "");
    EXPECT_EQ(Run("TestTimeLine"), "");
    lua_getglobal(L(), "BadCalls");
    const size_t count = lua_objlen(L(), -1);
    lua_pop(L(), 1);
    // Keeps the loop from passing on an empty or badly shortened table.
    ASSERT_GT(count, 30u);
    for (size_t i = 1; i <= count; ++i) {
        // State, gold and log length are taken anew for each call, so a change is blamed on the
        // call that made it.
        const std::string before = Saved();
        const float gold = Good(1, GoldSlot);
        const size_t logged = Log().size();
        const std::string call = "return RunBadCall(" + std::to_string(i) + ")";
        ASSERT_EQ(lua_dostring(L(), call.c_str()), 0) << i;
        const std::string name = lua_tostring(L(), -1);  // the function's name
        lua_pop(L(), 1);
        SCOPED_TRACE("bad call " + std::to_string(i) + ": " + name);

        // Looks just at what this call wrote, as the log still holds the errors of the earlier
        // ones.
        const std::string text = Log().substr(logged);
        const std::string error = "Script error: AI." + name + ": ";
        size_t errors = 0;
        for (size_t at = text.find("Script error:"); at != std::string::npos; at = text.find("Script error:", at + 1))
            ++errors;
        // Two checks together: a single error was logged, and it names the called function.
        EXPECT_EQ(errors, 1u) << text;
        EXPECT_NE(text.find(error), std::string::npos) << text;
        EXPECT_EQ(Saved(), before);
        EXPECT_EQ(Good(1, GoldSlot), gold);
        EXPECT_EQ(Global("Failures"), "");
    }
    // The ignored types are not saved: none of the bad calls added one.
    EXPECT_FALSE(Player(1).GetRebuild().IsIgnored(static_cast<uint32_t>(-3)));
    // A valid call does add this type, as the rebuilding test shows, so its absence here means
    // something.
    EXPECT_FALSE(Player(1).GetRebuild().IsIgnored(m_types.tower[1]));
}

}  // namespace
