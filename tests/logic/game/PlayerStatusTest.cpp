/*
 * Tests a player's status object and the manager that hands it out, with the engine, the rules and
 * the script and feedback receivers supplied by a shared fixture. Tests write the rules they
 * depend on first, create statuses through the manager, then drive them and compare fields, return
 * values and recorded calls. The later tests send a whole manager through the binary serializer
 * and adopt the result into a fresh one, which checks field restoration, deterministic turns and
 * the rejection of wrong objects. Exact float comparisons are used throughout, so inputs are
 * picked with results that can be compared exactly.
 */
#include "PlayerWorld.h"

#include "core/BinarySerializer.h"
#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/MemoryStream.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/Players.h"
#include "logic/game/PlayerAttraction.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/SerfManager.h"
#include "logic/game/TradeManager.h"
#include "logic/game/UpgradeManager.h"
#include "logic/interfaces/GameLogicAccessors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using GGL::CPlayerStatus;

// Adds status creation to the world fixture; the parameterised game state tests below derive from
// it as well.
class PlayerStatus : public QNTest::PlayerWorld {
protected:
    // Creates the status in the fixture's manager and returns a reference to that same object, so
    // changes made through it show up when the manager is ticked or saved. The player must be 1 to
    // 8 and present in the engine, because a null result would still be dereferenced after the
    // failed expectation.
    CPlayerStatus& Make(int player) {
        CPlayerStatus* status = m_players.CreatePlayerStatus(player);
        EXPECT_NE(status, nullptr);
        return *status;
    }
};

TEST_F(PlayerStatus, ManagerAnswersOnlyPresentPlayersOneToEight) {
    Make(2);
    Make(3);
    EXPECT_EQ(m_players.GetPlayer(2)->GetPlayerID(), 2);
    EXPECT_EQ(m_players.GetPlayer(0), nullptr);
    EXPECT_EQ(m_players.GetPlayer(9), nullptr);
    EXPECT_EQ(m_players.GetPlayer(4), nullptr);  // present, but without a status
    EXPECT_EQ(m_players.CreatePlayerStatus(0), nullptr);
    EXPECT_EQ(m_players.CreatePlayerStatus(9), nullptr);
    // The engine reports 3 absent: its stored status is not answered.
    m_world->GetPlayers()->RemovePlayer(3);
    // Player 3 got a status above, so null here shows that presence is asked of the engine at
    // query time and not remembered from creation.
    EXPECT_EQ(m_players.GetPlayer(3), nullptr);
    EXPECT_EQ(m_players.CreatePlayerStatus(3), nullptr);
}

TEST_F(PlayerStatus, NewStatusTakesTheRulesAndResetsTheRest) {
    // The rules have to be set before Make, since a new status copies its tax level and maximum
    // motivation from them when it is created.
    m_rules.initialTaxLevel = 2;
    m_rules.motivationGameStartMaxMotivation = 1.5f;
    const CPlayerStatus& status = Make(4);
    EXPECT_EQ(status.playerId, 4);
    EXPECT_EQ(status.taxLevel, 2);
    EXPECT_EQ(status.currentMaxMotivation, 1.5f);
    EXPECT_EQ(status.taxAmountFactor, 1.0f);
    EXPECT_EQ(status.playerGameState, GGL::PlayerStateNotStarted);
    // White is the starting colour: three channels of 255 add up to 765.
    EXPECT_EQ(status.playerColorR + status.playerColorG + status.playerColorB, 3 * 255);
    EXPECT_TRUE(status.playerNameStringTableKey.empty());
    EXPECT_EQ(status.tributes.playerId, 4);
    EXPECT_EQ(status.quests.playerId, 4);
    EXPECT_EQ(status.diplomacyData.playerId, 4);
    ASSERT_NE(status.GetSerfManager(), nullptr);
    EXPECT_EQ(status.GetSerfManager()->GetPlayerID(), 4);
    // This manager is held through a general object pointer, so its concrete type is reached by a
    // cast that checks the class id.
    EXPECT_EQ(QN::CastByClassId<GGL::CBuildingUpgradeManager>(status.buildingUpgradeManager)->GetPlayerID(), 4);
    EXPECT_EQ(QN::CastByClassId<GGL::CDorvainUpgradeManager>(status.dorvainUpgradeManager)->GetPlayerID(), 4);
    ASSERT_NE(QN::CastByClassId<GGL::CPlayerAttractionHandler>(status.attractionHandler), nullptr);
    EXPECT_EQ(QN::CastByClassId<GGL::CPlayerAttractionHandler>(status.attractionHandler)->playerId, 4);
    ASSERT_NE(status.GetTradeManager(), nullptr);
    EXPECT_EQ(status.GetTradeManager()->GetPlayerID(), 4);

    // An object made by the class factory gets no player and no rules. It starts zeroed and
    // without sub-managers, unlike one from the manager: the tax factor is 0.0 here but 1.0 above.
    // The unique_ptr owns it and the cast pointer merely borrows it.
    std::unique_ptr<QN::IObject> loaded(QN::GetClassFactory()->CreateObject(CPlayerStatus::ClassId));
    auto* empty = QN::CastByClassId<CPlayerStatus>(loaded.get());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->playerId, 0);
    EXPECT_EQ(empty->taxAmountFactor, 0.0f);
    EXPECT_EQ(empty->serfManager, nullptr);
}

TEST_F(PlayerStatus, FieldTableHasTheSavedNamesInOrder) {
    const QN::CFieldInfo* table = QN::GetClassFactory()->GetMemberDescription(CPlayerStatus::ClassId);
    // Compares addresses, not contents: the factory must hand out the very table that the class
    // itself returns.
    ASSERT_EQ(table, CPlayerStatus::GetFieldTable());
    std::vector<std::string> names;
    // The table carries no length; it is walked until the entry that marks its end.
    for (; !table->IsEnd(); ++table)
        names.push_back(table->name);
    // Adding, renaming or moving a field in the table has to be mirrored here, because the vectors
    // are compared for length, spelling and order together.
    const std::vector<std::string> expected = {
        "PlayerID", "PlayerNameStringTableKey", "PlayerNameStringRaw", "Resources", "TaxAmountFactor", "TaxLevel",
        "CurrentMaxMotivation", "DurationOfWeatherChange", "NumberOfBuyableHeros", "WorkerAlarmMode",
        "AlarmRechargeTime", "PlayerGameState", "PlayerHasLeftGameFlag", "PlayerGameStateChangeGameTurn",
        "PlayerIsHumanFlag", "PlayerColorR", "PlayerColorG", "PlayerColorB", "Tributes", "Quests", "Statistics",
        "DiplomacyData", "TechnologyStates", "SerfManager", "AttractionHandler", "BuildingUpgradeManager", "DorvainUpgradeManager", "TradeManager",
    };
    EXPECT_EQ(names, expected);
}

// Requests in order on one status: answer, state, left flag, script calls so far.
struct SGameStateStep {
    int32_t request;
    bool answer;
    int32_t state;
    // Expected value of the flag after the step, which can change even when the request is
    // answered with false.
    bool left;
    // Accumulated text since the start of the sequence, so a step that makes no call repeats the
    // text of the step before it.
    const char* calls;
};

// Each parameter is a whole sequence run on one status, so a step's expectation depends on the
// steps before it.
class PlayerGameState : public PlayerStatus, public testing::WithParamInterface<std::vector<SGameStateStep>> {};

TEST_P(PlayerGameState, FollowsTheTableAndCallsTheScriptForWonAndLostOnly) {
    CPlayerStatus& status = Make(6);
    // Moves the engine to turn 3 first, so that a recorded change turn can be told apart from the
    // initial 0.
    for (int turn = 0; turn < 3; ++turn)
        m_world->Tick(nullptr);
    for (const SGameStateStep& step : GetParam()) {
        EXPECT_EQ(status.SetGameState(step.request), step.answer) << step.request;
        EXPECT_EQ(status.playerGameState, step.state) << step.request;
        EXPECT_EQ(status.playerHasLeftGameFlag, step.left) << step.request;
        EXPECT_EQ(ScriptCalls(), step.calls) << step.request;
    }
    // No turn passes between the steps, so any accepted change is stamped with 3. A sequence that
    // ends in state 0 never changed state and must keep 0.
    EXPECT_EQ(status.playerGameStateChangeGameTurn, GetParam().back().state == 0 ? 0 : 3);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlayerGameState,
    testing::Values(
        // Won or lost before playing fail without a call; a second won fails; left after won keeps 2.
        std::vector<SGameStateStep>{{2, false, 0, false, ""},
                                    {3, false, 0, false, ""},
                                    {1, true, 1, false, ""},
                                    {1, false, 1, false, ""},
                                    {2, true, 2, false, "state 6 2;"},
                                    {2, false, 2, false, "state 6 2;"},
                                    {4, true, 2, true, "state 6 2;"}},
        std::vector<SGameStateStep>{{1, true, 1, false, ""}, {3, true, 3, false, "state 6 3;"}},
        // Left while playing takes state 4; left again only keeps the flag.
        std::vector<SGameStateStep>{{1, true, 1, false, ""}, {4, true, 4, true, ""}, {4, false, 4, true, ""},
                                    {2, false, 4, true, ""}},
        // Left before playing sets the flag and fails; unknown states do nothing.
        std::vector<SGameStateStep>{{0, false, 0, false, ""}, {-1, false, 0, false, ""}, {5, false, 0, false, ""},
                                    {4, false, 0, true, ""}}));

// The state change must not depend on a script receiver being there: with none published, both
// requests still succeed and no call is recorded.
TEST_F(PlayerStatus, WonWithoutScriptStateStillTakesEffect) {
    GGL::PublishedAccessors().callbackScriptState = nullptr;
    CPlayerStatus& status = Make(1);
    EXPECT_TRUE(status.SetGameState(1));
    EXPECT_TRUE(status.SetGameState(2));
    EXPECT_EQ(ScriptCalls(), "");
}

// Each tick takes 100 off while the time is above zero, without clamping the last step: 250, 150,
// 50, -50. The following tick finds a negative value and sets it to 0, where it would stay.
TEST_F(PlayerStatus, AlarmRechargeTimeDropsByWholeTurnsThenRestsAtZero) {
    CPlayerStatus& status = Make(1);
    status.alarmRechargeTime = 250;
    std::vector<int32_t> seen;
    for (int tick = 0; tick < 4; ++tick) {
        status.Tick();
        seen.push_back(status.alarmRechargeTime);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{150, 50, -50, 0}));

    m_rules.alarmRechargeTime = 4000;
    status.SetWorkerAlarmMode(true);
    // Switching the alarm on leaves the time alone; switching it off is what starts the recharge
    // with the value from the rules.
    EXPECT_EQ(status.alarmRechargeTime, 0);
    status.SetWorkerAlarmMode(false);
    EXPECT_EQ(status.alarmRechargeTime, 4000);
    // 7 is a marker: had the repeated call restarted the recharge, the time would read 4000 again.
    status.alarmRechargeTime = 7;
    status.SetWorkerAlarmMode(false);  // no change: nothing happens
    EXPECT_EQ(status.alarmRechargeTime, 7);
}

TEST_F(PlayerStatus, MaximumMotivationIsCappedAndGuardedByTheLockThreshold) {
    m_rules.motivationAbsoluteMaxMotivation = 2.0f;
    m_rules.averageMotivationVillageCenterLockThreshold = 0.5f;
    CPlayerStatus& status = Make(1);
    // The rows share one status and must run in this order. 3.0 is stored as given and cut to 2.0
    // only when read through GetMaxMotivation. 0.4 lies below the threshold of 0.5 and is refused,
    // so the 2.0 of the row before remains. 0.5 equals the threshold and is accepted.
    const struct {
        float set;
        float current;
        float max;
    } rows[] = {{1.5f, 1.5f, 1.5f}, {3.0f, 3.0f, 2.0f}, {2.0f, 2.0f, 2.0f}, {0.4f, 2.0f, 2.0f}, {0.5f, 0.5f, 0.5f}};
    for (const auto& row : rows) {
        status.SetCurrentMaxMotivation(row.set);
        EXPECT_EQ(status.currentMaxMotivation, row.current) << row.set;
        EXPECT_EQ(status.GetMaxMotivation(), row.max) << row.set;
    }
    // Without workers the average is the maximum.
    EXPECT_EQ(status.GetAverageMotivation(0), 0.5f);
}

TEST_F(PlayerStatus, AverageMotivationSkipsTheExcludedAndSuspendedWorkers) {
    CPlayerStatus& status = Make(2);
    const uint32_t a = CreateWorker(2, 1.0f);
    const uint32_t b = CreateWorker(2, 0.5f);
    const uint32_t c = CreateWorker(2, 0.25f);
    CreateWorker(3, 9.0f);  // another player's
    CreateOther(2);         // not a worker
    // An id of 0 would mean that the worker was not created; 0 is also the argument that excludes
    // nobody below.
    ASSERT_NE(c, 0u);
    // Three workers count: 1.0 + 0.5 + 0.25 = 1.75, divided by 3. The 9.0 of the other player's
    // worker would show up at once if it were included.
    EXPECT_EQ(status.GetAverageMotivation(0), 1.75f / 3.0f);
    // Leaving out the first worker takes it from both sum and count: 0.75 / 2 = 0.375.
    EXPECT_EQ(status.GetAverageMotivation(a), 0.375f);
    // Suspending the second worker leaves just the third, so the average becomes its own 0.25.
    EGL::GetEntityByID(b)->Suspend();
    EXPECT_EQ(status.GetAverageMotivation(a), 0.25f);
}

TEST_F(PlayerStatus, ChangeMotivationMovesTheMaximumAndTellsTheWorkers) {
    m_rules.motivationAbsoluteMaxMotivation = 3.0f;
    m_rules.averageMotivationVillageCenterLockThreshold = 0.5f;
    CPlayerStatus& status = Make(5);
    status.currentMaxMotivation = 1.0f;
    const uint32_t a = CreateWorker(5, 1.0f);
    const uint32_t b = CreateWorker(5, 1.0f);
    // Entity ids are handed out at run time, so the expected texts are put together from them.
    const std::string sa = std::to_string(a), sb = std::to_string(b);
    // Rows build on each other: 1.0 + 0.5 = 1.5, then 1.5 - 0.25 = 1.25, then 1.25 - 1.0 = 0.25,
    // which the threshold of 0.5 refuses. Workers are told of a rise with its amount, but of a
    // drop with 0, and a delta of zero reaches no worker at all.
    const struct {
        float delta;
        float max;
        std::vector<std::string> changes;
    } rows[] = {
        {0.5f, 1.5f, {sa + ":0.5/0", sb + ":0.5/0"}},
        {0.0f, 1.5f, {}},
        {-0.25f, 1.25f, {sa + ":0/0", sb + ":0/0"}},
        // Below the lock threshold: the maximum stays, the workers still get 0.0.
        {-1.0f, 1.25f, {sa + ":0/0", sb + ":0/0"}},
    };
    for (const auto& row : rows) {
        // Emptied for each row, so that the comparison sees the calls of this row alone.
        m_changes.clear();
        status.ChangeMotivation(row.delta);
        EXPECT_EQ(status.GetMaxMotivation(), row.max) << row.delta;
        EXPECT_EQ(m_changes, row.changes) << row.delta;
    }
}

TEST_F(PlayerStatus, TaxesComeFromTheRulesAndTheLevel) {
    m_rules.taxAmount = 7;
    // Makes 0 to 2 the valid tax levels, which the table at the end of this test steps past on
    // both sides.
    m_rules.taxationLevels.resize(3);
    m_rules.taxationLevels[0].regularTax = 0;
    m_rules.taxationLevels[1].regularTax = 5;
    m_rules.taxationLevels[2].regularTax = 10;
    m_rules.taxationLevels[2].motivationChange = -0.2f;
    CPlayerStatus& status = Make(1);
    status.taxAmountFactor = 1.5f;
    // 7 * 1.5 = 10.5 gives 10, and the negative case below gives -10 where rounding down would
    // give -11.
    EXPECT_EQ(status.GetTaxAmountPerWorker(), 10);
    status.taxAmountFactor = -1.5f;
    EXPECT_EQ(status.GetTaxAmountPerWorker(), -10);
    EXPECT_EQ(status.GetTaxIncome(), 0);  // no attraction handler: no workers counted
    // Factors of a damaged save give the int32 ends, NaN 0.
    status.taxAmountFactor = 1e30f;
    // Converting a float that does not fit into int32, or a NaN, is undefined in C++, so these
    // results have to be settled before any cast.
    EXPECT_EQ(status.GetTaxAmountPerWorker(), INT32_MAX);
    status.taxAmountFactor = -1e30f;
    EXPECT_EQ(status.GetTaxAmountPerWorker(), INT32_MIN);
    status.taxAmountFactor = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(status.GetTaxAmountPerWorker(), 0);
    // Levels 3 and -1 have no entry in the rules and must yield zero for both tax and motivation
    // instead of reading outside the vector.
    const struct {
        int32_t level;
        int32_t tax;
        float motivation;
    } rows[] = {{0, 0, 0.0f}, {1, 5, 0.0f}, {2, 10, -0.2f}, {3, 0, 0.0f}, {-1, 0, 0.0f}};
    for (const auto& row : rows) {
        status.taxLevel = row.level;
        EXPECT_EQ(status.GetRegularTaxPerWorker(), row.tax) << row.level;
        EXPECT_EQ(status.GetTaxMotivationChange(), row.motivation) << row.level;
    }
}

TEST_F(PlayerStatus, MissingGoodsAreReportedOnceWithTheFirstShortfall) {
    // Good 1 is covered (10 held, 5 needed). Goods 3 and 4 both fall short, yet a single line is
    // expected, because the check reports the first shortfall and goes no further.
    CPlayerStatus& status = Make(3);
    status.resources.Set(1, 10.0f);
    status.resources.Set(4, 1.0f);
    GGL::CResourceRecord costs;
    costs.Set(1, 5.0f);
    costs.Set(3, 2.5f);
    costs.Set(4, 4.0f);
    // The second argument switches the feedback on; the answer is the same either way.
    EXPECT_FALSE(status.HasResources(costs, false));
    EXPECT_TRUE(m_feedback.lines.empty());
    EXPECT_FALSE(status.HasResources(costs, true));
    // Good 3 is short by 1.5 once its raw form (4) counts: truncated, 1.
    EXPECT_EQ(m_feedback.lines, (std::vector<std::string>{"missing 3 3 1"}));
    // Now good 4 costs exactly the 1.0 that is held: an equal amount is enough, and success
    // reports nothing even with feedback on.
    costs.Set(3, 0.0f);
    costs.Set(4, 1.0f);
    m_feedback.lines.clear();
    EXPECT_TRUE(status.HasResources(costs, true));
    EXPECT_TRUE(m_feedback.lines.empty());
}

TEST_F(PlayerStatus, BuyableHerosRunOut) {
    CPlayerStatus& status = Make(1);
    status.numberOfBuyableHeros = 2;
    EXPECT_TRUE(status.UseBuyableHero());
    EXPECT_TRUE(status.UseBuyableHero());
    // The refused third use must leave the count at 0 and not push it to -1.
    EXPECT_FALSE(status.UseBuyableHero());
    EXPECT_EQ(status.numberOfBuyableHeros, 0);
}

// Saves the manager as "GGLPlayerManager.bin" holds it and reads it into a fresh one.
bool RoundTrip(const GGL::CPlayerManager& from, GGL::CPlayerManager& to, uint32_t mode) {
    QN::CMemoryStream stream;
    QN::TReleasePtr<QN::CBinarySerializer> writer(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, mode));
    GGL::CPlayerManager::CSaved saved;
    from.FillSave(saved);
    writer->SerializeStruct(&stream, &saved, GGL::CPlayerManager::GetSaveFieldTable(), 0);
    // Writing leaves the position behind the last byte, so the stream is rewound before the reader
    // uses it.
    stream.SetPosition(0);
    // Built with the same format and reference mode as the writer, so both sides agree on how the
    // referenced objects are laid out.
    QN::TReleasePtr<QN::CBinarySerializer> reader(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, mode));
    GGL::CPlayerManager::CSaved loaded;
    if (!reader->DeserializeStruct(&stream, &loaded, GGL::CPlayerManager::GetSaveFieldTable()))
        return false;
    // One slot per player number from 0 to 8, so a player's number is also its index; the manager
    // answers nothing for number 0.
    EXPECT_EQ(loaded.player.size(), 9u);
    // Also false when the bytes were read well but some loaded object had to be dropped, so true
    // means that everything was adopted.
    return to.AdoptLoaded(loaded);
}

TEST_F(PlayerStatus, SavedManagerComesBackWithEveryField) {
    GGL::CLogicProperties::STradeResource iron;
    iron.resourceType = 7;
    iron.basePrice = 1.2f;
    // The trade rule for good 7 is in place before Make creates the trade manager that is then
    // given a price for that good.
    m_rules.tradeResources.push_back(iron);
    CPlayerStatus& two = Make(2);
    two.GetTradeManager()->SetCurrentPrice(7, 1.75f);
    two.GetTradeManager()->SetCanBeSold(7, false);
    // A second status fills another slot, and player 5 is also the one used for diplomacy and the
    // tribute below. The reference to player 2 stays in use, so creating a status must not move
    // existing ones.
    Make(5);
    two.playerNameStringTableKey = "Names/Player2";
    two.playerNameStringRaw = "Ann";
    two.resources.Set(7, 12.5f);
    two.taxLevel = 2;
    two.alarmRechargeTime = 300;
    two.playerColorG = 10;
    two.playerIsHumanFlag = true;
    two.SetGameState(1);
    two.GetDiplomacy().SetState(5, GGL::DiplomacyHostile);
    GGL::CResourceRecord costs;
    costs.Set(1, 100.0f);
    two.AddTribute(11, costs, 77, 5, "Tribute/Offer");
    const EGL::C2DVector where{1200.0f, 800.0f};
    two.AddQuest(4, 3, "Quest/Name", "Quest/Text", &where, false);
    // Sets one high flag of quest 4; flag 0 is checked as still clear after loading, which would
    // catch flags restored at the wrong index.
    two.SetSubQuestDoneFlag(4, 19, true, false);
    auto* buildings = QN::CastByClassId<GGL::CBuildingUpgradeManager>(two.buildingUpgradeManager);
    buildings->AddCategory(9, 1);
    buildings->AddCategory(3, 2);
    buildings->categoryData[0].info.currentLevel = 2;  // category 3 sorts first
    buildings->StartUpgradeJob(3);
    buildings->AddProgress(3, 0.25f);
    // The handler's fields are written directly with distinct values, so the test needs no payday
    // or moving workers to fill them.
    auto* attraction = QN::CastByClassId<GGL::CPlayerAttractionHandler>(two.attractionHandler);
    attraction->paydayActive = true;
    attraction->paydayFirstOccuraceGameTurn = 40;
    attraction->workersWithoutEatPlace = 3;
    attraction->freeWorkerArray = {17, 33};
    attraction->entityInSystem = {{17, 3}, {33, 4}};
    attraction->entityTypeThatLeft = {{m_other, 30}};

    // Both ways of writing referenced objects must give the same result. A new manager is made for
    // each, so nothing left from the first pass can hide a failure in the second.
    for (uint32_t mode : {QN::IBinarySerializer::ReferenceCopies, QN::IBinarySerializer::ReferenceInline}) {
        GGL::CPlayerManager loaded;
        ASSERT_TRUE(RoundTrip(m_players, loaded, mode)) << mode;
        const CPlayerStatus* back = loaded.GetPlayer(2);
        ASSERT_NE(back, nullptr);
        ASSERT_NE(loaded.GetPlayer(5), nullptr);
        // Player 1 never had a status, and an empty slot must come back empty.
        EXPECT_EQ(loaded.GetPlayer(1), nullptr);
        EXPECT_EQ(back->playerNameStringTableKey, "Names/Player2");
        EXPECT_EQ(back->playerNameStringRaw, "Ann");
        EXPECT_EQ(back->resources.Get(7), 12.5f);
        EXPECT_EQ(back->taxLevel, 2);
        // Left at its starting value of 1.0, which differs from the 0.0 of a status made by the
        // class factory, so a field that was not restored would be noticed.
        EXPECT_EQ(back->taxAmountFactor, 1.0f);
        EXPECT_EQ(back->alarmRechargeTime, 300);
        EXPECT_EQ(back->playerColorG, 10);
        EXPECT_TRUE(back->playerIsHumanFlag);
        EXPECT_EQ(back->playerGameState, 1);
        EXPECT_EQ(back->GetDiplomacy().GetState(5), GGL::DiplomacyHostile);
        // The player number inside the nested data is checked as well, since it is stored
        // separately from the status's own.
        EXPECT_EQ(back->GetDiplomacy().playerId, 2);
        ASSERT_NE(back->FindTribute(11), nullptr);
        EXPECT_EQ(back->FindTribute(11)->costs.Get(1), 100.0f);
        EXPECT_EQ(back->FindTribute(11)->offerStringTableKey, "Tribute/Offer");
        EXPECT_EQ(back->FindTribute(11)->offeringPlayerId, 5);
        ASSERT_EQ(back->quests.quests.size(), 1u);
        const GGL::SQuest& quest = back->quests.quests[0];
        EXPECT_EQ(quest.questType, 3);
        EXPECT_EQ(quest.questDescriptionStringTableKey, "Quest/Text");
        EXPECT_TRUE(quest.subQuestDoneFlags[19]);
        EXPECT_FALSE(quest.subQuestDoneFlags[0]);
        // The position is saved too, so quest markers keep their place.
        EXPECT_EQ(quest.position.x, 1200.0f);
        EXPECT_EQ(quest.position.y, 800.0f);
        ASSERT_NE(back->GetSerfManager(), nullptr);
        EXPECT_EQ(back->GetSerfManager()->GetPlayerID(), 2);
        const auto* upgrades = QN::CastByClassId<GGL::CBuildingUpgradeManager>(back->buildingUpgradeManager);
        ASSERT_NE(upgrades, nullptr);
        ASSERT_NE(QN::CastByClassId<GGL::CDorvainUpgradeManager>(back->dorvainUpgradeManager), nullptr);
        EXPECT_EQ(upgrades->GetPlayerID(), 2);
        EXPECT_EQ(upgrades->GetCurrentLevel(9), 0);
        EXPECT_EQ(upgrades->GetCurrentLevel(3), 2);
        // Category 3 was added second but sits at index 0 after sorting, and 2 is the type passed
        // to AddCategory for it.
        EXPECT_EQ(upgrades->categoryData[0].info.level0TypeID, 2u);
        EXPECT_EQ(upgrades->GetJobProgress(3), 0.25f);
        // Category 9 has no upgrade job, which is reported as -1.0; a job that has just begun can
        // thus be told apart from none.
        EXPECT_EQ(upgrades->GetJobProgress(9), -1.0f);
        const auto* handler = QN::CastByClassId<GGL::CPlayerAttractionHandler>(back->attractionHandler);
        ASSERT_NE(handler, nullptr);
        EXPECT_TRUE(handler->paydayActive);
        EXPECT_EQ(handler->paydayFirstOccuraceGameTurn, 40);
        EXPECT_EQ(handler->workersWithoutEatPlace, 3);
        EXPECT_EQ(handler->freeWorkerArray, (std::vector<uint32_t>{17, 33}));
        ASSERT_EQ(handler->entityInSystem.size(), 2u);
        EXPECT_EQ(handler->entityInSystem[1].gameTurn, 4);
        EXPECT_EQ(handler->GetTimeEntityTypeLeft(m_other), 30);
        ASSERT_NE(back->GetTradeManager(), nullptr);
        EXPECT_EQ(back->GetTradeManager()->GetPlayerID(), 2);
        EXPECT_EQ(back->GetTradeManager()->GetCurrentPrice(7), 1.75f);
        EXPECT_FALSE(back->GetTradeManager()->CanBeSold(7));
        // Selling was switched off and buying was not, so the two flags must come back
        // independently.
        EXPECT_TRUE(back->GetTradeManager()->CanBeBought(7));
    }
}

// The manager's saved bytes, as a fingerprint of every saved field.
std::string Fingerprint(const GGL::CPlayerManager& players) {
    QN::CMemoryStream stream;
    QN::TReleasePtr<QN::CBinarySerializer> writer(QN::CBinarySerializer::Create(
        QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceCopies));
    GGL::CPlayerManager::CSaved saved;
    players.FillSave(saved);
    writer->SerializeStruct(&stream, &saved, GGL::CPlayerManager::GetSaveFieldTable(), 0);
    const uint8_t* bytes = stream.GetBuffer();
    // Copies by pointer range and size, because binary data may hold zero bytes that would end a
    // string read as text.
    return std::string(bytes, bytes + stream.GetSize());
}

// One turn of status changes, the same for every run.
void Turn(GGL::CPlayerManager& players, int turn) {
    for (int player = 1; player <= 3; ++player) {
        // Players 1 to 3 must already have a status in the given manager, as the result is used
        // without a check.
        CPlayerStatus* status = players.GetPlayer(player);
        // The good depends on the turn and the amount on the player, so the statuses drift apart:
        // in turn 4, player 2 gets 1.0 of good 5.
        status->resources.Add(1 + turn % 17, 0.5f * static_cast<float>(player));
        // turn % 3 is 0 to 2, so player 1 switches in turns 1, 4, 7 and 10, player 2 in turns 2,
        // 5, 8 and 11, and player 3 not at all.
        if (turn % 3 == player)
            status->SetWorkerAlarmMode(!status->workerAlarmMode);
        // Quest ids repeat every four turns while the type keeps shifting, so adding a quest under
        // an id used before is part of the run too.
        status->AddQuest(turn % 4, (turn + player) % 3, "q", "d", nullptr, false);
    }
    players.Tick();
}

TEST_F(PlayerStatus, SameTurnsGiveTheSameStateAndASaveMidRunGoesOnAlike) {
    // Longer than the few turns up to the save: at 100 a tick, the recharge player 1 starts in
    // turn 4 has not run out after turn 5, so the save catches a countdown in progress.
    m_rules.alarmRechargeTime = 450;
    GGL::CPlayerManager& straight = m_players;
    GGL::CPlayerManager again;
    for (int player = 1; player <= 3; ++player) {
        straight.CreatePlayerStatus(player);
        again.CreatePlayerStatus(player);
    }
    std::unique_ptr<GGL::CPlayerManager> resumed;
    for (int turn = 0; turn < 12; ++turn) {
        Turn(straight, turn);
        Turn(again, turn);
        // Stands before the save below on purpose: the manager loaded at the end of turn 5 already
        // contains that turn and must take its first own step in turn 6.
        if (resumed)
            Turn(*resumed, turn);
        if (turn == 5) {
            resumed = std::make_unique<GGL::CPlayerManager>();
            ASSERT_TRUE(RoundTrip(straight, *resumed, QN::IBinarySerializer::ReferenceCopies));
        }
        EXPECT_EQ(Fingerprint(again), Fingerprint(straight)) << turn;
        if (resumed) {
            // Also compared in turn 5 itself, right after loading, which separates a loading error
            // from one that appears when play goes on.
            EXPECT_EQ(Fingerprint(*resumed), Fingerprint(straight)) << turn;
        }
    }
}

TEST_F(PlayerStatus, LoadingDropsStatusesOfTheWrongSlotOrClass) {
    GGL::CPlayerManager::CSaved saved;
    // Nine slots, as a real save has, where the index of a slot is the player its status must
    // belong to.
    saved.player.resize(9);
    saved.player[3].gameStatus = new CPlayerStatus(4);    // another player's status
    saved.player[4].gameStatus = new GGL::CSerfManager(4);  // no status at all
    saved.player[6].gameStatus = new CPlayerStatus(6);
    auto* six = static_cast<CPlayerStatus*>(saved.player[6].gameStatus);
    // The status owns its trade manager, so the old one is freed before an object of another class
    // takes its place.
    delete six->tradeManager;
    six->tradeManager = new GGL::CSerfManager(6);
    GGL::CPlayerManager loaded;
    // False reports that something was dropped, but the rest is adopted all the same, as the
    // status of player 6 shows.
    EXPECT_FALSE(loaded.AdoptLoaded(saved));
    EXPECT_EQ(loaded.GetPlayer(3), nullptr);
    EXPECT_EQ(loaded.GetPlayer(4), nullptr);
    ASSERT_NE(loaded.GetPlayer(6), nullptr);
    // A wrong sub-manager costs just that member, which becomes null; the status and its other
    // managers survive.
    EXPECT_EQ(loaded.GetPlayer(6)->tradeManager, nullptr);
    EXPECT_NE(loaded.GetPlayer(6)->GetSerfManager(), nullptr);
}

}  // namespace
