/*
 * Tests buildings that sell offers through a trader unit: technologies at one kind, mercenary
 * troops at the other. A merchant tick looks for heroes near an idle building, takes the player of
 * one of them and brings out a trader. Once the trader is in its offer state, the building is open
 * to that player, and a buy event takes the gold, hands over the goods and lowers a limited
 * amount. Small behaviours defined here answer the events for hero, trader and leader; the latter
 * two use static members, which the first fixture sets anew for each test.
 */
#include "../GameBuildingWorld.h"
#include "../UnitMakerWorld.h"

#include "core/ClassFactory.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityQueries.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/MovingEntity.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/buildings/BuildingMercenaryBehavior.h"
#include "logic/entities/buildings/BuildingTechTraderBehavior.h"
#include "logic/game/Goods.h"
#include "logic/game/OfferEvents.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameEvents.h"

#include <set>

namespace EntitiesTest {

// A hero: answers "is a hero" (0x18006).
class CTestHeroBehavior : public EGL::CGLEBehavior {
public:
    // This id goes into behaviorClass of the unit's props. Together with the registration at the
    // end of the file, it lets the engine make the behaviour for entities of that type.
    static constexpr uint32_t ClassId = 0x7E57EB75;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override {
        CGLEBehavior::AddHandlers(entityId);
        GetEntity()->AddEventHandler(
            0x18006, new EGL::TEventHandler<0x18006, QN::CEvent, CTestHeroBehavior>(this, &CTestHeroBehavior::OnIsHero));
    }

private:
    // The handler is declared for the plain event and casts down, which is valid only while
    // whoever sends 0x18006 passes a bool query. The other handlers that cast rely on the same
    // kind of agreement.
    void OnIsHero(QN::CEvent* e) { static_cast<EGL::CEventGetValueBool*>(e)->SetValue(true); }
};

// The trader unit until its own behaviour exists: it notes the orders to go
// in (0x13023) and out (0x13024); the tests put it at its offer position (29).
class CTestTraderBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x7E57EB76;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override {
        CGLEBehavior::AddHandlers(entityId);
        using Self = CTestTraderBehavior;
        GetEntity()->AddEventHandler(0x13023, new EGL::TEventHandler<0x13023, QN::CEvent, Self>(this, &Self::OnIn));
        GetEntity()->AddEventHandler(0x13024, new EGL::TEventHandler<0x13024, QN::CEvent, Self>(this, &Self::OnOut));
    }
    // Static, so a test can read the orders without reaching for the behaviour of a certain
    // trader. Orders to all traders join the one string in the order they arrive, and they stay
    // there until a test clears it.
    static std::string orders;

private:
    void OnIn(QN::CEvent*) { orders += "in;"; }
    void OnOut(QN::CEvent*) { orders += "out;"; }
};

std::string CTestTraderBehavior::orders;

// A leader that leads up to `maxSoldiers` of `soldierType` and counts those it took.
class CTestMercenaryLeader : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x7E57EB77;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override {
        CGLEBehavior::AddHandlers(entityId);
        using Self = CTestMercenaryLeader;
        EGL::CGLEEntity* e = GetEntity();
        // The camp needs all three to deliver a troop: the first two answer which soldiers to make
        // and how many, and the third tells the leader of each soldier made for it.
        e->AddEventHandler(0x1501E, new EGL::TEventHandler<0x1501E, QN::CEvent, Self>(this, &Self::OnType));
        e->AddEventHandler(0x1501F, new EGL::TEventHandler<0x1501F, QN::CEvent, Self>(this, &Self::OnMax));
        e->AddEventHandler(0x15009, new EGL::TEventHandler<0x15009, QN::CEvent, Self>(this, &Self::OnTake));
    }
    // Static, because the leader is made in the middle of a buy and a test could not set them on
    // its behaviour in time.
    static uint32_t soldierType;
    static int maxSoldiers;
    // Kept for each leader, unlike the settings above, so that the troop test can check the
    // soldiers of the one it bought.
    std::vector<uint32_t> soldiers;

private:
    void OnType(QN::CEvent* e) { static_cast<EGL::CEventGetValueInt*>(e)->SetValue(static_cast<int>(soldierType)); }
    void OnMax(QN::CEvent* e) { static_cast<EGL::CEventGetValueInt*>(e)->SetValue(maxSoldiers); }
    void OnTake(QN::CEvent* e) { soldiers.push_back(static_cast<EGL::CEvent1Entity*>(e)->GetEntityID()); }
};

uint32_t CTestMercenaryLeader::soldierType = 0;
int CTestMercenaryLeader::maxSoldiers = 0;

namespace {

using GGL::GoodGold;
// The events hold amounts as int32_t, where this value becomes -1. The tests therefore cast an
// amount back to uint32_t before comparing it.
constexpr uint32_t Unlimited = 0xFFFFFFFF;

// A class of 0 gives a unit without behaviours, which is enough for the soldiers and for the
// trader in the technology tests.
std::unique_ptr<EGL::CGLEEntityProps> UnitProps(uint32_t behaviorClass) {
    auto unit = std::make_unique<EGL::CGLEEntityProps>();
    unit->entityClass = EGL::CMovingEntity::ClassId;
    unit->accessCategory = 1;
    unit->maxHealth = 100;
    if (behaviorClass != 0) {
        auto behavior = std::make_unique<EGL::CGLEBehaviorProps>();
        behavior->behaviorClass = behaviorClass;
        unit->AddBehaviorProps(std::move(behavior));
    }
    return unit;
}

std::unique_ptr<GGL::CGLBuildingProps> MerchantProps(uint32_t behaviorClass, uint32_t slots, uint32_t traderType) {
    auto building = std::make_unique<GGL::CGLBuildingProps>();
    building->entityClass = GGL::CBuilding::ClassId;
    building->accessCategory = 3;
    building->maxHealth = 1000;
    building->blockingArea.push_back({{-200.0f, -200.0f}, {200.0f, 200.0f}});
    building->doorPos = {0.0f, -300.0f};
    building->leavePos = {400.0f, -300.0f};
    auto merchant = std::make_unique<GGL::CBuildingMerchantBehaviorProps>();
    merchant->behaviorClass = behaviorClass;
    merchant->maximumSlotCount = slots;
    merchant->activationDistance = 1000.0f;
    merchant->traderEntityType = traderType;
    building->AddBehaviorProps(std::move(merchant));
    return building;
}

// Returns the base class shared by the technology trader and the mercenary camp, so the helpers
// below serve both. The entity must have such a behaviour, as the pointer is dereferenced.
GGL::CBuildingMerchantBehavior& Merchant(EGL::CGLEEntity* building) {
    return *BehaviorOf<GGL::CBuildingMerchantBehavior>(building);
}

// The offer is sent as an event that returns nothing, so whether the building kept it can be seen
// only by asking afterwards, for instance with OfferCount.
void AddTechOffer(EGL::CGLEEntity* building, float gold, uint32_t amount, uint32_t technology) {
    GGL::CEventTechOffer add;
    add.price.Set(GoodGold, gold);
    add.amount = static_cast<int32_t>(amount);
    add.technologyType = technology;
    building->DispatchEvent(add);
}

// The index counts the kept offers from 0 in the order they were added. It is signed, so that
// tests can also pass -1. A refused purchase gives no answer: the tests see it from gold, amount
// or technology state staying the same.
void Buy(EGL::CGLEEntity* building, int player, int index) {
    GGL::CEventPlayerIDInteger buy(0x17027, static_cast<uint32_t>(player), index);
    building->DispatchEvent(buy);
}

int OfferCount(EGL::CGLEEntity* building) {
    EGL::CEventGetValueInt ask(0x17029);
    building->DispatchEvent(ask);
    return ask.GetValue();
}

// Lets the trader of the building, once made, stand at its offer position.
void TraderAtOffer(EGL::CGLEEntity* building) {
    // The tick brings out the trader if a hero is near. Its state is then set by hand, because the
    // test traders never walk to their place. Without a trader nothing is changed.
    Merchant(building).MerchantTick();
    if (EGL::CGLEEntity* trader = EGL::GetEntityByID(Merchant(building).GetTraderEntityID()))
        trader->SetTaskState(GGL::TraderOfferState);
}

// A technology trader and a mercenary camp of player 0 at (3000, 3000) and
// (5000, 3000), both activated within 1000 units and holding two offers at
// most; heroes of players 1 and 2; players with 1000 gold.
class MerchantBuildings : public testing::Test {
protected:
    void SetUp() override {
        // Static members keep their values from test to test, so the log is emptied here and the
        // leader's settings are written again below; two of the tests lower maxSoldiers to 0
        // afterwards.
        CTestTraderBehavior::orders.clear();
        m_heroType = w.AddType("PU_TestHero", UnitProps(CTestHeroBehavior::ClassId));
        m_traderType = w.AddType("PU_TestTrader", UnitProps(CTestTraderBehavior::ClassId));
        m_soldierType = w.AddType("PU_TestSoldier", UnitProps(0));
        m_leaderType = w.AddType("PU_TestLeader", UnitProps(CTestMercenaryLeader::ClassId));
        CTestMercenaryLeader::soldierType = m_soldierType;
        CTestMercenaryLeader::maxSoldiers = 3;
        // The trader type has to be added before this point, since the props of all three
        // buildings store its id.
        m_techTrader = w.Create(w.AddType("PB_TestTechTrader", Building(GGL::CBuildingTechTraderBehavior::ClassId, 2)),
                                {3000.0f, 3000.0f}, 0);
        m_camp = w.Create(w.AddType("PB_TestCamp", Building(GGL::CBuildingMercenaryBehavior::ClassId, 2)),
                          {5000.0f, 3000.0f}, 0);
        m_emptyTrader = w.Create(w.AddType("PB_TestNoSlots", Building(GGL::CBuildingTechTraderBehavior::ClassId, 0)),
                                 {3000.0f, 6000.0f}, 0);
        m_technology = 7;
        for (int player = 1; player <= 2; ++player)
            w.Player(player).resources.Set(GoodGold, 1000.0f);
    }

    std::unique_ptr<GGL::CGLBuildingProps> Building(uint32_t behaviorClass, uint32_t slots) {
        return MerchantProps(behaviorClass, slots, m_traderType);
    }
    // The members hide the free functions of the same name, so the namespace has to be spelled out
    // to reach those.
    GGL::CBuildingMerchantBehavior& Merchant(uint32_t building) { return EntitiesTest::Merchant(w.Entity(building)); }
    uint32_t Technology() { return m_technology; }
    void AddTechOffer(uint32_t building, float gold, uint32_t amount) {
        EntitiesTest::AddTechOffer(w.Entity(building), gold, amount, m_technology);
    }
    void AddLeaderOffer(float gold, uint32_t amount, uint32_t leaderType) {
        GGL::CEventMercenaryOffer add;
        add.price.Set(GoodGold, gold);
        add.amount = static_cast<int32_t>(amount);
        add.leaderType = leaderType;
        w.Entity(m_camp)->DispatchEvent(add);
    }
    void Buy(uint32_t building, int player, int index) { EntitiesTest::Buy(w.Entity(building), player, index); }
    // A hero of the player beside the building; then the trader comes out and
    // stands at its offer position.
    uint32_t OpenFor(uint32_t building, int player) {
        const EGL::C2DVector at = w.Entity(building)->GetPosition();
        // The hero must be there before the tick that looks for it. At 500 to the side it is
        // within the activation distance of 1000 but wakes no other merchant: beside the
        // technology trader it stands at x 3500, still 1500 away from the camp.
        const uint32_t hero = w.Create(m_heroType, {at.x + 500.0f, at.y}, player);
        TraderAtOffer(w.Entity(building));
        return hero;
    }
    int OfferCount(uint32_t building) { return EntitiesTest::OfferCount(w.Entity(building)); }
    float Gold(int player) { return w.Player(player).resources.Get(GoodGold); }

    CUnitMakerWorld w;
    uint32_t m_technology = 0;  // an id only: this world has no technologies
    uint32_t m_heroType = 0;
    uint32_t m_traderType = 0;
    uint32_t m_soldierType = 0;
    uint32_t m_leaderType = 0;
    uint32_t m_techTrader = 0;
    uint32_t m_camp = 0;
    uint32_t m_emptyTrader = 0;
};

TEST_F(MerchantBuildings, OffersAreKeptUpToTheSlotCountAndReadBack) {
    // Three offers meet two slots, so the third is dropped and the first two keep the indices 0
    // and 1. A building without slots keeps not even one.
    AddTechOffer(m_techTrader, 100.0f, 2);
    AddTechOffer(m_techTrader, 200.0f, Unlimited);
    AddTechOffer(m_techTrader, 300.0f, 1);
    AddTechOffer(m_emptyTrader, 100.0f, 1);
    EXPECT_EQ(OfferCount(m_techTrader), 2);
    EXPECT_EQ(OfferCount(m_emptyTrader), 0);
    GGL::CEventGetTechOffer second(1);
    w.Entity(m_techTrader)->DispatchEvent(second);
    EXPECT_EQ(second.price.Get(GoodGold), 200.0f);
    EXPECT_EQ(static_cast<uint32_t>(second.amount), Unlimited);
    EXPECT_EQ(second.technologyType, Technology());
    // An index past the end, or negative, leaves the event as it was.
    for (int index : {2, -1}) {
        GGL::CEventGetTechOffer none(index);
        w.Entity(m_techTrader)->DispatchEvent(none);
        EXPECT_EQ(none.price.Get(GoodGold), 0.0f) << index;
    }
    // A technology trader takes no leader offers.
    GGL::CEventMercenaryOffer leader;
    leader.amount = 1;
    w.Entity(m_techTrader)->DispatchEvent(leader);
    EXPECT_EQ(OfferCount(m_techTrader), 2);
    EGL::CEventGetValueBool isTrader(0x1702D);
    w.Entity(m_techTrader)->DispatchEvent(isTrader);
    EXPECT_TRUE(isTrader.GetValue());
    // The GUI reads the props (0x17023).
    GGL::CEventGetMerchantProps props(0x17023);
    w.Entity(m_techTrader)->DispatchEvent(props);
    ASSERT_NE(props.GetValue(), nullptr);
    EXPECT_EQ(props.GetValue()->maximumSlotCount, 2u);
}

TEST_F(MerchantBuildings, AHeroNearAnIdleBuildingBringsOutOneTraderForItsPlayer) {
    // With no hero near, the tick makes no trader and the id stays 0.
    Merchant(m_techTrader).MerchantTick();
    EXPECT_EQ(Merchant(m_techTrader).GetTraderEntityID(), 0u);
    const uint32_t hero = w.Create(m_heroType, {3500.0f, 3000.0f}, 2);
    Merchant(m_techTrader).MerchantTick();
    const uint32_t trader = Merchant(m_techTrader).GetTraderEntityID();
    ASSERT_NE(trader, 0u);
    // The hero belongs to player 2, which shows that the player is taken from the hero and is not
    // simply the first one.
    EXPECT_EQ(Merchant(m_techTrader).GetCurrentPlayer(), 2);
    EXPECT_EQ(w.Entity(trader)->GetType(), m_traderType);
    EXPECT_EQ(w.Entity(trader)->GetPosition().x, 3000.0f);
    EXPECT_TRUE(EGL::HasLinkToEntity(&w.Entity(m_techTrader)->GetAttachable(),
                                     GGL::ATTACHMENT_MERCHANT_TRADER.GetID(), trader));
    // Made standing at the building, it is sent out at once.
    EXPECT_EQ(CTestTraderBehavior::orders, "out;");
    CTestTraderBehavior::orders.clear();
    // Not open until the trader stands at its offer position.
    EGL::CEventPlayerGetBool open(0x17021, 2);
    w.Entity(m_techTrader)->DispatchEvent(open);
    EXPECT_FALSE(open.GetValue());
    w.Entity(trader)->SetTaskState(GGL::TraderOfferState);
    EGL::CEventPlayerGetBool openNow(0x17021, 2);
    w.Entity(m_techTrader)->DispatchEvent(openNow);
    EXPECT_TRUE(openNow.GetValue());
    // While the hero stays nothing changes; when it is gone the trader goes in.
    Merchant(m_techTrader).MerchantTick();
    EXPECT_EQ(CTestTraderBehavior::orders, "");
    w.Entity(hero)->Kill(false);
    Merchant(m_techTrader).MerchantTick();
    EXPECT_EQ(CTestTraderBehavior::orders, "in;");
    EXPECT_EQ(Merchant(m_techTrader).GetCurrentPlayer(), 0);
    // The order to go in frees the building from its player in the same tick but does not remove
    // the unit, so the trader's id is still known.
    EXPECT_EQ(Merchant(m_techTrader).GetTraderEntityID(), trader);
}

TEST_F(MerchantBuildings, HeroesOfTwoPlayersNearAnIdleBuildingGiveThePlayerDrawn) {
    // Heroes in creation order: two of player 1, one of player 2.
    const int players[] = {1, 1, 2};
    for (int i = 0; i < 3; ++i)
        w.Create(m_heroType, {3300.0f + 100.0f * static_cast<float>(i), 3000.0f}, players[i]);
    std::set<int> drawn;
    for (uint32_t seed : {1u, 7u, 12345u, 99999u, 0xDEADBEEFu, 42u}) {
        // A current player of 0 makes the building idle again, so the next tick has to draw anew.
        Merchant(m_techTrader).currentPlayer = 0;
        w.world->SetRandomSeed(seed);
        // Repeats the step of the random generator in wrapping 32-bit arithmetic; the upper half
        // modulo the number of heroes is the expected draw. Seed 1 gives 0x6C078966, whose upper
        // half is 27655, and 27655 % 3 = 1 picks the second hero, one of player 1. The draw is
        // among heroes, not players, so player 1 has two chances in three.
        const uint32_t next = seed * 0x6C078965u + 1u;
        Merchant(m_techTrader).MerchantTick();
        EXPECT_EQ(Merchant(m_techTrader).GetCurrentPlayer(), players[(next >> 16) % 3]) << seed;
        drawn.insert(Merchant(m_techTrader).GetCurrentPlayer());
        // Removes the trader of this round, so that the next seed starts without one.
        if (EGL::CGLEEntity* trader = w.Entity(Merchant(m_techTrader).GetTraderEntityID()))
            trader->Kill(false);
    }
    // Both players must have come up, or the seeds would not show that the choice varies.
    EXPECT_EQ(drawn, (std::set<int>{1, 2}));
}

TEST_F(MerchantBuildings, AnUnlimitedOfferNeverRunsOutAndAnEmptyOneSellsNothing) {
    CTestMercenaryLeader::maxSoldiers = 0;
    AddLeaderOffer(100.0f, Unlimited, m_leaderType);
    AddLeaderOffer(100.0f, 0, m_leaderType);
    OpenFor(m_camp, 1);
    for (int i = 0; i < 3; ++i)
        Buy(m_camp, 1, 0);
    Buy(m_camp, 1, 1);
    // Three purchases at 100 leave 1000 - 300 = 700. The fourth goes to the offer with an amount
    // of 0 and must cost nothing.
    EXPECT_EQ(Gold(1), 700.0f);
    GGL::CEventGetMercenaryOffer offer(0);
    w.Entity(m_camp)->DispatchEvent(offer);
    EXPECT_EQ(static_cast<uint32_t>(offer.amount), Unlimited);
    EGL::CEventGetValueBool left(0x17024);
    w.Entity(m_camp)->DispatchEvent(left);
    // The unlimited offer still counts as something for sale, although the other one is empty.
    EXPECT_TRUE(left.GetValue());
}

TEST_F(MerchantBuildings, AMercenaryLeaderComesWithItsTroopAtTheLeavePosition) {
    AddLeaderOffer(250.0f, 1, m_leaderType);
    OpenFor(m_camp, 2);
    Buy(m_camp, 2, 0);
    EXPECT_EQ(Gold(2), 750.0f);
    std::vector<uint32_t> leaders;
    // The purchase does not report the new leader's id, so the test searches for entities of its
    // type. There were none before, so exactly one must turn up.
    const EGL::CEntityTypesPredicate ofLeaderType({m_leaderType});
    for (EGL::CGLEEntityIterator it(&ofLeaderType); it.Next();)
        leaders.push_back(it.Current());
    ASSERT_EQ(leaders.size(), 1u);
    EGL::CGLEEntity* leader = w.Entity(leaders[0]);
    EXPECT_EQ(leader->GetPlayer(), 2);
    // The leave position is an offset from the building: (5000 + 400, 3000 - 300) = (5400, 2700).
    EXPECT_EQ(leader->GetPosition().x, 5400.0f);
    EXPECT_EQ(leader->GetPosition().y, 2700.0f);
    const std::vector<uint32_t>& soldiers = BehaviorOf<CTestMercenaryLeader>(leader)->soldiers;
    // The count is the maxSoldiers of 3 from SetUp, as answered by the leader itself.
    ASSERT_EQ(soldiers.size(), 3u);
    for (uint32_t soldier : soldiers) {
        EXPECT_EQ(w.Entity(soldier)->GetType(), m_soldierType);
        EXPECT_EQ(w.Entity(soldier)->GetPlayer(), 2);
        EXPECT_EQ(w.Entity(soldier)->GetOrientation(), leader->GetOrientation());
    }
    // Sold out.
    Buy(m_camp, 2, 0);
    // The amount was 1, so a second purchase must leave the 750 as they are.
    EXPECT_EQ(Gold(2), 750.0f);
}

TEST_F(MerchantBuildings, ALeaderWithNoSoldiersComesAloneAndOneNotMadeCostsNothing) {
    CTestMercenaryLeader::maxSoldiers = 0;
    AddLeaderOffer(100.0f, 5, m_leaderType);
    // No entity can be made from type 0. The purchase has to stop without taking gold or lowering
    // the amount, which is why 900 and 5 are still there at the end.
    AddLeaderOffer(100.0f, 5, 0);
    OpenFor(m_camp, 1);
    Buy(m_camp, 1, 0);
    EXPECT_EQ(Gold(1), 900.0f);
    Buy(m_camp, 1, 1);
    EXPECT_EQ(Gold(1), 900.0f);
    GGL::CEventGetMercenaryOffer unmade(1);
    w.Entity(m_camp)->DispatchEvent(unmade);
    EXPECT_EQ(unmade.amount, 5);
}

TEST_F(MerchantBuildings, OffersAndTraderSurviveASavedGame) {
    AddTechOffer(m_techTrader, 300.0f, 2);
    AddLeaderOffer(100.0f, Unlimited, m_leaderType);
    // Only the technology trader is opened, so the game is saved with one merchant that has a
    // trader out and one that has offers alone.
    OpenFor(m_techTrader, 1);
    const uint32_t trader = Merchant(m_techTrader).GetTraderEntityID();
    ASSERT_TRUE(w.SaveAndReload());
    EXPECT_EQ(OfferCount(m_techTrader), 1);
    EXPECT_EQ(OfferCount(m_camp), 1);
    // The saved trader id must still name the same unit, and the current player must be kept with
    // it.
    EXPECT_EQ(Merchant(m_techTrader).GetTraderEntityID(), trader);
    EXPECT_EQ(Merchant(m_techTrader).GetCurrentPlayer(), 1);
    GGL::CEventGetTechOffer tech(0);
    w.Entity(m_techTrader)->DispatchEvent(tech);
    EXPECT_EQ(tech.amount, 2);
    EXPECT_EQ(tech.price.Get(GoodGold), 300.0f);
    GGL::CEventGetMercenaryOffer offer(0);
    w.Entity(m_camp)->DispatchEvent(offer);
    EXPECT_EQ(offer.leaderType, m_leaderType);
    EXPECT_EQ(static_cast<uint32_t>(offer.amount), Unlimited);
}

// The technology "T_Test" for sale at a trader of player 0 at (3000, 3000),
// with a hero of player 1 beside it; players 1 and 2 with 1000 gold.
class TechTrader : public GameBuildings {
protected:
    void SetUp() override {
        GameBuildings::SetUp();
        const uint32_t hero = NewType(UnitProps(CTestHeroBehavior::ClassId));
        const uint32_t trader = NewType(UnitProps(0));
        // Unlike the world above, this one has a technology table, so a purchase can be checked by
        // the state of a real entry.
        m_technology = m_technologies->GetIDByName("T_Test");
        m_trader = Create(NewType(MerchantProps(GGL::CBuildingTechTraderBehavior::ClassId, 4, trader)), {3000.0f, 3000.0f},
                          0, 0);
        Create(hero, {3400.0f, 3000.0f}, 0, 1);
        for (int player = 1; player <= 2; ++player)
            Player(player).resources.Set(GoodGold, 1000.0f);
        AddTechOffer(Trader(), 300.0f, 2, m_technology);
    }
    // Takes the next free type number without giving it a name and moves the props into the shared
    // table under that number.
    uint32_t NewType(std::unique_ptr<EGL::CGLEEntityProps> props) {
        const uint32_t type = m_nextType++;
        m_props->SetProps(type, std::move(props));
        return type;
    }
    EGL::CGLEEntity* Trader() { return EGL::GetEntityByID(m_trader); }
    uint32_t TechState(int player) { return Player(player).technologyStates.GetState(m_technology); }
    float Gold(int player) { return Player(player).resources.Get(GoodGold); }
    // Reads what is left of offer 0, the one made in SetUp, which starts at 2.
    int Amount() {
        GGL::CEventGetTechOffer offer(0);
        Trader()->DispatchEvent(offer);
        return offer.amount;
    }

    uint32_t m_technology = 0;
    uint32_t m_trader = 0;
};

TEST_F(TechTrader, IsSoldOnceToTheCurrentPlayerOnly) {
    // In these tests 2 is the state before a purchase, and the sale below turns it into 4.
    ASSERT_EQ(TechState(1), 2u);
    // Not open yet: nothing is sold.
    Buy(Trader(), 1, 0);
    EXPECT_EQ(TechState(1), 2u);
    TraderAtOffer(Trader());
    // The hero made in SetUp belongs to player 1, so the building is now open to that player and
    // to no other.
    ASSERT_EQ(Merchant(Trader()).GetCurrentPlayer(), 1);
    // Another player, an index past the end or negative: nothing.
    Buy(Trader(), 2, 0);
    Buy(Trader(), 1, 1);
    Buy(Trader(), 1, -1);
    EXPECT_EQ(TechState(2), 2u);
    EXPECT_EQ(TechState(1), 2u);
    EXPECT_EQ(Gold(1), 1000.0f);
    EXPECT_EQ(Gold(2), 1000.0f);
    Buy(Trader(), 1, 0);
    EXPECT_EQ(TechState(1), 4u);
    EXPECT_EQ(Gold(1), 700.0f);
    EXPECT_EQ(Amount(), 1);
    // Researched already: neither sold nor paid.
    Buy(Trader(), 1, 0);
    EXPECT_EQ(Gold(1), 700.0f);
    // One piece is still on offer, so the second purchase was refused because of the technology's
    // state and not because the offer had run out.
    EXPECT_EQ(Amount(), 1);
}

TEST_F(TechTrader, AnUnknownTechnologyIsNotSold) {
    // This becomes offer 1, after the one from SetUp. Gold and amount would allow the purchase, so
    // the unknown id alone must stop it.
    AddTechOffer(Trader(), 100.0f, 1, 999);
    TraderAtOffer(Trader());
    Buy(Trader(), 1, 1);
    EXPECT_EQ(Gold(1), 1000.0f);
}

TEST_F(TechTrader, AShortPurseBuysNothing) {
    // One short of the price of 300, so the test sits right at the limit. A refusal must leave the
    // state, the gold and the amount untouched.
    Player(1).resources.Set(GoodGold, 299.0f);
    TraderAtOffer(Trader());
    Buy(Trader(), 1, 0);
    EXPECT_EQ(TechState(1), 2u);
    EXPECT_EQ(Gold(1), 299.0f);
    EXPECT_EQ(Amount(), 2);
}

}  // namespace

}  // namespace EntitiesTest

// Makes the three behaviours known to the class factory under their ClassId. The props carry
// nothing but that number, so without these lines the types above could not get their behaviours.
QN_REGISTER_CLASS(EntitiesTest::CTestHeroBehavior);
QN_REGISTER_CLASS(EntitiesTest::CTestTraderBehavior);
QN_REGISTER_CLASS(EntitiesTest::CTestMercenaryLeader);
