/*
 * Creates and releases game logics and checks what happens between: published accessors, player
 * statuses, event routing, turn order, the profile line and clean-up after failures. The helper
 * classes write what they see into one shared journal, so a single comparison covers both the
 * events and their order across different sources. Tests of the GameLogic fixture get a running
 * logic and end with a check that nothing stays published; those of GameLogicCreation create their
 * own. Only one game logic can exist at a time, so a test that needs other init data must release
 * the first one before it creates the next.
 */
#include "logic/game/GLGameLogic.h"

#include "core/Exception.h"
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Players.h"
#include "logic/game/EntityGameSpecifics.h"
#include "logic/game/LogicProfile.h"
#include "logic/game/LogicTurnServices.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/WeatherHandler.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/TechnologyResearchedEvent.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using GGL::CGLGameLogic;

// Shared by the handlers, units, recorder and turn services below. It outlives a test, so
// GameLogic::SetUp empties it.
std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

// Every published accessor, for "all null" checks.
std::vector<const void*> Accessors() {
    return {GGL::GetGameLogic(),          GGL::GetEngineLogic(),           GGL::GetLogicProperties(),
            GGL::GetCallbackScriptState(), GGL::GetSecondScriptState(),     GGL::GetGoodsIDManager(),
            GGL::GetDamageClassIDManager(), GGL::GetDamageClassTable(),     GGL::GetHeadSetTable(),
            GGL::GetAttachmentTypeIDManager(), GGL::GetAbilityIDManager(),  GGL::GetTechnologyIDManager(),
            GGL::GetTechnologyCategoryIDManager(), GGL::GetEntityCategoryIDManager()};
}

// Also asks the engine for its current world, which a released game logic must not leave behind.
void ExpectNothingPublished() {
    for (const void* accessor : Accessors())
        EXPECT_EQ(accessor, nullptr);
    EXPECT_EQ(EGL::CGLEGameLogic::GetCurrent(), nullptr);
}

// A table of the type-property databases: its first word is an id manager.
struct CTableWithIds {
    QN::IIDManager* ids;
};

// At the computer players' turn, notes each present player whose status turn
// ran before it (its alarm recharge time went from 250 to 150); the first
// player's note says at which engine turn its statistics sampled and how far
// the weather's turn has counted.
class CRecordingTurnServices : public GGL::ILogicTurnServices {
public:
    void UpdateComputerPlayers() override {
        for (int player = 1; player <= 8; ++player) {
            const GGL::CPlayerStatus* status = GGL::GetGameLogic()->GetPlayerManager().GetPlayer(player);
            // Skips absent players and those whose recharge time was not lowered from 250 to 150,
            // so a status turn that runs too late is missing from the journal.
            if (!status || status->alarmRechargeTime != 150)
                continue;
            std::string line = "player " + std::to_string(player);
            if (player == 1)
                line += " after engine turn " + std::to_string(status->statistics.timeLines[0].lastGatherTurn) +
                        " and weather turn " +
                        std::to_string(GGL::GetGameLogic()->GetWeatherHandler()->GetPeriodTurn());
            Journal().push_back(line);
        }
        // Written even when no player qualified, so the computer players' turn itself can be seen,
        // and its place after the players' notes.
        Journal().push_back("ai");
    }
};

// A unit that answers the soldier or leader query and notes its destruction.
class CUnit : public EGL::CGLEEntity {
public:
    CUnit(const char* name, uint32_t answersQuery) : m_name(name), m_query(answersQuery) {}
    // Sets the answer before the base class sees the event. The cast relies on the queried ids
    // being carried by CEventGetValueBool; a unit made with 0 answers neither query.
    void DispatchEvent(QN::CEvent& event) override {
        if (m_query != 0 && event.GetEventType() == m_query)
            static_cast<EGL::CEventGetValueBool&>(event).SetValue(true);
        EGL::CGLEEntity::DispatchEvent(event);
    }
    // Only the first destruction is noted, so a repeated call doesn't add a second line. " kept"
    // shows that keepLinks was true.
    void Destroy(bool keepLinks) override {
        if (!IsDestroyed())
            Journal().push_back(std::string("destroy ") + m_name + (keepLinks ? " kept" : ""));
        EGL::CGLEEntity::Destroy(keepLinks);
    }

private:
    // Not a copy; the text passed in has to outlive the unit, as the string literals used here do.
    const char* m_name;
    uint32_t m_query;
};

// Writes "<name> <event id>" into the journal; may add a handler while it runs.
struct CJournalHandler {
    std::string name;
    CGLGameLogic* addOnCall = nullptr;
    // Adds its late handler once: the pointer is cleared, so a second event finds `late`
    // registered a single time.
    void OnEvent(QN::CEvent* event) {
        Journal().push_back(name + " " + std::to_string(event->GetEventType()));
        if (addOnCall) {
            addOnCall->AddEventHandler(event->GetEventType(), Make(late));
            addOnCall = nullptr;
        }
    }
    // The adapter keeps a pointer to `handler`, so that object must stay alive as long as matching
    // events can be posted.
    static EGL::IEventHandler* Make(CJournalHandler& handler) {
        return new EGL::TEventHandler<0, QN::CEvent, CJournalHandler>(&handler, &CJournalHandler::OnEvent);
    }
    static CJournalHandler late;
};
// Defined outside the struct, because a static member of the struct's own type cannot be
// initialised while that type is incomplete.
CJournalHandler CJournalHandler::late{"late"};

// Notes events from the global poster as hexadecimal id, player, technology and entity. An event
// of another class shows -1 0 0 in place of the last three. CJournalHandler writes its ids in
// decimal instead, so 0x70002 appears there as 458754.
class CEventRecorder : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent& event) override {
        const auto* researched = dynamic_cast<const GGL::CNetEventEventTechnologyPlayerIDAndEntityID*>(&event);
        char line[96];
        std::snprintf(line, sizeof line, "posted %X %d %u %u", static_cast<unsigned>(event.GetEventType()),
                      researched ? researched->playerId : -1, researched ? researched->technologyType : 0u,
                      researched ? researched->entityId : 0u);
        Journal().push_back(line);
    }
};

// A mounted folder with an empty "Data\Config\Logic.xml": the rules' defaults.
class CMountedRules {
public:
    CMountedRules() {
        m_dir.WriteFile("Data/Config/Logic.xml", "<root/>");
        // Drops an instance left from before, so that only this folder is mounted.
        QN::CFileSystemMgr::DestroyInstance();
        QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.Path().string().c_str(), false, {});
    }
    // The body runs before m_dir is destroyed, so the folder is unmounted while it still exists.
    ~CMountedRules() { QN::CFileSystemMgr::DestroyInstance(); }

private:
    QNTest::TempDir m_dir;
};

// Has the rules mounted but no logic, for tests that create their own or expect the creation to
// fail.
class GameLogicCreation : public testing::Test {
protected:
    CMountedRules m_rules;
};

class GameLogic : public testing::Test {
protected:
    void SetUp() override {
        Journal().clear();
        GGL::SetLogicTurnServices(&m_services);
        m_logic = CGLGameLogic::Create(m_init);
        ASSERT_NE(m_logic, nullptr);
    }
    // A test may have released the logic already, hence the null check. The services go only after
    // the logic that could call them, and the last check applies to all tests of this fixture.
    void TearDown() override {
        if (m_logic)
            m_logic->Release();
        GGL::SetLogicTurnServices(nullptr);
        ExpectNothingPublished();
    }
    // Clears the pointer as well, so that TearDown doesn't release the same logic again.
    void Release() {
        m_logic->Release();
        m_logic = nullptr;
    }

    CMountedRules m_rules;
    // Empty by default, so the logic runs without a script state unless a test fills this in and
    // creates a new one.
    GGL::SGameLogicInitData m_init;
    CRecordingTurnServices m_services;
    CGLGameLogic* m_logic = nullptr;
};

// The refused creation must not touch the accessors of the running logic, which still plays its
// first turn.
TEST_F(GameLogic, SecondCreateAnswersNullAndTheFirstRunsOn) {
    EXPECT_EQ(CGLGameLogic::Create(m_init), nullptr);
    EXPECT_EQ(GGL::GetGameLogic(), m_logic);
    EXPECT_EQ(GGL::GetEngineLogic(), EGL::CGLEGameLogic::GetCurrent());
    m_logic->Tick();
    EXPECT_EQ(GGL::GetEngineLogic()->GetCurrentTurn(), 1u);
}

TEST_F(GameLogic, AbilitiesHaveTheirFixedIds) {
    const char* const names[] = {
        "AbilitySendHawk",      "AbilityPlaceBomb",          "AbilityBuildCannon",    "AbilitySummon",
        "AbilityCamouflage",    "AbilityRangedEffect",       "AbilityCircularAttack", "AbilityInflictFear",
        "AbilityConvertBuildings", "AbilityConvertDorvains", "AbilityScoutBinoculars", "AbilityScoutTorches",
        "AbilityScoutFindResources", "AbilitySniper",        "AbilityShuriken",       "AbilityPlaceKeg",
        "AbilityMotivateWorkers",
    };
    QN::IIDManager* abilities = GGL::GetAbilityIDManager();
    ASSERT_NE(abilities, nullptr);
    // One more than the 17 names, whose ids begin at 1; names[0] therefore belongs to id 1.
    EXPECT_EQ(abilities->GetCount(), 18u);
    for (uint32_t id = 1; id <= 17; ++id)
        EXPECT_EQ(abilities->GetIDByName(names[id - 1]), id) << names[id - 1];
    ASSERT_NE(GGL::GetAttachmentTypeIDManager(), nullptr);
    EXPECT_NE(GGL::GetAttachmentTypeIDManager(), abilities);
}

TEST_F(GameLogicCreation, PublishesTheInitWordsAndClearsEverythingAtRelease) {
    QN::IIDManager goods, damageClasses, entityTypes, categories;
    // The goods and damage class accessors must answer the manager that the first word of these
    // tables points to, not the table itself.
    CTableWithIds goodsTable{&goods}, damageTable{&damageClasses};
    EGL::CGLEEntitiesProps entities(&entityTypes, &categories);
    // Only its address matters: the head set table is handed through and compared as a pointer.
    int headSets = 0;
    lua_State* L = lua_open();
    GGL::SGameLogicInitData init;
    init.entitiesProps = &entities;
    init.callbackScriptState = L;
    init.secondScriptState = L;
    init.goodsTable = &goodsTable;
    init.damageClassTable = &damageTable;
    init.headSetTable = &headSets;
    CGLGameLogic* logic = CGLGameLogic::Create(init);
    ASSERT_NE(logic, nullptr);
    EXPECT_EQ(GGL::GetGoodsIDManager(), &goods);
    EXPECT_EQ(GGL::GetDamageClassIDManager(), &damageClasses);
    EXPECT_EQ(GGL::GetDamageClassTable(), &damageTable);
    EXPECT_EQ(GGL::GetHeadSetTable(), &headSets);
    EXPECT_EQ(GGL::GetEntityCategoryIDManager(), &categories);
    EXPECT_EQ(GGL::GetCallbackScriptState(), L);
    EXPECT_EQ(GGL::GetSecondScriptState(), L);
    EXPECT_EQ(EGL::CGLEGameLogic::GetCurrent()->GetParams().entitiesProps, &entities);
    logic->Release();
    ExpectNothingPublished();
    // Closed by the test after the release, since the logic only borrowed the state.
    lua_qn_close(L);
}

TEST_F(GameLogic, PlayersGetAStatusAndLoseItWithTheirHooksAtRelease) {
    EGL::CGLEGameLogic& engine = m_logic->GetEngine();
    engine.NewMap(64, 64);
    for (int player = 1; player <= 8; ++player)
        EXPECT_NE(m_logic->GetPlayerManager().GetPlayer(player), nullptr) << player;
    // The status follows the player's presence in the engine: gone with the removal, there again
    // once AddPlayer succeeds.
    engine.GetPlayers()->RemovePlayer(4);
    EXPECT_EQ(m_logic->GetPlayerManager().GetPlayer(4), nullptr);
    EXPECT_TRUE(engine.GetPlayers()->AddPlayer(4));
    EXPECT_NE(m_logic->GetPlayerManager().GetPlayer(4), nullptr);
    Release();

    // A later engine world alone: no hook reaches the released game logic.
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create({});
    ASSERT_NE(world, nullptr);
    // Creating a map and removing a player are what made and dropped statuses above, so hooks left
    // over from the released logic would run here.
    world->NewMap(16, 16);
    world->GetPlayers()->RemovePlayer(2);
    EGL::IGLEGameLogic::Release(world);
}

TEST_F(GameLogic, ResearchedSlotCallsTheScriptThenPostsTheFeedbackOnce) {
    // The fixture's logic was created without a script state, and a second one would be refused
    // while it exists.
    Release();
    lua_State* L = EScr::CreateLuaState(nullptr, true);
    ASSERT_NE(L, nullptr);
    ASSERT_EQ(lua_dostring(L, "Calls = ''\n"
                              "function GameCallback_OnTechnologyResearched(p, t, e)\n"
                              "  Calls = Calls .. p .. ',' .. t .. ',' .. e .. ';'\n"
                              "end"),
              0);
    m_init.callbackScriptState = L;
    m_init.secondScriptState = L;
    m_logic = CGLGameLogic::Create(m_init);
    ASSERT_NE(m_logic, nullptr);
    m_logic->GetEngine().NewMap(16, 16);
    CEventRecorder recorder;
    EGL::CGlobalEventPoster::GetInstance().AddListener(&recorder);

    // The event takes the entity before the technology (77, then 12), while script and journal
    // name the technology first: "3,12,77;". Swapped arguments would show at once.
    m_logic->GetPlayerManager().GetPlayer(3)->TechnologyResearched.Raise(
        GGL::CNetEventEventTechnologyPlayerIDAndEntityID(0, 3, 77, 12));
    lua_getglobal(L, "Calls");
    EXPECT_STREQ(lua_tostring(L, -1), "3,12,77;");
    lua_pop(L, 1);
    // Comparing the whole journal shows that the feedback was posted exactly once.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"posted 13007 3 12 77"}));

    // A removed player's status no longer reaches the game logic.
    m_logic->GetEngine().GetPlayers()->RemovePlayer(3);
    EXPECT_EQ(m_logic->GetPlayerManager().GetPlayer(3), nullptr);
    // The poster is global and the recorder a local variable, so it has to be taken out before the
    // test ends.
    EGL::CGlobalEventPoster::GetInstance().RemoveListener(&recorder);
    // The logic goes before the script state it uses; TearDown then finds a null pointer and
    // releases nothing.
    Release();
    EScr::CloseLuaState(L);
}

// The default init data holds no callback state, so the script call is left out while listeners
// still get their event.
TEST_F(GameLogic, WithoutCallbackStateOnlyTheFeedbackIsPosted) {
    m_logic->GetEngine().NewMap(16, 16);
    CEventRecorder recorder;
    EGL::CGlobalEventPoster::GetInstance().AddListener(&recorder);
    m_logic->GetPlayerManager().GetPlayer(1)->TechnologyResearched.Raise(
        GGL::CNetEventEventTechnologyPlayerIDAndEntityID(0, 1, 5, 6));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"posted 13007 1 6 5"}));
    EGL::CGlobalEventPoster::GetInstance().RemoveListener(&recorder);
}

TEST_F(GameLogic, HandlersOfOneIdRunInAddOrderAndLateOnesWaitForTheNextEvent) {
    CJournalHandler first{"first"}, second{"second"}, other{"other"};
    // "first" registers the late handler while the event is being handled. The running event must
    // not reach it, and the next one runs it last, in the order of adding.
    first.addOnCall = m_logic;
    m_logic->AddEventHandler(0x70002, CJournalHandler::Make(first));
    m_logic->AddEventHandler(0x70003, CJournalHandler::Make(other));
    m_logic->AddEventHandler(0x70002, CJournalHandler::Make(second));
    m_logic->PostEvent(QN::CEvent(0x70002));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"first 458754", "second 458754"}));
    Journal().clear();
    m_logic->PostEvent(QN::CEvent(0x70002));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"first 458754", "second 458754", "late 458754"}));
    Journal().clear();
    m_logic->PostEvent(QN::CEvent(0x70999));  // no handler: nothing
    EXPECT_TRUE(Journal().empty());
}

TEST_F(GameLogic, EventsPostedToTheEngineReachTheGameLogicFirstThenTheEngine) {
    CJournalHandler game{"game"}, engine{"engine"};
    m_logic->AddEventHandler(0x70002, CJournalHandler::Make(game));
    m_logic->GetEngine().AddEventHandler(0x70002, CJournalHandler::Make(engine));
    // This id has a handler in the engine only, which shows that an event unknown to the game
    // logic still arrives there. In decimal it is 118787.
    m_logic->GetEngine().AddEventHandler(0x1D003, CJournalHandler::Make(engine));
    m_logic->GetEngine().PostEvent(QN::CEvent(0x70002));
    m_logic->GetEngine().PostEvent(QN::CEvent(0x1D003));  // none in the game logic
    EXPECT_EQ(Journal(), (std::vector<std::string>{"game 458754", "engine 458754", "engine 118787"}));
}

TEST_F(GameLogic, TurnRunsEngineWeatherPlayersAndComputerPlayersInOrder) {
    m_logic->GetEngine().NewMap(16, 16);
    // A gap in the middle: player 6 must be missing from the journal without disturbing the
    // players after it.
    m_logic->GetEngine().GetPlayers()->RemovePlayer(6);
    // Gives the weather a period to count in, so that player 1's note can show whether the
    // weather's turn came first.
    m_logic->GetWeatherHandler()->AddElement(1, 10, true, 0, 0, 0);
    // The starting value the recording services look for after one turn: 250 - 100 = 150.
    for (int player = 1; player <= 8; ++player)
        if (GGL::CPlayerStatus* status = m_logic->GetPlayerManager().GetPlayer(player))
            status->alarmRechargeTime = 250;
    m_logic->Tick();
    const std::vector<std::string> expected = {
        "player 1 after engine turn 1 and weather turn 1", "player 2", "player 3", "player 4",
        "player 5", "player 7", "player 8", "ai",
    };
    EXPECT_EQ(Journal(), expected);
}

TEST_F(GameLogic, ProfileLineRawBeforeAnyTurnZeroAfterReset) {
    char line[256];
    m_logic->PrintProfile(line, sizeof line);
    EXPECT_STREQ(line, "[EGL] EnM:  0.0% EfM:  0.0% Scr:  0.0% PM:  0.0% DO:  0.0% EDC:  0.0% "
                       "[GGL] WH:  0.0% PM:  0.0% AI:  0.0%");
    // Before any turn the laps are printed as they are, with no total to divide by: lap 0 shows
    // 3.0 and the ninth shows 27.0. Different values also prove which lap feeds which column.
    for (int lap = 0; lap < GGL::CLogicProfile::LapCount; ++lap)
        m_logic->GetProfile().laps[lap] = static_cast<uint64_t>(lap + 1) * 3;
    m_logic->PrintProfile(line, sizeof line);
    EXPECT_STREQ(line, "[EGL] EnM:  3.0% EfM:  6.0% Scr:  9.0% PM: 12.0% DO: 15.0% EDC: 18.0% "
                       "[GGL] WH: 21.0% PM: 24.0% AI: 27.0%");

    // Size 10 leaves room for the nine characters "[EGL] EnM" and the terminator. Size 0 must not
    // write at all, so the old text stays, and a null buffer is accepted.
    char small[12];
    std::memset(small, 'x', sizeof small);
    m_logic->PrintProfile(small, 10);
    EXPECT_STREQ(small, "[EGL] EnM");
    m_logic->PrintProfile(small, 0);
    EXPECT_STREQ(small, "[EGL] EnM");
    m_logic->PrintProfile(nullptr, 100);

    m_logic->ResetProfile();
    m_logic->PrintProfile(line, sizeof line);
    EXPECT_STREQ(line, "[EGL] EnM:  0.0% EfM:  0.0% Scr:  0.0% PM:  0.0% DO:  0.0% EDC:  0.0% "
                       "[GGL] WH:  0.0% PM:  0.0% AI:  0.0%");
}

TEST_F(GameLogic, ProfileSharesOfTurnsStayWithinTheTotal) {
    m_logic->GetEngine().NewMap(16, 16);
    for (int turn = 0; turn < 20; ++turn)
        m_logic->Tick();
    char line[256];
    m_logic->PrintProfile(line, sizeof line);
    double share[9];
    // All nine numbers have to be read, so a changed label or a missing column fails here before
    // the shares are used.
    ASSERT_EQ(std::sscanf(line,
                          "[EGL] EnM: %lf%% EfM: %lf%% Scr: %lf%% PM: %lf%% DO: %lf%% EDC: %lf%% "
                          "[GGL] WH: %lf%% PM: %lf%% AI: %lf%%",
                          &share[0], &share[1], &share[2], &share[3], &share[4], &share[5], &share[6], &share[7],
                          &share[8]),
              9)
        << line;
    double sum = 0.0;
    for (double s : share) {
        EXPECT_GE(s, 0.0);
        sum += s;
    }
    // Each share is rounded to one decimal and can be up to 0.05 too high; nine of them add at
    // most 0.45 to a total of 100.
    EXPECT_LE(sum, 100.5);
    // Without measured time the shares could all be 0 and the checks above would pass for no
    // reason.
    EXPECT_GT(m_logic->GetProfile().timer.GetAccumulated(), 0u);
}

TEST_F(GameLogic, ReleaseRemovesSoldiersThenLeadersFirst) {
    // Constructing a unit is enough for the release to find it. The test keeps no pointer and
    // deletes nothing; the release destroys all three, with their links kept.
    new CUnit("plain", 0);
    new CUnit("leader", 0x18004);
    new CUnit("soldier", 0x18005);
    Release();
    const std::vector<std::string> expected = {"destroy soldier kept", "destroy leader kept", "destroy plain kept"};
    EXPECT_EQ(Journal(), expected);
}

TEST_F(GameLogic, EveryEntityGetsItsGameSpecifics) {
    auto* unit = new CUnit("plain", 0);
    // The game's record is reached through the entity's display proxy, so the cast holds only
    // while the game logic attaches this type there.
    const auto* specifics = static_cast<const GGL::CGLEntityGameSpecifics*>(unit->GetDisplayProxy());
    ASSERT_NE(specifics, nullptr);
    EXPECT_EQ(specifics->entityId, unit->GetID());
    EXPECT_EQ(specifics->second, 0u);
}

TEST_F(GameLogic, NullHandlerIsIgnored) {
    // Posting the same id afterwards shows that no null entry was stored.
    m_logic->AddEventHandler(5, nullptr);
    m_logic->PostEvent(QN::CEvent(5));
    EXPECT_TRUE(Journal().empty());
}

// A construction that throws at any step leaves nothing behind (the
// sanitizers report any leak) and a later creation succeeds.
TEST_F(GameLogicCreation, ThrowingStepLeavesNothing) {
    // Goes through the steps one by one. A number beyond the last step would throw nothing and
    // fail the test, so the limit has to follow the count of steps.
    for (int failing = 1; failing <= 13; ++failing) {
        // Static, so that the lambda can read it without a capture. It is assigned separately
        // because a static's initialiser runs only in the first round.
        static int s_failing;
        s_failing = failing;
        CGLGameLogic::SetConstructionStepHook([](int step) {
            if (step == s_failing)
                throw QN::CMessageException("step failed");
        });
        EXPECT_THROW(CGLGameLogic::Create({}), QN::CMessageException) << failing;
        // Taken out before the second creation, which has to pass the same step.
        CGLGameLogic::SetConstructionStepHook(nullptr);
        ExpectNothingPublished();
        CGLGameLogic* logic = CGLGameLogic::Create({});
        ASSERT_NE(logic, nullptr) << failing;
        logic->Release();
    }
}

TEST_F(GameLogicCreation, NeedsANewEngineLogicAndReadableTaskLists) {
    // An engine world that already exists makes the creation throw. It must be neither taken over
    // nor released.
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create({});
    EXPECT_THROW(CGLGameLogic::Create({}), QN::CMessageException);
    EXPECT_EQ(EGL::CGLEGameLogic::GetCurrent(), world);  // the other world is left alone
    EXPECT_EQ(GGL::GetGameLogic(), nullptr);
    // Releases the world, so that the next failure comes from the task list and not from this
    // world again.
    EGL::IGLEGameLogic::Release(world);

    QN::IIDManager taskLists;
    // A name without a matching file in the mounted folder, so reading the task lists fails.
    taskLists.AddID("TL_MISSING", 0);
    EGL::SetIDTable(EGL::EIDTable::TaskLists, &taskLists);
    EXPECT_THROW(CGLGameLogic::Create({}), QN::CFileException);
    // The table is registered globally but lives on this test's stack, so the registration has to
    // end first.
    EGL::SetIDTable(EGL::EIDTable::TaskLists, nullptr);
    ExpectNothingPublished();
}

TEST_F(GameLogicCreation, ReadsAndPublishesTheRulesOrThrowsWithoutThem) {
    CGLGameLogic* logic = CGLGameLogic::Create({});
    ASSERT_NE(logic, nullptr);
    ASSERT_NE(GGL::GetLogicProperties(), nullptr);
    logic->Release();
    QN::CFileSystemMgr::DestroyInstance();
    // A file system with nothing mounted: Logic.xml cannot be found, and the creation must throw
    // instead of using defaults. The fixture's destructor removes this instance too.
    QN::CFileSystemMgr::CreateInstance();
    EXPECT_THROW(CGLGameLogic::Create({}), QN::CFileException);
    ExpectNothingPublished();
}

}  // namespace
