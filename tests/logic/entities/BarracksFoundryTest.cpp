/*
 * Drives a barracks and a foundry by events, as the game would, and checks the units they bring
 * out, what is paid, what is refused and what a save keeps. Each fixture builds its own world with
 * small test types, completes the building and gives player 1 a known stock of 1000 gold and iron.
 * Orders go in as events on the building, answers come back in query events, and the units made
 * are found through their attachment to the building. Buildings are looked up by id on each use,
 * so the helpers still work after a reload.
 */
#include "EntitiesTestSupport.h"
#include "UnitMakerWorld.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Handlers.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/buildings/BarrackBehavior.h"
#include "logic/entities/buildings/FoundryBehavior.h"
#include "logic/game/Goods.h"
#include "logic/game/PlayerAttraction.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/UpgradeManager.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"

namespace EntitiesTest {

// The leader's side of the barracks, until the leader behaviour exists: it
// names its soldier type, counts the soldiers it took against a maximum and
// starts the training list the barracks gives it.
class CTestLeaderBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x7E57EB62;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // The base call comes first, and the entity is asked for after it. Each id appears twice, in
    // the template argument and in the registration, and the two must match.
    void AddHandlers(uint32_t entityId) override {
        CGLEBehavior::AddHandlers(entityId);
        using Self = CTestLeaderBehavior;
        EGL::CGLEEntity* entity = GetEntity();
        entity->AddEventHandler(0x1501E, new EGL::TEventHandler<0x1501E, QN::CEvent, Self>(this, &Self::OnType));
        entity->AddEventHandler(0x15016, new EGL::TEventHandler<0x15016, QN::CEvent, Self>(this, &Self::OnCount));
        entity->AddEventHandler(0x1501F, new EGL::TEventHandler<0x1501F, QN::CEvent, Self>(this, &Self::OnMax));
        entity->AddEventHandler(0x15042, new EGL::TEventHandler<0x15042, QN::CEvent, Self>(this, &Self::OnTrain));
        entity->AddEventHandler(0x15009, new EGL::TEventHandler<0x15009, QN::CEvent, Self>(this, &Self::OnTake));
    }

    // These are static because the behaviour objects are created through the class registration,
    // where a test cannot pass values in. They keep their values between tests, so the barracks
    // fixture sets both again in SetUp.
    static uint32_t soldierType;
    static int maxSoldiers;
    int soldiers = 0;

private:
    void OnType(QN::CEvent* e) { static_cast<EGL::CEventGetValueInt*>(e)->SetValue(static_cast<int>(soldierType)); }
    void OnCount(QN::CEvent* e) { static_cast<EGL::CEventGetValueInt*>(e)->SetValue(soldiers); }
    void OnMax(QN::CEvent* e) { static_cast<EGL::CEventGetValueInt*>(e)->SetValue(maxSoldiers); }
    // The barracks sends the id of the training list it has chosen, and the leader switches to it
    // at once. The casts here and in the queries above are unchecked, so these events must be sent
    // with exactly those value types.
    void OnTrain(QN::CEvent* e) {
        GetEntity()->SetTaskListByID(static_cast<uint32_t>(static_cast<EGL::CEventValueInt*>(e)->GetValue()), true);
    }
    // The barracks reports each soldier it has made for this leader; only the number matters here.
    void OnTake(QN::CEvent*) { ++soldiers; }
};

uint32_t CTestLeaderBehavior::soldierType = 0;
int CTestLeaderBehavior::maxSoldiers = 4;

namespace {

using GGL::GoodGold;
using GGL::GoodIron;

std::unique_ptr<GGL::CGLDorvainProps> UnitProps(float gold, float iron) {
    auto props = std::make_unique<GGL::CGLDorvainProps>();
    props->accessCategory = 1;
    props->maxHealth = 100;
    props->cost.Set(GoodGold, gold);
    props->cost.Set(GoodIron, iron);
    return props;
}

std::unique_ptr<GGL::CGLBuildingProps> BuildingProps(std::unique_ptr<EGL::CGLEBehaviorProps> behavior) {
    auto building = std::make_unique<GGL::CGLBuildingProps>();
    building->entityClass = GGL::CBuilding::ClassId;
    building->accessCategory = 3;
    building->maxHealth = 1000;
    // The blocked square reaches 200 from the centre, so the door, approach and leave positions
    // all lie outside it. They are offsets: for a building at (3000, 3000) the door is at (3000,
    // 2700).
    building->blockingArea.push_back({{-200.0f, -200.0f}, {200.0f, 200.0f}});
    building->doorPos = {0.0f, -300.0f};
    building->approachPos = {0.0f, -400.0f};
    building->leavePos = {400.0f, -300.0f};
    building->AddBehaviorProps(std::move(behavior));
    return building;
}

constexpr uint32_t LeaderCategory = 77;

// A barracks of player 1 at (3000, 3000) with leaders (100 gold) of upgrade
// category 77 and soldiers (30 gold, 10 iron); the player may have units.
class Barracks : public testing::Test {
protected:
    void SetUp() override {
        // The leader type carries the test behaviour, which lets it answer the barracks; the
        // soldier type has none and is known to the barracks only through the leader's answer.
        auto leader = UnitProps(100.0f, 0.0f);
        auto leaderBehavior = std::make_unique<EGL::CGLEBehaviorProps>();
        leaderBehavior->behaviorClass = CTestLeaderBehavior::ClassId;
        leader->AddBehaviorProps(std::move(leaderBehavior));
        m_leaderType = w.AddType("PU_TestLeader", std::move(leader));
        m_soldierType = w.AddType("PU_TestSoldier", UnitProps(30.0f, 10.0f));
        CTestLeaderBehavior::soldierType = m_soldierType;
        CTestLeaderBehavior::maxSoldiers = 4;
        auto barracks = std::make_unique<GGL::CBarrackBehaviorProperties>();
        barracks->behaviorClass = GGL::CBarrackBehavior::ClassId;
        // One list for each training place; the index is the place.
        barracks->trainingTaskList[0] = w.TaskList("TL_TRAIN_A");
        barracks->trainingTaskList[1] = w.TaskList("TL_TRAIN_B");
        barracks->trainingTaskList[2] = w.TaskList("TL_TRAIN_C");
        barracks->leaveTaskList = w.TaskList("TL_LEAVE");
        barracks->trainingTime = 2.5f;
        m_barracksType = w.AddType("PB_TestBarracks", BuildingProps(std::move(barracks)));
        // A leader is ordered by upgrade category, not by type, so the player's upgrade manager
        // has to lead from 77 to the leader type.
        dynamic_cast<GGL::CUpgradeManager*>(w.Player(1).dorvainUpgradeManager)->AddCategory(LeaderCategory,
                                                                                           m_leaderType);
        SetAttraction(true);
        m_barracks = w.Create(m_barracksType, {3000.0f, 3000.0f});
        // Completes the building before any order is sent to it.
        Building().SetConstructionProgress(1.0f);
        w.Player(1).resources.Set(GoodGold, 1000.0f);
        w.Player(1).resources.Set(GoodIron, 1000.0f);
    }

    // Sets the flag that decides in these tests whether the player has room for more units: true
    // lets orders through, false has them refused.
    void SetAttraction(bool free) {
        QN::CastByClassId<GGL::CPlayerAttractionHandler>(w.Player(1).attractionHandler)->aiPlayerFlag = free;
    }
    GGL::CBuilding& Building() { return *GGL::CBuilding::FromEntity(w.Entity(m_barracks)); }
    // Returns leaders and soldiers alike. The tests rely on the order in which they were made: the
    // first leader is at the front and its soldier follows.
    std::vector<uint32_t> Trained() { return Building().GetAttachedEntities(GGL::ATTACHMENT_FIGHTER_BARRACKS.GetID()); }
    void BuyLeader() {
        EGL::CEventValueInt buy(0x15035, static_cast<int>(LeaderCategory));
        w.Entity(m_barracks)->DispatchEvent(buy);
    }
    void BuySoldier(uint32_t leader) {
        // A soldier is always ordered for a leader, so the event names that leader's entity.
        EGL::CEvent1Entity buy(0x15037, leader);
        w.Entity(m_barracks)->DispatchEvent(buy);
    }
    int AskInt(uint32_t query) {
        EGL::CEventGetValueInt ask(query);
        w.Entity(m_barracks)->DispatchEvent(ask);
        return ask.GetValue();
    }
    bool AskBool(uint32_t query) {
        EGL::CEventGetValueBool ask(query);
        w.Entity(m_barracks)->DispatchEvent(ask);
        return ask.GetValue();
    }
    float Gold() { return w.Player(1).resources.Get(GoodGold); }

    CUnitMakerWorld w;
    uint32_t m_leaderType = 0;
    uint32_t m_soldierType = 0;
    uint32_t m_barracksType = 0;
    uint32_t m_barracks = 0;
};

TEST_F(Barracks, LeadersFillTheThreeTrainingPlacesAndAFourthOrderCostsNothing) {
    const uint32_t lists[] = {w.TaskList("TL_TRAIN_A"), w.TaskList("TL_TRAIN_B"), w.TaskList("TL_TRAIN_C")};
    for (int i = 0; i < 3; ++i) {
        // 0x15041 asks whether a training place is free and 0x1503F which list the next leader
        // would get; with all three taken they give false and 0.
        EXPECT_TRUE(AskBool(0x15041));
        EXPECT_EQ(AskInt(0x1503F), static_cast<int>(lists[i]));
        BuyLeader();
    }
    const std::vector<uint32_t> leaders = Trained();
    ASSERT_EQ(leaders.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EGL::CGLEEntity* leader = w.Entity(leaders[static_cast<size_t>(i)]);
        EXPECT_EQ(leader->GetTaskListID(), lists[i]);
        EXPECT_EQ(leader->GetPlayer(), 1);
        // At the door, facing the leave position.
        EXPECT_FLOAT_EQ(leader->GetPosition().x, 3000.0f);
        EXPECT_FLOAT_EQ(leader->GetPosition().y, 2700.0f);
        // The leave position is straight along x from the door, (3400, 2700) against (3000, 2700).
        // That direction comes out as a full turn, 2 pi, and not as 0.
        EXPECT_NEAR(leader->GetOrientation(), 6.2831855f, 1e-5f);
    }
    // Three leaders at 100 gold each: 1000 - 300 = 700.
    EXPECT_EQ(Gold(), 700.0f);
    EXPECT_FALSE(AskBool(0x15041));
    EXPECT_EQ(AskInt(0x1503F), 0);
    BuyLeader();
    EXPECT_EQ(Trained().size(), 3u);
    EXPECT_EQ(Gold(), 700.0f);
    // A leader that moved on frees its place.
    w.Entity(leaders[1])->SetTaskListByID(w.TaskList("TL_LEAVE"), true);
    // The middle place is offered again, so a place counts as taken only while a leader is still
    // on its training list.
    EXPECT_EQ(AskInt(0x1503F), static_cast<int>(lists[1]));
}

struct RefusalCase {
    const char* name;
    float gold;
    bool attraction;
    bool idle;
    const char* feedback;  // "" for none
};

class LeaderRefused : public Barracks, public testing::WithParamInterface<RefusalCase> {};

TEST_P(LeaderRefused, MakesNothingAndCostsNothing) {
    const RefusalCase& row = GetParam();
    // The row's gold replaces the 1000 from SetUp, and the same amount must be left after the
    // refused order.
    w.Player(1).resources.Set(GoodGold, row.gold);
    SetAttraction(row.attraction);
    if (!row.idle)
        Building().isBeingUpgraded = true;
    BuyLeader();
    EXPECT_TRUE(Trained().empty()) << row.name;
    EXPECT_EQ(Gold(), row.gold) << row.name;
    const std::vector<std::string> none;
    EXPECT_EQ(w.posted.lines, *row.feedback ? std::vector<std::string>{row.feedback} : none) << row.name;
}

INSTANTIATE_TEST_SUITE_P(Rows, LeaderRefused,
                         testing::Values(RefusalCase{"too little gold", 40.0f, true, true, "13010 1 1 60"},
                                         RefusalCase{"no attraction", 500.0f, false, true, ""},
                                         RefusalCase{"being upgraded", 500.0f, true, false, ""}));

TEST_F(Barracks, ASoldierComesOutForTheLeaderAndIsPaid) {
    BuyLeader();
    const uint32_t leader = Trained().front();
    BuySoldier(leader);
    const std::vector<uint32_t> units = Trained();
    ASSERT_EQ(units.size(), 2u);
    EGL::CGLEEntity* soldier = w.Entity(units[1]);
    EXPECT_EQ(soldier->GetType(), m_soldierType);
    EXPECT_EQ(soldier->GetTaskListID(), w.TaskList("TL_SOLDIER_LEAVE_BARRACKS"));
    // The new soldier is still inside: it is not filed in the map's regions, and its link to the
    // barracks marks the building it has entered.
    EXPECT_FALSE(soldier->IsFiledInRegions());
    EXPECT_TRUE(EGL::HasLinkToEntity(&soldier->GetAttachable(), GGL::ATTACHMENT_DORVAIN_ENTERED_BUILDING.GetID(),
                                     m_barracks));
    EXPECT_EQ(BehaviorOf<CTestLeaderBehavior>(w.Entity(leader))->soldiers, 1);
    // Leader and soldier together: 1000 - 100 - 30 = 870 gold. The iron is the soldier's alone,
    // 1000 - 10 = 990.
    EXPECT_EQ(Gold(), 870.0f);
    EXPECT_EQ(w.Player(1).resources.Get(GoodIron), 990.0f);
}

TEST_F(Barracks, ASoldierOrderAtTheMaximumCostsNothingAndTellsOnlyAMissingAttraction) {
    BuyLeader();
    const uint32_t leader = Trained().front();
    // With a maximum of 0, a leader without soldiers is already full.
    CTestLeaderBehavior::maxSoldiers = 0;
    BuySoldier(leader);
    EXPECT_EQ(Trained().size(), 1u);
    EXPECT_EQ(Gold(), 900.0f);
    EXPECT_TRUE(w.posted.lines.empty());
    SetAttraction(false);
    BuySoldier(leader);
    // The leader is still at its maximum, yet the missing attraction is reported, so being full
    // does not hide that message.
    EXPECT_EQ(w.posted.lines, std::vector<std::string>{"13017 1"});
    EXPECT_EQ(Gold(), 900.0f);
}

TEST_F(Barracks, AnswersItsPropsAndKeepsTheAutoFillSwitchAcrossASave) {
    EXPECT_EQ(AskInt(0x15043), static_cast<int>(w.TaskList("TL_LEAVE")));
    EGL::CEventGetValueFloat time(0x15040);
    w.Entity(m_barracks)->DispatchEvent(time);
    EXPECT_EQ(time.GetValue(), 2.5f);
    EXPECT_TRUE(AskBool(0x17020));
    QN::CEvent off(0x1701F);
    w.Entity(m_barracks)->DispatchEvent(off);
    EXPECT_FALSE(AskBool(0x17020));
    ASSERT_TRUE(w.SaveAndReload());
    // The switch starts as on, so reading off after the reload shows that the saved value came
    // back and not the default.
    EXPECT_FALSE(AskBool(0x17020));
    QN::CEvent on(0x1701E);
    w.Entity(m_barracks)->DispatchEvent(on);
    EXPECT_TRUE(AskBool(0x17020));
}

// A foundry of player 1 casting "PV_TestCannon" (200 gold, 50 iron) by
// "TL_CAST"; "PV_OtherCannon" is not in its list.
class Foundry : public testing::Test {
protected:
    void SetUp() override {
        m_cannon = w.AddType("PV_TestCannon", UnitProps(200.0f, 50.0f));
        // A valid, cheap type that the foundry does not list, so a refusal cannot come from its
        // price.
        m_other = w.AddType("PV_OtherCannon", UnitProps(1.0f, 0.0f));
        auto foundry = std::make_unique<GGL::CFoundryBehaviorProperties>();
        foundry->behaviorClass = GGL::CFoundryBehavior::ClassId;
        // Pairs a cannon type with the task list that casts it; the foundry's answer to 0x1301C
        // comes from this pair.
        foundry->cannonInfo.push_back({m_cannon, w.TaskList("TL_CAST")});
        m_foundry = w.Create(w.AddType("PB_TestFoundry", BuildingProps(std::move(foundry))), {3000.0f, 3000.0f});
        GGL::CBuilding::FromEntity(w.Entity(m_foundry))->SetConstructionProgress(1.0f);
        w.Player(1).resources.Set(GoodGold, 1000.0f);
        w.Player(1).resources.Set(GoodIron, 1000.0f);
    }

    void Send(uint32_t eventId, int value) {
        EGL::CEventValueInt event(eventId, value);
        w.Entity(m_foundry)->DispatchEvent(event);
    }
    int AskInt(uint32_t query) {
        EGL::CEventGetValueInt ask(query);
        w.Entity(m_foundry)->DispatchEvent(ask);
        return ask.GetValue();
    }
    // Cannons hang on the foundry by the same attachment type as fighters on a barracks.
    std::vector<uint32_t> Cannons() {
        return GGL::CBuilding::FromEntity(w.Entity(m_foundry))
            ->GetAttachedEntities(GGL::ATTACHMENT_FIGHTER_BARRACKS.GetID());
    }
    float Gold() { return w.Player(1).resources.Get(GoodGold); }

    CUnitMakerWorld w;
    uint32_t m_cannon = 0;
    uint32_t m_other = 0;
    uint32_t m_foundry = 0;
};

TEST_F(Foundry, ProgressIsKeptWithinZeroAndAHundred) {
    // Before anything is ordered the progress already stands at 100.
    EXPECT_EQ(AskInt(0x17014), 100);
    // Values outside the range are clamped, 150 to 100 and -5 to 0. Naming std::pair in the first
    // entry gives the plain braces after it their type.
    for (const auto& [set, kept] : {std::pair{150, 100}, {-5, 0}, {42, 42}, {0, 0}, {100, 100}}) {
        Send(0x17015, set);
        EXPECT_EQ(AskInt(0x17014), kept) << set;
    }
}

TEST_F(Foundry, AnOrderIsPaidOnceAndASecondOneIsIgnored) {
    EXPECT_EQ(AskInt(0x1301C), 0);
    Send(0x17016, static_cast<int>(m_cannon));
    EXPECT_EQ(AskInt(0x17017), static_cast<int>(m_cannon));
    EXPECT_EQ(AskInt(0x1301C), static_cast<int>(w.TaskList("TL_CAST")));
    EXPECT_EQ(Gold(), 800.0f);
    EXPECT_EQ(w.Player(1).resources.Get(GoodIron), 950.0f);
    // The second order neither replaces the first nor takes gold, and it is dropped without
    // feedback.
    Send(0x17016, static_cast<int>(m_cannon));
    EXPECT_EQ(Gold(), 800.0f);
    EXPECT_TRUE(w.posted.lines.empty());
}

TEST_F(Foundry, RefusesUnlistedTypesUnpaidAndTellsAnOrderThatCannotBePaid) {
    // Unlisted, zero, negative and unknown types all leave the ordered type at 0.
    for (int type : {static_cast<int>(m_other), 0, -1, 12345}) {
        Send(0x17016, type);
        EXPECT_EQ(AskInt(0x17017), 0) << type;
    }
    EXPECT_EQ(Gold(), 1000.0f);
    w.Player(1).resources.Set(GoodGold, 150.0f);
    Send(0x17016, static_cast<int>(m_cannon));
    EXPECT_EQ(AskInt(0x17017), 0);
    EXPECT_EQ(Gold(), 150.0f);
    // 150 gold do not cover the price of 200. Only this refusal is reported; the unlisted types
    // before it left no line.
    EXPECT_EQ(w.posted.lines, std::vector<std::string>{"1300D 1"});
}

TEST_F(Foundry, TheCompletedCannonLeavesByItsListAndTheScriptIsTold) {
    Send(0x17016, static_cast<int>(m_cannon));
    QN::CEvent complete(0x17018);
    w.Entity(m_foundry)->DispatchEvent(complete);
    const std::vector<uint32_t> cannons = Cannons();
    ASSERT_EQ(cannons.size(), 1u);
    EGL::CGLEEntity* cannon = w.Entity(cannons[0]);
    EXPECT_EQ(cannon->GetType(), m_cannon);
    EXPECT_EQ(cannon->GetTaskListID(), w.TaskList("TL_LEAVE_FOUNDRY"));
    EXPECT_FLOAT_EQ(cannon->GetPosition().y, 2700.0f);
    // The script function receives the foundry's id and a 0, once for the finished cannon.
    EXPECT_EQ(w.Calls(), std::to_string(m_foundry) + ",0;");
    // Completing clears the order, which is why the second completion below has nothing to bring
    // out.
    EXPECT_EQ(AskInt(0x17017), 0);
    // Paid at the order, not again.
    EXPECT_EQ(Gold(), 800.0f);
    // Nothing ordered: nothing comes out.
    w.Entity(m_foundry)->DispatchEvent(complete);
    EXPECT_EQ(Cannons().size(), 1u);
}

TEST_F(Foundry, OrderAndProgressSurviveASave) {
    Send(0x17016, static_cast<int>(m_cannon));
    // 37 differs from the starting 100, so a progress that was not saved would show.
    Send(0x17015, 37);
    ASSERT_TRUE(w.SaveAndReload());
    EXPECT_EQ(AskInt(0x17017), static_cast<int>(m_cannon));
    EXPECT_EQ(AskInt(0x17014), 37);
    EXPECT_EQ(AskInt(0x1301C), static_cast<int>(w.TaskList("TL_CAST")));
}

TEST(FoundryProps, ReadCannonInfoInFileOrder) {
    GGL::CFoundryBehaviorProperties props;
    ASSERT_TRUE(ReadXml("<root><CannonInfo/><CannonInfo/></root>", props));
    EXPECT_EQ(props.cannonInfo.size(), 2u);
    // The two elements are empty, so they name no cannon; looking up type 0 must still find
    // nothing.
    EXPECT_EQ(props.Find(0), nullptr);
}

}  // namespace

}  // namespace EntitiesTest

// Makes the test behaviour known by its ClassId, which is how the leader type's behaviour props
// refer to it. The macro stands outside the namespaces and so takes the full name.
QN_REGISTER_CLASS(EntitiesTest::CTestLeaderBehavior);
