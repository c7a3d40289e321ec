/*
 * Sends building commands through HandleCommand and checks what they do to wood, building state,
 * the upgrade manager and the orders serfs receive. BuildingCommands registers two building types,
 * the cheaper one upgrading into the other, and its helpers wrap an event id and its fields into a
 * command for player 1. PlaceCommand builds on that with a construction site type and a placeable
 * type, and gives its serfs a handler that writes slot orders into a shared vector. The tests
 * mostly follow one path: register a category or fund the player, send the command, then compare
 * balances and states by exact amounts.
 */
#include "GameBuildingWorld.h"

#include "logic/engine/EntityManager.h"
#include "logic/engine/Handlers.h"
#include "logic/entities/BuildingPlacement.h"
#include "logic/entities/ConstructionSite.h"
#include "logic/game/CommandHandlers.h"
#include "logic/game/Goods.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/UpgradeManager.h"
#include "logic/interfaces/CommandEvents.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/SerfEvents.h"

#include <utility>
#include <vector>

// The building commands as the entities carry them out.
namespace EntitiesTest {

namespace {

// Tests on upgrades register Category themselves, while PlaceCommand registers PlaceCategory in
// its SetUp. Two numbers keep the placeable type out of the upgrade chain.
constexpr uint32_t Category = 7;
constexpr uint32_t PlaceCategory = 8;

// Notes which serf was sent to which slot.
class CSlotOrders : public EGL::IEventHandler {
public:
    // The vector is held by reference, so it has to outlive the entity the handler is attached to.
    // Several handlers share one vector, which is how the order in which serfs were sent becomes
    // visible.
    CSlotOrders(uint32_t serf, std::vector<std::pair<uint32_t, int32_t>>& orders) : m_serf(serf), m_orders(orders) {}
    void Handle(QN::CEvent* event) override {
        // The cast is unchecked and relies on the handler being registered for an event id whose
        // event carries an index.
        m_orders.emplace_back(m_serf, static_cast<GGL::CEventEntityIndex*>(event)->GetIndex());
    }

private:
    uint32_t m_serf;
    std::vector<std::pair<uint32_t, int32_t>>& m_orders;
};

// Fixture with a two-step upgrade chain: m_type costs 200 wood to build and 100 to upgrade into
// m_next.
class BuildingCommands : public GameBuildings {
protected:
    void SetUp() override {
        GameBuildings::SetUp();
        // m_next is registered first because the upgrade of m_type stores its id below.
        GGL::CGLBuildingProps& next = NewBuildingType(m_next);
        next.maxWorkers = 6;
        next.upgrade.category = Category;
        GGL::CGLBuildingProps& props = NewBuildingType(m_type);
        props.maxWorkers = 4;
        props.upgrade.type = m_next;
        props.upgrade.time = 10.0f;
        props.upgrade.category = Category;
        props.upgrade.cost.Add(GGL::GoodWood, 100.0f);
        props.constructionInfo.cost.Add(GGL::GoodWood, 200.0f);
        props.upgradeSite = ObjectType();
    }

    // A true fromCommand stands for an order that has to be paid for; the script test passes false
    // to reach the free path.
    void Send(const QN::CEvent& command, bool fromCommand = true) {
        GGL::GetCommandEntityServices()->HandleCommand(command, fromCommand);
    }
    // The id is a free parameter on a plain entity event, so a test can also pair it with an id
    // whose handler expects a different event class.
    void SendEntity(uint32_t id, uint32_t entity) {
        EGL::CNetEventEntityID command(id);
        command.entityId = entity;
        Send(command);
    }
    float Wood() { return Player(1).resources.GetAmount(GGL::GoodWood, false); }
    GGL::CUpgradeManager& Manager() {
        return *dynamic_cast<GGL::CUpgradeManager*>(Player(1).buildingUpgradeManager);
    }

    uint32_t m_next = 0;
    uint32_t m_type = 0;
};

TEST_F(BuildingCommands, ResearchStartsAndCancelsOnlyAtBuildings) {
    GGL::CBuilding& building = Building(Create(m_type, {3000.0f, 3000.0f}));
    // Starting research needs both the technology and the building. The cancel command further
    // down gets by with the building's id, since a building has one technology in research.
    GGL::CNetEventTechnologyAndEntityID research(0x1101A);
    research.entityId = building.GetID();
    research.technologyType = 1;
    Send(research);
    EXPECT_EQ(building.GetTechnologyInResearch(), 1u);
    SendEntity(0x1101B, building.GetID());
    EXPECT_EQ(building.GetTechnologyInResearch(), 0u);
    // Cancelling puts the technology back to researchable instead of leaving it in progress, so it
    // can be started again.
    EXPECT_EQ(Player(1).technologyStates.GetState(1), GGL::CTechnologyStates::StateResearchable);

    // The same event is reused with a unit as its target, and the player's technology state must
    // not move.
    research.entityId = Create(UnitType(), {1000.0f, 1000.0f});
    Send(research);
    SendEntity(0x1101B, research.entityId);
    EXPECT_EQ(Player(1).technologyStates.GetState(1), GGL::CTechnologyStates::StateResearchable);
}

TEST_F(BuildingCommands, ACommandOfAnotherClassThanItsIdIsDropped) {
    GGL::CBuilding& building = Building(Create(m_type, {3000.0f, 3000.0f}));
    SendEntity(0x1101A, building.GetID());  // research without its technology field
    EXPECT_EQ(building.GetTechnologyInResearch(), 0u);
    // The reverse mismatch: this event does carry an entity id, but the overtime command expects
    // the plain entity event. Having the right field is not enough, the class has to fit the id.
    GGL::CNetEventTechnologyAndEntityID overtime(0x11033);
    overtime.entityId = building.GetID();
    Send(overtime);
    EXPECT_FALSE(building.isOvertimeActive);
}

TEST_F(BuildingCommands, OvertimeTogglesAndWorkerLimitApplies) {
    GGL::CBuilding& building = Building(Create(m_type, {3000.0f, 3000.0f}));
    // One command id serves both directions: the first send switches overtime on, the second
    // switches it off.
    SendEntity(0x11033, building.GetID());
    EXPECT_TRUE(building.isOvertimeActive);
    SendEntity(0x11033, building.GetID());
    EXPECT_FALSE(building.isOvertimeActive);

    EGL::CNetEventEntityIDAndInteger workers(0x11028);
    workers.entityId = building.GetID();
    // Two lies below the type's maximum of four, so the change can be told from the default.
    workers.value = 2;
    Send(workers);
    EXPECT_EQ(building.maxNumWorkers, 2);
}

TEST_F(BuildingCommands, SingleUpgradeStartsOnlyWhenPaidAndCancelRefunds) {
    GGL::CBuilding& building = Building(Create(m_type, {3000.0f, 3000.0f}));
    // 50 wood is short of the 100 the upgrade costs. The refused command must leave the balance
    // untouched, not take a part payment.
    Player(1).resources.Add(GGL::GoodWood, 50.0f);
    SendEntity(0x11008, building.GetID());
    EXPECT_FALSE(building.isBeingUpgraded);
    EXPECT_FLOAT_EQ(Wood(), 50.0f);

    // Now 50 + 100 = 150 wood covers the cost, and paying 100 leaves 50.
    Player(1).resources.Add(GGL::GoodWood, 100.0f);
    SendEntity(0x11008, building.GetID());
    ASSERT_TRUE(building.isBeingUpgraded);
    EXPECT_FLOAT_EQ(Wood(), 50.0f);

    SendEntity(0x1101E, building.GetID());  // no progress yet: nothing
    EXPECT_TRUE(building.isBeingUpgraded);
    // Progress is set by hand so that the cancel has something to act on; at zero progress the
    // same command was ignored.
    building.SetUpgradeProgress(0.5f);
    SendEntity(0x1101E, building.GetID());
    EXPECT_FALSE(building.isBeingUpgraded);
    // The whole cost comes back even at half progress: 50 + 100 = 150.
    EXPECT_FLOAT_EQ(Wood(), 150.0f);
}

TEST_F(BuildingCommands, CategoryUpgradeFromACommandNeedsThePayment) {
    // The category starts at m_type as level 0, so one completed upgrade step makes m_next the
    // current type at level 1.
    Manager().AddCategory(Category, m_type);
    EGL::CNetEventIntegerAndPlayerID upgrade(0x11009);
    upgrade.playerId = 1;
    upgrade.value = static_cast<int32_t>(Category);
    Send(upgrade);
    // The player owns no wood yet, so the level must stay where it was.
    EXPECT_EQ(Manager().GetCurrentLevel(Category), 0);

    Player(1).resources.Add(GGL::GoodWood, 120.0f);
    Send(upgrade);
    EXPECT_EQ(Manager().GetCurrentLevel(Category), 1);
    // The price is the upgrade cost of the level being left, m_type: 120 - 100 = 20.
    EXPECT_FLOAT_EQ(Wood(), 20.0f);
}

TEST_F(BuildingCommands, CategoryUpgradeFromAScriptKeepsItsFreeUpgrade) {
    Manager().AddCategory(Category, m_type);
    EGL::CNetEventIntegerAndPlayerID upgrade(0x11009);
    upgrade.playerId = 1;
    upgrade.value = static_cast<int32_t>(Category);
    // No wood was added, yet the level rises: with fromCommand false the step is not made to
    // depend on payment.
    Send(upgrade, false);
    EXPECT_EQ(Manager().GetCurrentLevel(Category), 1);
}

TEST_F(BuildingCommands, FollowingACategoryFromACommandNeedsThePayment) {
    Manager().AddCategory(Category, m_type);
    // This command names a building and not a category; the category is found through the
    // building's type.
    const uint32_t id = Create(m_type, {3000.0f, 3000.0f});
    EGL::CNetEventEntityIDAndPlayerID follow(0x11007);
    follow.playerId = 1;
    follow.entityId = id;
    Send(follow);
    // A negative progress tells that no job runs for the category. Once the upgrade is paid the
    // value is zero or more, which is why the two checks split at zero.
    EXPECT_LT(Manager().GetJobProgress(Category), 0.0f);

    Player(1).resources.Add(GGL::GoodWood, 100.0f);
    Send(follow);
    EXPECT_GE(Manager().GetJobProgress(Category), 0.0f);
    EXPECT_FLOAT_EQ(Wood(), 0.0f);
}

TEST_F(BuildingCommands, SaleOfAnyLevelPaysTheFirstLevelsCompensation) {
    // The record ties the category to its first building. The sale of an m_next has to go through
    // it, because m_next itself has no construction cost to compensate.
    GGL::CLogicProperties::SBuildingUpgradeCategory record;
    record.category = Category;
    record.firstBuilding = m_type;
    GGL::GetLogicProperties()->buildingUpgrades.push_back(record);
    GGL::GetLogicProperties()->compensationOnBuildingSale = 50;
    GGL::CBuilding& building = Building(Create(m_next, {3000.0f, 3000.0f}));
    EGL::CNetEventEntityIDAndPlayerID sale(0x11006);
    sale.playerId = 1;
    sale.entityId = building.GetID();
    Send(sale);
    // Half of the 200 wood that m_type costs to build, by the 50 percent set above, gives 100.
    EXPECT_FLOAT_EQ(Wood(), 100.0f);
    // A sold building is brought to zero health; the test looks at that and not at its removal
    // from the world.
    EXPECT_EQ(building.GetHealth(), 0);
}

TEST_F(BuildingCommands, SellingASerfRemovesOneOfThePlayers) {
    EGL::CNetEventPlayerID sale(0x11005);
    sale.playerId = 1;
    Send(sale);  // none: nothing
    // Another player's serf is created first, so a search that ignored the owner could pick it and
    // fail the test.
    const uint32_t foreign = Create(1, {2000.0f, 1000.0f}, 0, 2);
    const uint32_t serf = Create(1, {1000.0f, 1000.0f});
    Send(sale);
    EXPECT_EQ(EGL::GetEntityByID(serf), nullptr);
    EXPECT_NE(EGL::GetEntityByID(foreign), nullptr);
}

// Adds what a placement needs: a site type, a building type with two builder slots, and serfs
// whose slot orders are recorded.
class PlaceCommand : public BuildingCommands {
protected:
    void SetUp() override {
        BuildingCommands::SetUp();
        // The site type comes before the building type, whose construction info refers to it by
        // id.
        GGL::CGLBuildingProps& site = NewBuildingType(m_siteType);
        site.entityClass = GGL::CConstructionSite::ClassId;
        site.maxHealth = 100;
        GGL::CGLBuildingProps& props = NewBuildingType(m_placed);
        props.constructionInfo.time = 30;
        props.constructionInfo.constructionSite = m_siteType;
        // Slots are offsets from the building's centre. With the building at (3000, 3000) they lie
        // at (2500, 3000) and (3500, 3000).
        props.constructionInfo.builderSlots = {{{-500.0f, 0.0f}, 0.0f}, {{500.0f, 0.0f}, 0.0f}};
        props.constructionInfo.cost.Add(GGL::GoodWood, 200.0f);
        props.upgrade.category = PlaceCategory;
        // The placing command names a category, so the upgrade manager needs this entry to find
        // the type to build.
        Manager().AddCategory(PlaceCategory, m_placed);
    }
    // Creates a serf and attaches a recorder under the id of the slot order, so m_orders fills in
    // the order in which serfs are sent.
    uint32_t Serf(EGL::C2DVector position) {
        const uint32_t id = Create(1, position);
        EGL::GetEntityByID(id)->AddEventHandler(0x14003, new CSlotOrders(id, m_orders));
        return id;
    }
    GGL::CNetEventBuildingCreator Command(std::vector<uint32_t> serfs) {
        GGL::CNetEventBuildingCreator command(0x11003);
        command.playerId = 1;
        // Despite its name the field carries the upgrade category; the type placed is the
        // category's current one.
        command.entityType = PlaceCategory;
        command.position = {3000.0f, 3000.0f};
        command.serfs = std::move(serfs);
        return command;
    }

    uint32_t m_siteType = 0;
    uint32_t m_placed = 0;
    std::vector<std::pair<uint32_t, int32_t>> m_orders;
};

TEST_F(PlaceCommand, PaysAndSendsTheSerfsNearestByPathFirst) {
    const uint32_t far = Serf({1000.0f, 1000.0f});
    const uint32_t near = Serf({3000.0f, 1800.0f});
    Player(1).resources.Add(GGL::GoodWood, 250.0f);
    // The farther serf is listed first and an id of 0 stands between the two. The result must not
    // follow the list order, and the 0 must be skipped without costing a slot.
    Send(Command({far, 0, near}));
    EXPECT_FLOAT_EQ(Wood(), 50.0f);
    ASSERT_EQ(m_orders.size(), 2u);
    EXPECT_EQ(m_orders[0].first, near);
    EXPECT_EQ(m_orders[1].first, far);
    // The spot being refused for a second building shows that something was really placed there.
    EXPECT_FALSE(GGL::CanPlaceBuildingAt(m_placed, 1, {3000.0f, 3000.0f}, 0.0f));
}

TEST_F(PlaceCommand, AnUnaffordableOrMisfitPlacementMakesNothing) {
    const uint32_t serf = Serf({1000.0f, 1000.0f});
    // 150 wood is less than the 200 the building costs, so neither the balance nor the ground may
    // change.
    Player(1).resources.Add(GGL::GoodWood, 150.0f);
    Send(Command({serf}));
    EXPECT_FLOAT_EQ(Wood(), 150.0f);
    EXPECT_TRUE(GGL::CanPlaceBuildingAt(m_placed, 1, {3000.0f, 3000.0f}, 0.0f));

    // The balance is now 250 and would cover the cost, which leaves the position as the one reason
    // for refusal.
    Player(1).resources.Add(GGL::GoodWood, 100.0f);
    auto command = Command({serf});
    command.position = {-5000.0f, 3000.0f};  // off the map
    Send(command);
    EXPECT_FLOAT_EQ(Wood(), 250.0f);
    EXPECT_TRUE(m_orders.empty());
}

TEST_F(PlaceCommand, ASerfRepairsOnlyAHurtBuilding) {
    // The fixture gives m_type no builder slots, and a repairing serf needs one. The accessor
    // hands out const props, hence the cast, and the slot is set before the building is created.
    const_cast<GGL::CGLBuildingProps*>(GGL::GetBuildingPropsOfType(m_type))->constructionInfo.builderSlots = {
        {{-500.0f, 0.0f}, 0.0f}};
    GGL::CBuilding& building = Building(Create(m_type, {3000.0f, 3000.0f}));
    const uint32_t serf = Serf({1000.0f, 1000.0f});
    EGL::CNetEvent2Entities repair(0x11018);
    repair.entityId1 = serf;
    repair.entityId2 = building.GetID();
    Send(repair);
    EXPECT_TRUE(m_orders.empty()) << "full health";
    building.SetHealth(building.GetMaxHealth() / 2);
    Send(repair);
    ASSERT_EQ(m_orders.size(), 1u);
    // Slot 0 is the only one the type has, so both the serf and the index are known.
    EXPECT_EQ(m_orders[0], std::make_pair(serf, 0));
}

TEST_F(PlaceCommand, ASerfIsSentToTheSiteOfAnUnfinishedBuilding) {
    // Creating a building of a type with a construction site returns the id of the site; the
    // building itself is reached through it.
    auto* site = dynamic_cast<GGL::CConstructionSite*>(
        EGL::GetEntityByID(GGL::CreateBuildingEntity({3000.0f, 3000.0f}, 0.0f, m_placed, 1)));
    ASSERT_NE(site, nullptr);
    const uint32_t serf = Serf({1000.0f, 1000.0f});
    EGL::CNetEvent2Entities construct(0x11017);
    construct.entityId1 = serf;
    // The command names the unfinished building, not the site, and the serf is still sent to a
    // slot.
    construct.entityId2 = site->GetBuilding()->GetID();
    Send(construct);
    ASSERT_EQ(m_orders.size(), 1u);
    EXPECT_EQ(m_orders[0].first, serf);

    construct.entityId2 = Create(m_type, {1000.0f, 3000.0f});  // finished: nothing
    Send(construct);
    EXPECT_EQ(m_orders.size(), 1u);
}

}  // namespace

}  // namespace EntitiesTest
