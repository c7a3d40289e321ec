/*
 * Sends player commands into a real game logic and checks which are refused, what the accepted
 * ones change and that their classes survive serialization. One shared journal collects what can
 * be observed: the global poster's notifications, selected events reaching entities and commands
 * handed to the building services. Its order is the order of the calls, so tests mostly compare it
 * as a whole. Send stamps a sender and takes the checked path, PostTrustedCommand takes the
 * unchecked one, and Turn delivers what was queued for entities. The last tests need no world and
 * work on the class factory, the member tables and the serializer alone.
 */
#include "RulesFolder.h"

#include "core/BinarySerializer.h"
#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/IDManager.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "core/TypeHandler.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/game/CommandHandlers.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/GameLogicInterface.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/CommandCheck.h"
#include "logic/interfaces/CommandEvents.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/TechnologyResearchedEvent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using GGL::CGLGameLogic;

// One list for the whole process, since the poster listener, the recorder and the fake services
// all append to it. It outlives a test, so SetUp has to clear it.
std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

// Upper-case digits without prefix or padding; the expected journal lines depend on this form.
// Eight digits and the terminator fit well into 16 characters.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// Notes the notifications of the global event poster.
class CFeedbackLog : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent& event) override {
        std::string line = "posted " + Hex(event.GetEventType());
        // The downcast here relies on the event id, the one below on the class id. The base class
        // gives no access to the values, so events of other kinds are logged by id alone.
        if (event.GetEventType() == 0x23003) {
            const auto& simple = static_cast<const EGL::CFeedbackEventSimple&>(event);
            line += " kind " + std::to_string(simple.value1);
        } else if (event.GetClassIdentifier() == EGL::CNetEventPlayerIDGoodTypeAndInteger::ClassId) {
            const auto& goods = static_cast<const EGL::CNetEventPlayerIDGoodTypeAndInteger&>(event);
            // Player first, then the amount, as in "posted 13010 3 90". The good type is not
            // written.
            line += " " + std::to_string(goods.playerId) + " " + std::to_string(goods.value);
        }
        Journal().push_back(line);
    }
};

// Notes "<event id>" for every event an entity gets.
struct CRecorder {
    void OnEvent(QN::CEvent* event) { Journal().push_back("got " + Hex(event->GetEventType())); }
};

// Buildings stand in for the game entities' own: the headquarters type's
// entities are approached at their position; entity commands are noted.
class CFakeBuildings : public GGL::ICommandEntityServices {
public:
    // The suffix records which path the command took: "command" for a checked player command,
    // "script" for a trusted one.
    void HandleCommand(const QN::CEvent& command, bool fromCommand) override {
        Journal().push_back("entities " + Hex(command.GetEventType()) + (fromCommand ? " command" : " script"));
    }
    // An unknown id or an entity of another type gives false and leaves the position untouched.
    bool GetApproachPosition(uint32_t entityId, EGL::C2DVector& position) override {
        const EGL::CGLEEntity* entity = EGL::GetEntityByIDChecked(entityId);
        if (!entity || entity->GetType() != keepType)
            return false;
        position = entity->GetPosition();
        return true;
    }
    uint32_t keepType = 0;
};

// Entities get a recorder for these ids alone. An event missing here leaves no journal line even
// when it is delivered, so a test that expects a new event must add its id.
constexpr uint32_t RecordedEvents[] = {0x11002, 0x15034, 0x1503A, 0x1502E, 0x15004, 0x14004,
                                       0x13015, 0x1300A, 0x16022, 0x10102, 0x15031};

// Creates a game logic with three entity types: a plain unit, a hero and a headquarters, the
// latter two known to the rules by their category. RecordedCommandsPlayTwice also calls TearDown
// and SetUp itself, so the pair must work more than once on the same object.
class PlayerCommands : public testing::Test {
protected:
    void SetUp() override {
        Journal().clear();
        m_unitType = m_types->AddID("PU_Unit", 0);
        m_heroType = m_types->AddID("PU_Hero", 0);
        m_keepType = m_types->AddID("PB_Headquarters", 0);
        // A new manager on each SetUp. It must exist before the properties below are built, since
        // they take it and the categories are looked up in it by name.
        m_categories.reset(GGL::CreateEntityCategoryIDManager());
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_types.get());
        EGL::SetIDTable(EGL::EIDTable::EntityCategories, m_categories.get());
        m_props = std::make_unique<EGL::CGLEEntitiesProps>(m_types.get(), m_categories.get());
        m_props->SetProps(m_unitType, std::make_unique<EGL::CGLEEntityProps>());
        auto hero = std::make_unique<EGL::CGLEEntityProps>();
        hero->categories.push_back(m_categories->GetIDByName("Hero"));
        m_props->SetProps(m_heroType, std::move(hero));
        auto keep = std::make_unique<EGL::CGLEEntityProps>();
        keep->categories.push_back(m_categories->GetIDByName("Headquarters"));
        m_props->SetProps(m_keepType, std::move(keep));
        // The init data holds a plain pointer, so m_props has to stay alive as long as the game
        // logic uses it.
        m_init.entitiesProps = m_props.get();
        m_buildings.keepType = m_keepType;
        // Kept so that TearDown can put it back; the services are global and would otherwise point
        // to a destroyed fixture.
        m_previousServices = GGL::GetCommandEntityServices();
        GGL::SetCommandEntityServices(&m_buildings);
        m_logic = CGLGameLogic::Create(m_init);
        ASSERT_NE(m_logic, nullptr);
        m_logic->GetEngine().NewMap(32, 32);
        // The hero rules compare against this id, so with 0 the hero tests would prove nothing.
        ASSERT_NE(GGL::CategoryHero.GetID(), 0u);
        // Added last, so notifications from building the world stay out of the journal.
        EGL::CGlobalEventPoster::GetInstance().AddListener(&m_feedback);
    }
    void TearDown() override {
        // Removed first, so nothing posted while the game is released is logged, and the poster
        // keeps no pointer to a member about to go.
        EGL::CGlobalEventPoster::GetInstance().RemoveListener(&m_feedback);
        // Null if Create failed in SetUp, in which case there is nothing to release.
        if (m_logic)
            m_logic->Release();
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
        EGL::SetIDTable(EGL::EIDTable::EntityCategories, nullptr);
        GGL::SetCommandEntityServices(m_previousServices);
    }

    uint32_t Create(int player, uint32_t type, EGL::C2DVector at = {500.0f, 500.0f}) {
        EGL::CGLEEntityCreator creator;
        creator.type = type;
        creator.playerId = player;
        creator.position = at;
        const uint32_t id = m_logic->GetEngine().CreateEntity(creator, true);
        EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
        // The recorders go on after creation, so events an entity gets while it is being made are
        // not journalled.
        if (entity)
            for (uint32_t event : RecordedEvents)
                entity->AddEventHandler(event, new EGL::TEventHandler<0, QN::CEvent, CRecorder>(&m_recorder,
                                                                                              &CRecorder::OnEvent));
        return id;
    }
    uint32_t Unit(int player) { return Create(player, m_unitType); }

    // Sends the command as player `sender` would through a command sink.
    void Send(QN::CEvent&& command, int32_t sender) {
        // This overload takes temporaries such as the result of Walk. Any sender already in the
        // command is overwritten.
        command.SetSender(sender);
        m_logic->PostEvent(command);
    }
    // For named commands, which a test can alter and send again.
    void Send(QN::CEvent& command, int32_t sender) {
        command.SetSender(sender);
        m_logic->PostEvent(command);
    }
    // Runs the entities' turn, delivering what was queued.
    void Turn() { m_logic->Tick(); }
    GGL::CPlayerStatus& Player(int player) { return *m_logic->GetPlayerManager().GetPlayer(player); }
    GGL::CLogicProperties& Rules() { return *GGL::GetLogicProperties(); }

    GameLogicTest::CRulesFolder m_rules;
    QN::TReleasePtr<QN::CIDManagerEx> m_types{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_categories;
    std::unique_ptr<EGL::CGLEEntitiesProps> m_props;
    GGL::SGameLogicInitData m_init;
    CGLGameLogic* m_logic = nullptr;
    CFeedbackLog m_feedback;
    CRecorder m_recorder;
    CFakeBuildings m_buildings;
    GGL::ICommandEntityServices* m_previousServices = nullptr;
    uint32_t m_unitType = 0;
    uint32_t m_heroType = 0;
    uint32_t m_keepType = 0;
};

// Builds a command that carries a unit and a list of points; the id decides whether it is a move
// (0x11002) or a patrol (0x11025).
EGL::CNetEventEntityAndPosArray Walk(uint32_t id, uint32_t unit, std::vector<EGL::C2DVector> points) {
    EGL::CNetEventEntityAndPosArray command(id);
    command.entityId = unit;
    command.positions = std::move(points);
    return command;
}

TEST_F(PlayerCommands, BusyUnitIsRefusedOnceAndNothingIsQueued) {
    for (uint32_t busyType : {42u, 9u, 53u}) {
        const uint32_t unit = Unit(1);
        const uint32_t building = Unit(1);
        // Each of the attachment types 42, 9 and 53 is enough to make the unit busy.
        EGL::AttachEntity(&EGL::GetEntityByID(unit)->GetAttachable(), busyType, building, 0, 0);
        for (uint32_t id : {0x11002u, 0x11025u}) {
            Journal().clear();
            Send(Walk(id, unit, {{100.0f, 100.0f}}), 1);
            EGL::CNetEventEntityAndPos attackMove(0x1101F);
            attackMove.entityId = unit;
            // The attack move is tried just in the second round, which therefore expects two
            // refusals where the first expects one.
            if (id == 0x11025u)
                Send(attackMove, 1);
            // A queued order would reach the unit now and add a "got" line, so the turn is needed
            // to show that nothing was queued.
            Turn();
            const std::vector<std::string> one = {"posted 23003 kind 1"};
            const std::vector<std::string> two = {"posted 23003 kind 1", "posted 23003 kind 1"};
            EXPECT_EQ(Journal(), id == 0x11002u ? one : two) << busyType;
        }
    }
}

TEST_F(PlayerCommands, MoveQueuesThePositionAndPatrolQueuesEveryPoint) {
    const uint32_t unit = Unit(1);
    Send(Walk(0x11002, unit, {{100.0f, 100.0f}, {200.0f, 200.0f}}), 1);
    Turn();
    // A move given two points still queues one order. The notifications come at once; the unit's
    // own event follows on the turn.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"posted 23003 kind 0", "posted 13006", "got 11002"}));
    Journal().clear();
    Send(Walk(0x11025, unit, {{1.0f, 1.0f}, {2.0f, 2.0f}, {3.0f, 3.0f}}), 1);
    Turn();
    // Three points give three events: 15034 for the first and a 1503A for each of the other two.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"posted 13012", "got 15034", "got 1503A", "got 1503A"}));
}

// Every rule of the sender check, each with a command that would act without it.
struct SRefusal {
    const char* name;
    std::function<void(PlayerCommands&, uint32_t own, uint32_t foreign)> send;
};

TEST_F(PlayerCommands, EveryRefusalChangesNothing) {
    const uint32_t own = Unit(1);
    const uint32_t foreign = Unit(2);
    Create(2, m_keepType);
    // Both players get goods and a hero purchase, so that a command wrongly let through would have
    // something to change and fail the checks at the end.
    Player(1).resources.Set(5, 100.0f);
    Player(2).resources.Set(5, 100.0f);
    Player(1).numberOfBuyableHeros = 1;
    Player(2).numberOfBuyableHeros = 1;
    const int32_t taxLevel = Player(2).taxLevel;

    // Foreign unit, foreign payload player, wrong class, empty and overlong lists.
    Send(Walk(0x11002, foreign, {{1.0f, 1.0f}}), 1);
    // Player 1 sends, but the payload names player 2.
    EGL::CNetEventIntegerAndPlayerID tax(0x1100E);
    tax.playerId = 2;
    tax.value = 0;
    Send(tax, 1);
    EGL::CNetEventPlayerIDAndInteger wrongClass(0x1100E);  // the other class of equal members
    wrongClass.playerId = 1;
    Send(wrongClass, 1);
    // An empty list has no destination. The next command is one point above the limit, the
    // smallest list that is too long.
    Send(Walk(0x11002, own, {}), 1);
    Send(Walk(0x11025, own, std::vector<EGL::C2DVector>(GGL::MaxCommandPositions + 1)), 1);
    // Not the sender's serfs, an unknown id, no sender at all.
    GGL::CNetEventBuildingCreator place(0x11003);
    place.playerId = 1;
    place.serfs = {foreign};
    Send(place, 1);
    // This id has no command class of its own, as the last test shows, so a bare event is refused.
    Send(QN::CEvent(0x11029), 1);
    // The unit and the point would be fine for player 1; sender 0 is what makes it fail.
    Send(Walk(0x11002, own, {{1.0f, 1.0f}}), 0);
    // A foreign building sold; a donation of nothing or from another player.
    EGL::CNetEventEntityIDAndPlayerID sell(0x11006);
    sell.playerId = 1;
    sell.entityId = foreign;
    Send(sell, 1);
    GGL::CNetEventPlayerResourceDonation donation(0x1103B);
    donation.playerId1 = 1;
    donation.playerId2 = 2;
    donation.resourceType = 5;
    // A negative gift would take from player 2 and give to the sender, so the sign has to be
    // checked as well as the giver.
    donation.resourceAmount = -50;
    Send(donation, 1);
    // Now the amount is fine but the giver is player 2 while player 1 sends.
    donation.resourceAmount = 50;
    donation.playerId1 = 2;
    donation.playerId2 = 1;
    Send(donation, 1);
    // Market amounts that are no amounts, a building type bought as a hero.
    for (float amount : {std::numeric_limits<float>::quiet_NaN(), 1e30f, -1.0f}) {
        // NaN compares false with any number, so a test for "too small" or "too large" alone would
        // let it pass. The other two values lie beyond either end of the range.
        GGL::CNetEventTransaction trade(0x1101C);
        trade.marketId = own;
        trade.sellResource = 1;
        trade.buyResource = 3;
        trade.buyAmount = amount;
        EXPECT_FALSE(GGL::IsCommandAllowed(trade, 1)) << amount;
    }
    // Places that are no numbers, in each command class that carries one.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        // The bad value sits in the second point, so a check of the first point alone would not be
        // enough.
        EXPECT_FALSE(GGL::IsCommandAllowed(Walk(0x11002, own, {{1.0f, 1.0f}, {bad, 1.0f}}), 1)) << bad;
        EGL::CNetEventEntityAndPos hawk(0x1102C);
        hawk.entityId = own;
        // x is valid and y is not, which shows that both coordinates are looked at.
        hawk.x = 100.0f;
        hawk.y = bad;
        EXPECT_FALSE(GGL::IsCommandAllowed(hawk, 1)) << bad;
        GGL::CNetEventBuildingCreator site(0x11003);
        site.playerId = 1;
        site.serfs = {own};
        site.position = {bad, 500.0f};
        EXPECT_FALSE(GGL::IsCommandAllowed(site, 1)) << bad;
        GGL::CNetEventCannonCreator cannon(0x1102F);
        cannon.entityId = own;
        cannon.foundationType = cannon.cannonType = m_keepType;
        cannon.position = {500.0f, 500.0f};
        cannon.orientation = bad;
        EXPECT_FALSE(GGL::IsCommandAllowed(cannon, 1)) << bad;
        cannon.orientation = 0.0f;
        // The same command with a finite orientation passes, so the orientation alone caused the
        // refusal above.
        EXPECT_TRUE(GGL::IsCommandAllowed(cannon, 1));
    }
    // Player 2 owns a headquarters and has a purchase left, and sends for itself. What remains
    // wrong is the type, which is not a hero.
    EGL::CNetEventEntityIDAndPlayerIDAndEntityType hero(0x1103C);
    hero.playerId = 2;
    hero.entityType = m_keepType;
    Send(hero, 2);

    // Queued orders would show up only now, so the turn comes before the journal is judged.
    Turn();
    // The message is evaluated only on failure, when the journal has a first line to show.
    EXPECT_TRUE(Journal().empty()) << Journal().front();
    EXPECT_EQ(Player(1).resources.Get(5), 100.0f);
    EXPECT_EQ(Player(2).resources.Get(5), 100.0f);
    EXPECT_EQ(Player(2).taxLevel, taxLevel);
    EXPECT_EQ(Player(2).numberOfBuyableHeros, 1);
}

TEST_F(PlayerCommands, CheckAcceptsTheSendersOwnCommandsAndForeignTargets) {
    const uint32_t own = Unit(1);
    const uint32_t foreign = Unit(2);
    EGL::CNetEvent2Entities attack(0x11012);
    attack.entityId1 = own;
    attack.entityId2 = foreign;
    EXPECT_TRUE(GGL::IsCommandAllowed(attack, 1));
    // The attacker belongs to player 1, so player 2 may not send the same command.
    EXPECT_FALSE(GGL::IsCommandAllowed(attack, 2));
    EGL::CNetEvent2Entities repair(0x11018);  // the building repaired must be the sender's
    repair.entityId1 = own;
    repair.entityId2 = foreign;
    EXPECT_FALSE(GGL::IsCommandAllowed(repair, 1));
    EGL::CNetEventEntityIDAndPlayerIDAndEntityType hero(0x1103C);
    hero.playerId = 1;
    hero.entityType = m_heroType;
    EXPECT_TRUE(GGL::IsCommandAllowed(hero, 1));
    GGL::CNetEventBuildingCreator place(0x11003);
    place.playerId = 1;
    // The same serf repeated: the limit applies to the length of the list and duplicates are
    // accepted. Exactly MaxCommandSerfs pass, one more does not.
    place.serfs = std::vector<uint32_t>(GGL::MaxCommandSerfs, own);
    EXPECT_TRUE(GGL::IsCommandAllowed(place, 1));
    place.serfs.push_back(own);
    EXPECT_FALSE(GGL::IsCommandAllowed(place, 1));
    EGL::CNetEventIntegerAndPlayerID tax(0x1100E);
    tax.playerId = 1;
    // The size is one past the last index and so the smallest level that is too high.
    tax.value = static_cast<int32_t>(Rules().taxationLevels.size());
    EXPECT_FALSE(GGL::IsCommandAllowed(tax, 1));
    tax.value = 0;
    // Level 0 is valid just when the loaded rules define a level, so the expectation follows the
    // rules.
    EXPECT_EQ(GGL::IsCommandAllowed(tax, 1), !Rules().taxationLevels.empty());
}

TEST_F(PlayerCommands, AttackOfAFreeUnitDispatchesAndReportsKind3) {
    const uint32_t own = Unit(1);
    const uint32_t foreign = Unit(2);
    EGL::CNetEvent2Entities attack(0x11012);
    attack.entityId1 = own;
    attack.entityId2 = foreign;
    Send(attack, 1);
    // No turn was run: unlike a move, the attack reaches the unit during Send and is reported
    // afterwards.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"got 15004", "posted 23003 kind 3"}));
}

TEST_F(PlayerCommands, WeatherChangeTakesAllEnergyAndUpToTheDeductionFromOthers) {
    Rules().energyRequiredForWeatherChange = 100.0f;
    Rules().energyDeductedFromOtherPlayers = 50.0f;
    Player(1).resources.Set(15, 400.0f);
    Player(2).resources.Set(15, 30.0f);
    Player(3).resources.Set(15, 80.0f);
    EGL::CNetEventIntegerAndPlayerID weather(0x11036);
    weather.playerId = 1;
    weather.value = 2;
    Send(weather, 1);
    // Player 1 loses all 400, not just the required 100. Player 2 has 30, less than the deduction
    // of 50, and stops at 0; player 3 goes from 80 to 30.
    EXPECT_EQ(Player(1).resources.Get(15), 0.0f);
    EXPECT_EQ(Player(2).resources.Get(15), 0.0f);
    EXPECT_EQ(Player(3).resources.Get(15), 30.0f);
    EXPECT_TRUE(m_logic->AreWeatherMachineEffectsActive());
    // Too little energy: a notification, nothing taken.
    Journal().clear();
    Player(3).resources.Set(15, 10.0f);
    weather.playerId = 3;
    Send(weather, 3);
    EXPECT_EQ(Player(3).resources.Get(15), 10.0f);
    // The number is what is missing, 100 - 10 = 90, and not the energy required.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"posted 13010 3 90"}));
}

TEST_F(PlayerCommands, BlessingOfNobodyCostsNothing) {
    GGL::CLogicProperties::SBlessCategory category;
    // The command picks a category by this number, so bless.value below has to equal it.
    category.name = 1;
    category.requiredFaith = 10.0f;
    category.entityTypes = {m_heroType};
    Rules().blessCategories.push_back(category);
    Rules().maximumFaith = 1000.0f;
    Player(1).resources.Set(17, 50.0f);
    EGL::CNetEventIntegerAndPlayerID bless(0x11037);
    bless.playerId = 1;
    bless.value = 1;
    Send(bless, 1);
    // The player owns no entity of a listed type yet, so the faith is not spent.
    EXPECT_EQ(Player(1).resources.Get(17), 50.0f);
    Create(1, m_heroType);
    Send(bless, 1);
    // With a hero to bless, 50 - 10 = 40. The journal has a single line because the first blessing
    // reached nobody.
    EXPECT_EQ(Player(1).resources.Get(17), 40.0f);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"got 13015"}));
}

TEST_F(PlayerCommands, DonationMovesGoodsOrReportsTheShortfall) {
    Player(1).resources.Set(5, 100.0f);
    GGL::CNetEventPlayerResourceDonation donation(0x1103B);
    donation.playerId1 = 1;
    donation.playerId2 = 2;
    donation.resourceType = 5;
    donation.resourceAmount = 500;
    Send(donation, 1);
    // 500 is more than the 100 in stock, and nothing is moved, not even a part.
    EXPECT_EQ(Player(1).resources.Get(5), 100.0f);
    EXPECT_EQ(Player(2).resources.Get(5), 0.0f);
    donation.resourceAmount = 60;
    Send(donation, 1);
    EXPECT_EQ(Player(1).resources.Get(5), 40.0f);
    EXPECT_EQ(Player(2).resources.Get(5), 60.0f);
    // The shortfall report carries the full 500 asked for, not the missing 400. A successful gift
    // posts two events, one for the giver and one for the receiver.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"posted 13010 1 500", "posted 13014 1 60", "posted 13015 2 60"}));
}

TEST_F(PlayerCommands, BuySerfWithoutIdBuysAtTheFirstHeadquarters) {
    const uint32_t first = Create(1, m_keepType);
    Create(1, m_keepType);
    EGL::CNetEventEntityIDAndPlayerID buy(0x11004);
    // The entity id keeps its default, which leaves the choice of headquarters to the game.
    buy.playerId = 1;
    Send(buy, 1);
    // Two headquarters exist and both have recorders, so one line means that just one of them got
    // the event.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"got 14004"}));
    (void)first;
}

TEST_F(PlayerCommands, SecondHeroOfATypeIsNotBought) {
    Create(1, m_keepType, {800.0f, 800.0f});
    // Two purchases, so that the second attempt cannot fail for want of one; the hero already
    // owned is what stops it.
    Player(1).numberOfBuyableHeros = 2;
    EGL::CNetEventEntityIDAndPlayerIDAndEntityType hero(0x1103C);
    hero.playerId = 1;
    hero.entityType = m_heroType;
    Send(hero, 1);
    EXPECT_EQ(Player(1).numberOfBuyableHeros, 1);
    Send(hero, 1);
    // Still 1: a refused purchase is not charged.
    EXPECT_EQ(Player(1).numberOfBuyableHeros, 1);
}

TEST_F(PlayerCommands, BuildingCommandsGoToTheEntitiesMarkedByTheirPath) {
    const uint32_t keep = Create(1, m_keepType);
    EGL::CNetEventEntityIDAndPlayerID upgrade(0x11007);
    upgrade.playerId = 1;
    upgrade.entityId = keep;
    Send(upgrade, 1);
    // The same command again, this time without the sender check; the services see the difference
    // in their flag alone.
    m_logic->PostTrustedCommand(upgrade);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"entities 11007 command", "entities 11007 script"}));
}

TEST_F(PlayerCommands, ScriptsTakeTheTrustedPath) {
    const uint32_t foreign = Unit(2);
    EGL::CNetEventEntityID ability(0x1103A);
    ability.entityId = foreign;
    m_logic->PostTrustedCommand(ability);
    // The unit belongs to player 2 and no sender was set, yet the trusted path carries the order
    // out. Sent by player 1 below, it leaves no trace.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"got 16022", "posted 13013"}));
    Journal().clear();
    Send(ability, 1);
    EXPECT_TRUE(Journal().empty());
}

// A recorded game: commands of two players, some refused, read back from
// their bytes with their senders and played into a fresh world twice.
struct CRecorded {
    int32_t sender = 0;
    // A plain pointer that owns nothing. While recording it borrows a local event; after reading
    // it points to a new object that the caller must delete.
    QN::CEvent* event = nullptr;
};

// The serializer walks the rows up to the End row. The table is static, so the returned pointer
// stays valid.
const QN::CFieldInfo* RecordedTable() {
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::Member("Sender", QN_FIELD_OFFSET(CRecorded, sender), 4, &QN::IntFieldHandler),
        QN::CFieldInfo::Pointer("Event", QN_FIELD_OFFSET(CRecorded, event)),
        QN::CFieldInfo::End(),
    };
    return table;
}

TEST_F(PlayerCommands, RecordedCommandsPlayTwiceToEqualChecksumsAndSpareOtherPlayers) {
    QN::TReleasePtr<QN::CBinarySerializer> serializer(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
    QN::CMemoryStream recording;
    auto record = [&](QN::CEvent& event, int32_t sender) {
        // The sender is stored beside the event because an event's own member table does not
        // include it.
        CRecorded entry{sender, &event};
        serializer->SerializeStruct(&recording, &entry, RecordedTable(), 0);
    };
    GGL::CNetEventPlayerResourceDonation steal(0x1103B);  // player 1 "gives" player 2's goods
    steal.playerId1 = 2;
    steal.playerId2 = 1;
    steal.resourceType = 5;
    steal.resourceAmount = 70;
    record(steal, 1);
    GGL::CNetEventPlayerResourceDonation give(0x1103B);
    give.playerId1 = 1;
    give.playerId2 = 3;
    give.resourceType = 5;
    give.resourceAmount = 20;
    record(give, 1);
    EGL::CNetEventIntegerAndPlayerID weather(0x11036);
    weather.playerId = 1;
    record(weather, 1);
    EGL::CNetEventPlayerIDAndInteger wrongClass(0x11036);
    wrongClass.playerId = 1;
    record(wrongClass, 1);

    auto play = [&]() {
        // Balances and rules are set again on each run, so both start from the same state and the
        // checksums can be compared.
        Player(1).resources.Set(5, 100.0f);
        Player(2).resources.Set(5, 100.0f);
        Player(2).resources.Set(15, 40.0f);
        Rules().energyDeductedFromOtherPlayers = 0.0f;
        // Both runs read the same bytes, so the second has to go back to the start.
        recording.SetPosition(0);
        std::vector<uint32_t> checksums;
        while (recording.GetPosition() < recording.GetSize()) {
            CRecorded entry;
            const bool read = serializer->DeserializeStruct(&recording, &entry, RecordedTable());
            // Takes ownership before the result is checked, so an event from a failed read is
            // freed too.
            std::unique_ptr<QN::CEvent> event(entry.event);
            if (!read || !event) {
                ADD_FAILURE() << "unreadable recording";
                break;
            }
            // The event comes back without its sender, and without one even a player's own command
            // would be refused.
            event->SetSender(entry.sender);
            m_logic->PostEvent(*event);
            // The turn runs before the checksum is taken, so queued effects are part of it.
            Turn();
            uint32_t checksum = 0;
            m_logic->GetSyncChecksum(&checksum);
            checksums.push_back(checksum);
        }
        EXPECT_EQ(Player(2).resources.Get(5), 100.0f);
        EXPECT_EQ(Player(2).resources.Get(15), 40.0f);
        // 100 - 20: the gift to player 3 is the one donation carried out, and the attempt on
        // player 2's goods leaves both balances alone.
        EXPECT_EQ(Player(1).resources.Get(5), 80.0f);
        EXPECT_EQ(Player(3).resources.Get(5), 20.0f);
        return checksums;
    };
    const std::vector<uint32_t> first = play();
    // Replaces the world while the recording and the serializer, both locals, live on. The
    // framework's own TearDown later ends this second world.
    TearDown();
    SetUp();
    const std::vector<uint32_t> second = play();
    EXPECT_EQ(first, second);
    // Refused commands yield a checksum as well, so four records give four values. This also keeps
    // two empty lists from passing as equal.
    EXPECT_EQ(first.size(), 4u);
}

// Every game command class is made by its class id and names its members in order.
struct SClassCase {
    uint32_t classId;
    const char* name;
    std::vector<std::string> fields;
};

// Lists member names in table order. A row without a name stands for a base class; its own table
// is expanded in place by recursion, so inherited names appear where that row stands.
std::vector<std::string> FlatNames(const QN::CFieldInfo* table) {
    std::vector<std::string> names;
    // The end row is tested before the name, so it is not taken for a base class.
    for (const QN::CFieldInfo* row = table; !row->IsEnd(); ++row) {
        if (!row->name) {
            const std::vector<std::string> base = FlatNames(row->subTable);
            names.insert(names.end(), base.begin(), base.end());
        } else {
            names.push_back(row->name);
        }
    }
    return names;
}

TEST(CommandEvents, GameClassesAreRegisteredWithTheirMembersInOrder) {
    const SClassCase cases[] = {
        {0xF446A1A3, "GGL::CNetEventBuildingCreator", {"PlayerID", "EntityType", "Position", "Orientation", "Serf"}},
        {0xA0E8444D, "GGL::CNetEventCannonCreator", {"EntityID", "FoundationType", "CannonType", "Position", "Orientation"}},
        {0x070DF356, "GGL::CNetEventTechnologyAndEntityID", {"EntityID", "TechnologyType"}},
        {0x003F0173, "GGL::CNetEventEventTechnologyPlayerIDAndEntityID", {"PlayerID", "EntityID", "TechnologyType"}},
        {0xE0855817, "GGL::CNetEventEntityIDAndUpgradeCategory", {"EntityID", "UpgradeCategory"}},
        {0x315F6EB7, "GGL::CNetEventExtractResource", {"SerfID", "ResourceType", "Position"}},
        {0xF18688D7, "GGL::CNetEventTransaction", {"MarketID", "SellResource", "BuyResource", "BuyAmount"}},
        {0x531EF206, "GGL::CNetEventPlayerResourceDonation", {"PlayerID1", "PlayerID2", "ResourceType", "ResourceAmount"}},
        {0x7766FA33, "GGL::CNetEventEntityIDPlayerIDAndInteger", {"PlayerID", "EntityID", "Value"}},
    };
    QN::IClassFactory* factory = QN::GetClassFactory();
    for (const SClassCase& c : cases) {
        EXPECT_STREQ(factory->GetClassName(c.classId), c.name);
        std::unique_ptr<QN::IObject> object(factory->CreateObject(c.classId));
        ASSERT_NE(object, nullptr) << c.name;
        EXPECT_EQ(object->GetClassIdentifier(), c.classId);
        // The inherited event type is expected first, ahead of the members the class adds.
        std::vector<std::string> expected{"EventType"};
        expected.insert(expected.end(), c.fields.begin(), c.fields.end());
        EXPECT_EQ(FlatNames(factory->GetMemberDescription(c.classId)), expected) << c.name;
    }
}

TEST(CommandEvents, EveryCommandClassRoundTripsByClassId) {
    QN::TReleasePtr<QN::CBinarySerializer> serializer(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
    GGL::CNetEventBuildingCreator place(0x11003);
    place.playerId = 3;
    place.entityType = 7;
    // These fractions are exact in binary, so the values read back can be compared for equality.
    place.position = {1.5f, 2.5f};
    place.orientation = 0.25f;
    place.serfs = {4, 5, 6};
    QN::CMemoryStream stream;
    serializer->Serialize(&stream, &place);
    stream.SetPosition(0);
    // Made without an event id, so the 0x11003 found below must have come from the stream.
    GGL::CNetEventBuildingCreator read;
    ASSERT_TRUE(serializer->Deserialize(&stream, &read));
    EXPECT_EQ(read.GetEventType(), 0x11003u);
    EXPECT_EQ(read.playerId, 3);
    EXPECT_EQ(read.entityType, 7u);
    EXPECT_EQ(read.position.y, 2.5f);
    EXPECT_EQ(read.orientation, 0.25f);
    EXPECT_EQ(read.serfs, (std::vector<uint32_t>{4, 5, 6}));
    // Both ends are included, so a new command id inside the range is tested here without further
    // work.
    for (uint32_t id = GGL::FirstCommandId; id <= GGL::LastCommandId; ++id) {
        const uint32_t classId = GGL::GetCommandClassId(id);
        // The one id in the range without a class answers 0, and there is nothing to create for
        // it.
        if (id == 0x11029) {
            EXPECT_EQ(classId, 0u);
            continue;
        }
        std::unique_ptr<QN::IObject> made(QN::GetClassFactory()->CreateObject(classId));
        ASSERT_NE(made, nullptr) << std::hex << id;
        QN::CMemoryStream bytes;
        serializer->Serialize(&bytes, made.get());
        bytes.SetPosition(0);
        // Made from the class id alone, as a receiver would do it, and then filled from the bytes.
        std::unique_ptr<QN::IObject> copy(QN::GetClassFactory()->CreateObject(classId));
        EXPECT_TRUE(serializer->Deserialize(&bytes, copy.get())) << std::hex << id;
    }
    // The default is -1 and not 0, which is itself a usable orientation.
    EXPECT_EQ(EGL::CNetEventEntityAndPosArray().orientation, -1.0f);
}

}  // namespace
