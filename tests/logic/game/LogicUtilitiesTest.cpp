/*
 * Checks the free helper functions of the game logic. The first tests need no world: they cover
 * player presence, nearness of positions, event class ids, the debug switch and empty upgrade
 * data. The others run in a fixture that builds a whole game logic from a small rules file and one
 * entity type. There, a stub hooked to two events of each unit plays the part of its behaviour and
 * writes to a list the tests read. These tests cover feedback settings, diplomacy, handing units
 * over, event order and free positions.
 */
#include "logic/game/LogicUtilities.h"

#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/PlayerFeedback.h"
#include "logic/engine/Players.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/UpgradeProps.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameEvents.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using EGL::C2DVector;

// Players 1 and 8 are the ends of the valid range and 0 and 9 lie just outside it. Those numbers,
// like a null player list, answer false.
TEST(LogicUtilities, PlayerPresenceReadsNoRecordOutsideOneToEight) {
    EXPECT_FALSE(EGL::IsPlayerPresent(nullptr, 1));
    EGL::CGLEPlayers players;
    players.AddPlayer(1);
    players.AddPlayer(8);
    const struct {
        int player;
        bool present;
    } rows[] = {{0, false}, {1, true}, {2, false}, {8, true}, {9, false}, {-3, false}};
    for (const auto& row : rows)
        EXPECT_EQ(EGL::IsPlayerPresent(&players, row.player), row.present) << row.player;
}

// Each axis is compared by itself, not the distance. The first pair differs by 0.5 and 0.4, both
// below 0.6, and is near although the distance is about 0.64. With epsilon 0 even equal positions
// are not near.
TEST(LogicUtilities, PositionsAreNearWithinEpsilonOnBothAxes) {
    const struct {
        C2DVector a, b;
        float epsilon;
        bool near;
    } rows[] = {{{1.0f, 1.0f}, {1.5f, 0.6f}, 0.6f, true},
                {{1.0f, 1.0f}, {1.6f, 1.0f}, 0.6f, false},  // a difference of exactly epsilon is not near
                {{-2.0f, 3.0f}, {-2.0f, 3.0f}, 0.0f, false},
                {{5.0f, -1.0f}, {4.99f, -1.01f}, 0.1f, true},
                {{0.0f, 0.0f}, {0.0f, 2.0f}, 1.0f, false}};
    for (const auto& row : rows) {
        EXPECT_EQ(EGL::IsNear(row.a, row.b, row.epsilon), row.near) << row.a.x << "," << row.a.y;
        EXPECT_EQ(EGL::IsNear(row.b, row.a, row.epsilon), row.near) << row.a.x << "," << row.a.y;
    }
    // A vector close to zero counts as invalid; a single component of 1.0 is enough to make it
    // valid.
    EXPECT_TRUE(EGL::IsInvalid({0.0f, 1e-11f}, 1e-10f));
    EXPECT_FALSE(EGL::IsInvalid({0.0f, 1.0f}, 1e-10f));
    const C2DVector sum = C2DVector{1.5f, -2.0f} + C2DVector{0.5f, 4.0f};
    EXPECT_EQ(sum.x, 2.0f);
    EXPECT_EQ(sum.y, 2.0f);
}

TEST(LogicUtilities, EventClassesAnswerTheirIds) {
    const GGL::CEventPlayerIDInteger playerInteger(0x17027, 2, 5);
    const GGL::CEventTransaction transaction(1, 3, 4, 10.0f);
    const GGL::CEventPositionAnd2EntityTypes types(1, {1.0f, 2.0f}, 7, 8);
    const GGL::CFeedbackEventBattling battling(0x13005, 1, 44, {3.0f, 4.0f}, 2);
    const GGL::CFeedbackEventPlayerIDMapPositionInteger quest(0x1300B, 1, {5.0f, 6.0f}, 9);
    const GGL::CEventChangeMotivation motivation(0.5f, 0);
    const struct {
        const QN::CEvent* event;
        uint32_t classId;
    } rows[] = {{&playerInteger, 0x1C477393}, {&transaction, 0x86EF8F47}, {&types, 0x5FF4D28D},
                {&battling, 0xFA523F5E},      {&quest, 0xBE263E46},       {&motivation, 0x992A8BCD}};
    // The call goes through a base class pointer, so each event has to override the identifier
    // itself.
    for (const auto& row : rows)
        EXPECT_EQ(row.event->GetClassIdentifier(), row.classId);
    // The constructor was given no event type, so the class sets this one on its own.
    EXPECT_EQ(motivation.GetEventType(), 0x13019u);
    EXPECT_EQ(playerInteger.GetPlayerID(), 2u);
    EXPECT_EQ(EGL::CNetEventPlayerIDAndPosition(1, 2, {}).GetClassIdentifier(), 0x21C8A376u);
}

// The toggle returns the new state. The start value is read and not assumed, and the second toggle
// restores it for the tests that follow.
TEST(LogicUtilities, DebugModeToggles) {
    const bool start = GGL::IsDebugMode();
    EXPECT_EQ(GGL::ToggleDebugMode(), !start);
    EXPECT_EQ(GGL::IsDebugMode(), !start);
    EXPECT_EQ(GGL::ToggleDebugMode(), start);
}

TEST(LogicUtilities, UpgradePropsStartEmpty) {
    const GGL::SUpgradeProps upgrade;
    EXPECT_EQ(upgrade.time, 0.0f);
    EXPECT_EQ(upgrade.type, 0u);
    EXPECT_EQ(upgrade.category, 0u);
    for (int32_t good = 0; good < GGL::CResourceRecord::Size; ++good)
        EXPECT_EQ(upgrade.cost.Get(good), 0.0f);
    std::vector<std::string> names;
    for (const QN::CFieldInfo* row = GGL::SUpgradeProps::GetFieldTable(); !row->IsEnd(); ++row)
        names.push_back(row->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Time", "Cost", "Type", "Category"}));
}

// A unit that answers the leader query as told and notes the player changes it is sent.
struct CUnitStub {
    bool leader = false;
    // Points to the fixture's list, shared by all stubs. It has to be set before a change event
    // arrives, as OnEvent does not check it.
    std::vector<int>* changes = nullptr;
    // The event number decides which class the event is cast to. 0x18004 is a question whose
    // answer is written back into the event, while 0x12008 brings the number of the new player.
    void OnEvent(QN::CEvent* event) {
        if (event->GetEventType() == 0x18004)
            static_cast<EGL::CEventGetValueBool*>(event)->SetValue(leader);
        else if (event->GetEventType() == 0x12008)
            changes->push_back(static_cast<EGL::CEventValueInt*>(event)->GetValue());
    }
};

class CEventLog : public QN::IPostEvent {
public:
    // Each event is cast without a check, so the log may listen only while events with two
    // entities are posted.
    void PostEvent(const QN::CEvent& event) override {
        const auto& created = static_cast<const EGL::CNetEvent2Entities&>(event);
        lines.push_back(std::to_string(event.GetEventType()) + " " + std::to_string(created.entityId1) + " " +
                        std::to_string(created.entityId2));
    }
    std::vector<std::string> lines;
};

// A game logic on a 32 x 32 map with players 1-8 and the entity type "PU_Unit".
class LogicUtilitiesWorld : public testing::Test {
protected:
    // The rules file has to be written and mounted before the logic is created, which reads it.
    // The logic gets a bare pointer to the entity properties, so the fixture keeps them until the
    // logic is released.
    void SetUp() override {
        m_dir.WriteFile("Data/Config/Logic.xml", "<root><FeedbackHandlerUpdateFrequency>7</FeedbackHandlerUpdateFrequency>"
                                                 "<FeedbackHandlerTimeStaysInSystem>30</FeedbackHandlerTimeStaysInSystem></root>");
        QN::CFileSystemMgr::DestroyInstance();
        QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.Path().string().c_str(), false, {});
        m_unit = m_types->AddID("PU_Unit", 0);
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_types.get());
        m_props = std::make_unique<EGL::CGLEEntitiesProps>(m_types.get(), m_categories.get());
        m_props->SetProps(m_unit, std::make_unique<EGL::CGLEEntityProps>());
        GGL::SGameLogicInitData init;
        init.entitiesProps = m_props.get();
        m_logic = GGL::CGLGameLogic::Create(init);
        ASSERT_NE(m_logic, nullptr);
        m_logic->GetEngine().NewMap(32, 32);
    }
    void TearDown() override {
        // TearDown runs even if an assertion stopped SetUp, so the logic may still be null here.
        if (m_logic)
            m_logic->Release();
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
        QN::CFileSystemMgr::DestroyInstance();
    }

    uint32_t Create(int player, C2DVector position, bool leader = false) {
        EGL::CGLEEntityCreator creator;
        creator.type = m_unit;
        creator.playerId = player;
        creator.position = position;
        const uint32_t id = m_logic->GetEngine().CreateEntity(creator, true);
        EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
        if (!entity)
            return 0;
        // Each stub lives on the heap because the handlers keep its address, which would change if
        // the vector held the stubs directly and grew.
        auto& stub = *m_stubs.emplace_back(std::make_unique<CUnitStub>());
        stub.leader = leader;
        stub.changes = &m_changes;
        for (uint32_t eventId : {0x18004u, 0x12008u})
            entity->AddEventHandler(eventId, new EGL::TEventHandler<0, QN::CEvent, CUnitStub>(&stub, &CUnitStub::OnEvent));
        return id;
    }
    GGL::CPlayerManager& Players() { return m_logic->GetPlayerManager(); }

    QNTest::TempDir m_dir;
    QN::TReleasePtr<QN::CIDManagerEx> m_types{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_categories{QN::CIDManagerEx::Create()};
    std::unique_ptr<EGL::CGLEEntitiesProps> m_props;
    GGL::CGLGameLogic* m_logic = nullptr;
    uint32_t m_unit = 0;
    std::vector<std::unique_ptr<CUnitStub>> m_stubs;
    std::vector<int> m_changes;
};

// Player 1 is there from the start and player 5 is removed and added again, so both ways of
// joining have to apply the 7 and 30 of the rules file.
TEST_F(LogicUtilitiesWorld, NewPlayersGetTheRulesFeedbackSettingsAndAStatus) {
    EGL::CGLEPlayers& players = *m_logic->GetEngine().GetPlayers();
    players.RemovePlayer(5);
    EXPECT_EQ(Players().GetPlayer(5), nullptr);
    ASSERT_TRUE(players.AddPlayer(5));
    for (int player : {1, 5}) {
        const EGL::CPlayerFeedbackHandler* feedback = players.GetFeedbackHandler(player);
        ASSERT_NE(feedback, nullptr);
        EXPECT_EQ(feedback->updateFrequency, 7u) << player;
        EXPECT_EQ(feedback->timeStaysInSystem, 30u) << player;
        ASSERT_NE(Players().GetPlayer(player), nullptr) << player;
        // Every pair of present players is Neutral.
        EXPECT_EQ(Players().GetPlayer(player)->GetDiplomacy().GetState(player == 1 ? 5 : 1), GGL::DiplomacyNeutral);
    }
}

// Only the record of the first player counts: 1 is hostile to 2 while 2 is friendly to 1. Neutral
// players are neither. A pair with an absent player 7, or with 0 or 9, reads as allied, so callers
// that care must check presence themselves.
TEST_F(LogicUtilitiesWorld, RelationsReadTheFirstPlayersRecord) {
    Players().GetPlayer(1)->GetDiplomacy().SetState(2, GGL::DiplomacyHostile);
    Players().GetPlayer(2)->GetDiplomacy().SetState(1, GGL::DiplomacyFriendly);
    m_logic->GetEngine().GetPlayers()->RemovePlayer(7);
    const struct {
        int a, b;
        bool hostile, allied;
    } rows[] = {{1, 2, true, false}, {2, 1, false, true}, {1, 3, false, false}, {1, 1, false, true},
                {1, 7, false, true}, {7, 1, false, true}, {0, 1, false, true}, {1, 9, false, true}};
    for (const auto& row : rows) {
        EXPECT_EQ(GGL::ArePlayersHostile(row.a, row.b), row.hostile) << row.a << " " << row.b;
        EXPECT_EQ(GGL::ArePlayersAlliedOrSame(row.a, row.b), row.allied) << row.a << " " << row.b;
    }
}

// The result tells three cases apart: the same id means nothing changed, a new id names the
// replacement, and 0 means there is no such entity or a leader was told to do it. After a handover
// the old id should no longer be used.
TEST_F(LogicUtilitiesWorld, ChangeEntityPlayerHandsOverOrLetsALeaderDoIt) {
    const uint32_t unit = Create(1, {500.0f, 500.0f});
    const uint32_t leader = Create(1, {800.0f, 500.0f}, true);
    ASSERT_NE(leader, 0u);
    m_logic->GetEngine().GetPlayers()->RemovePlayer(6);
    EXPECT_EQ(GGL::ChangeEntityPlayer(unit, 6), unit);  // absent player: unchanged
    EXPECT_EQ(GGL::ChangeEntityPlayer(0, 2), 0u);
    EXPECT_EQ(GGL::ChangeEntityPlayer(unit, 1), unit);  // already its player
    EXPECT_EQ(GGL::ChangeEntityPlayer(leader, 3), 0u);  // the leader's behaviour hands over its group
    EXPECT_EQ(m_changes, std::vector<int>{3});
    const uint32_t replaced = GGL::ChangeEntityPlayer(unit, 2);
    ASSERT_NE(replaced, 0u);
    EXPECT_NE(replaced, unit);
    EXPECT_EQ(EGL::GetEntityByID(replaced)->GetPlayer(), 2);
}

TEST_F(LogicUtilitiesWorld, EntityCreatedGoesToThePosterThenTheComputerPlayers) {
    // The notifier captures nothing, so it reaches the log through this static pointer. Both
    // receivers write to one list, which makes their order visible.
    static std::vector<std::string>* s_lines;
    CEventLog log;
    s_lines = &log.lines;
    EGL::CGlobalEventPoster::GetInstance().AddListener(&log);
    GGL::SetEntityCreatedNotifier([](uint32_t creator, uint32_t entity) {
        s_lines->push_back("ai " + std::to_string(creator) + " " + std::to_string(entity));
    });
    GGL::PostEntityCreatedEvent(4, 9);
    // Without a notifier the second event still reaches the listener, so only one line is added.
    GGL::SetEntityCreatedNotifier(nullptr);
    GGL::PostEntityCreatedEvent(5, 6);
    // The log is a local object and has to leave the global poster before it goes out of scope.
    EGL::CGlobalEventPoster::GetInstance().RemoveListener(&log);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"77828 4 9", "ai 4 9", "77828 5 6"}));
}

TEST_F(LogicUtilitiesWorld, FreePositionStaysInTheEntitysSector) {
    // A cell is 100 units wide. Blocking column 10 over the full height splits the map in two, and
    // BuildTiling has to follow before the sectors are compared.
    EGL::CGLELandscape& land = *m_logic->GetEngine().GetLandscape();
    for (int32_t y = 0; y <= 32; ++y)
        land.SetCellBlocking(10, y, 1);
    land.BuildTiling();
    ASSERT_NE(land.GetSectorAt({900.0f, 1000.0f}), land.GetSectorAt({1500.0f, 1000.0f}));
    const uint32_t right = Create(1, {1500.0f, 1000.0f});
    const uint32_t left = Create(1, {500.0f, 1000.0f});
    ASSERT_NE(left, 0u);
    C2DVector out;
    // The cell (9, 10) itself lies beyond the border: the search goes on to
    // the second ring, the first column on the entity's side.
    ASSERT_TRUE(GGL::FindFreePositionNear(*EGL::GetEntityByID(right), {900.0f, 1000.0f}, out));
    EXPECT_EQ(out.x, 1100.0f);
    EXPECT_LE(std::abs(out.y - 1000.0f), 200.0f);
    EXPECT_EQ(land.GetSectorAt(out), land.GetSectorAt({1500.0f, 1000.0f}));
    // For the left unit the wanted cell already lies in its own sector, so the column stays at
    // 900.
    ASSERT_TRUE(GGL::FindFreePositionNear(*EGL::GetEntityByID(left), {900.0f, 1000.0f}, out));
    EXPECT_EQ(out.x, 900.0f);
    // Nothing of the left sector within 1000 of (3000, 1000).
    EXPECT_FALSE(GGL::FindFreePositionNear(*EGL::GetEntityByID(left), {3000.0f, 1000.0f}, out));
}

}  // namespace
