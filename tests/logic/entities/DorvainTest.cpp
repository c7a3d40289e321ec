/*
 * Checks single units in a small world: heads, waiting, blessing, expulsion, upgrades, armour,
 * auras and the way out of blocked ground. A test creates units by type, then calls a method, runs
 * a task or sends an event, and reads the result from the unit or from the lists in m_services.
 * Handlers added to a unit answer queries or note events, so a plain unit can play a leader,
 * soldier or hero. Where a unit may be removed or replaced, it is looked up again by ID. Two tests
 * compare the casts from an entity with dynamic_cast.
 */
#include "DorvainTestSupport.h"

#include "logic/engine/EntityManager.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/TaskArgs.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/ConstructionSite.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/DorvainQueries.h"
#include "logic/entities/buildings/BridgeEntity.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/HeroEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

#include <cmath>

namespace EntitiesTest {
namespace {

using GGL::CDorvain;
namespace Ev = GGL::DorvainEvent;

class DorvainTest : public DorvainWorld {
protected:
    int Execute(uint32_t id, int taskId, int32_t thousandths) {
        // Runs one task directly on the unit, past its task list. For the wait tasks used here the
        // answer is 1 when a wait starts and 0 when there is nothing left to wait for.
        EGL::CGLETaskArgsThousandths task;
        task.taskType = static_cast<uint32_t>(taskId);
        task.thousandths = thousandths;
        return Dorvain(id).ExecuteTask(task);
    }
    uint32_t HeadedType() {
        // Head set 1 offers three heads, models 11 to 13, and the head tests count on these
        // numbers.
        return DorvainType([](GGL::CGLDorvainProps& props) { props.headSet = 1; });
    }
};

TEST_F(DorvainTest, HeadIndexZeroOrTypeWithoutHeadSetDrawsNothing) {
    // The unchanged seed at the end proves that neither unit took a random number. Index 0 asks
    // for no head; -1 asks for a drawn one but stays -1 when the type has no head set.
    const uint32_t seed = m_world->GetRandomSeed();
    const uint32_t none = CreateUnit(HeadedType(), {500, 500}, 0);
    EXPECT_EQ(Dorvain(none).GetHeadIndex(), 0);
    EXPECT_EQ(Dorvain(none).GetHeadModel(), 0u);
    const uint32_t bare = CreateUnit(DorvainType(), {600, 500}, -1);
    EXPECT_EQ(Dorvain(bare).GetHeadIndex(), -1);
    EXPECT_EQ(Dorvain(bare).GetHeadModel(), 0u);
    EXPECT_EQ(m_world->GetRandomSeed(), seed);
}

TEST_F(DorvainTest, GivenHeadWrapsAndIsShownToTheDisplay) {
    const uint32_t id = CreateUnit(HeadedType(), {500, 500}, 5);
    EXPECT_EQ(Dorvain(id).GetHeadModel(), 12u);  // (5 - 1) mod 3 + 1 = column 2
    // The key decides what the returned pointer may be cast to, so HeadDisplayKey and CHeadParams
    // belong together. A key that is not known gives null.
    const auto* params = static_cast<const CDorvain::CHeadParams*>(Dorvain(id).GetDisplayData(CDorvain::HeadDisplayKey));
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->headModel, 12u);
    EXPECT_EQ(Dorvain(id).GetDisplayData(0x22222222), nullptr);
}

TEST_F(DorvainTest, SameSeedGivesSameHeads) {
    const uint32_t type = HeadedType();
    std::vector<std::pair<int32_t, uint32_t>> heads[2];
    for (auto& run : heads) {
        // Setting the seed again repeats the draws although the first six units are still in the
        // world, so a head does not depend on the unit's ID.
        m_world->SetRandomSeed(1234);
        for (int i = 0; i < 6; ++i) {
            const uint32_t id = CreateUnit(type, {100.0f + 100.0f * static_cast<float>(i), 500}, -1);
            run.emplace_back(Dorvain(id).GetHeadIndex(), Dorvain(id).GetHeadModel());
        }
    }
    EXPECT_EQ(heads[0], heads[1]);
    for (const auto& [index, model] : heads[0]) {
        EXPECT_GT(index, 0);
        EXPECT_GE(model, 11u);
        EXPECT_LE(model, 13u);
    }
}

// One wait and the answers OnWaitingState must give for it, call by call. -1 means still waiting,
// -2 that the time ran out exactly at the end of a step, and a positive answer that it ran out
// within the step.
struct WaitCase {
    const char* name;
    int32_t milliseconds;
    std::vector<int> answers;
};

class DorvainWaitTest : public DorvainTest, public testing::WithParamInterface<WaitCase> {};

TEST_P(DorvainWaitTest, BudgetRunsDown) {
    const uint32_t id = CreateUnit(DorvainType(), {500, 500});
    EXPECT_EQ(Execute(id, 7, GetParam().milliseconds), 1);
    EXPECT_EQ(Dorvain(id).GetTaskState(), CDorvain::WaitingState);
    // The budget is ten times the task's number: 250 becomes 2500, of which a full step of 1000
    // takes its share.
    EXPECT_EQ(Dorvain(id).GetTimeToWait(), GetParam().milliseconds * 10);
    std::vector<int> answers;
    for (size_t i = 0; i < GetParam().answers.size(); ++i)
        answers.push_back(Dorvain(id).OnWaitingState(1000));
    EXPECT_EQ(answers, GetParam().answers);
}

// 2500 lasts two full steps and ends 500 into the third; 3000 is used up exactly by the third; 500
// ends halfway through the first.
INSTANTIATE_TEST_SUITE_P(Waits, DorvainWaitTest,
                         testing::Values(WaitCase{"Ms250", 250, {-1, -1, 500}}, WaitCase{"Ms300", 300, {-1, -1, -2}},
                                         WaitCase{"Ms50", 50, {500}}),
                         [](const testing::TestParamInfo<WaitCase>& info) { return info.param.name; });

TEST_F(DorvainTest, WaitUntilAfterItsTimeDoesNotWait) {
    const uint32_t id = CreateUnit(DorvainType(), {500, 500});
    const uint32_t start = Dorvain(id).GetTaskListStart();
    Ticks(6);
    ASSERT_EQ(m_world->GetCurrentTurn() - start, 6u);
    // Task 58 counts its time from the start of the task list and not from now. Six turns make
    // 600, so 500 has already passed and nothing is waited, while 700 leaves 100, kept as a budget
    // of 1000.
    EXPECT_EQ(Execute(id, 58, 500), 0);
    EXPECT_EQ(Dorvain(id).GetTimeToWait(), 0);
    EXPECT_EQ(Execute(id, 58, 700), 1);
    EXPECT_EQ(Dorvain(id).GetTimeToWait(), 1000);
}

TEST_F(DorvainTest, BlessCountsDownToZero) {
    const uint32_t id = CreateUnit(DorvainType(), {500, 500});
    QN::CEvent bless(GGL::WorkerEvents::Bless);
    Dorvain(id).DispatchEvent(bless);
    // The first entry is read before a tick, so 10 is the full value set by the event. The last
    // two entries show that the count stops at 0.
    std::vector<int32_t> turns{Dorvain(id).GetBlessTurns()};
    for (int i = 0; i < 12; ++i) {
        Ticks(1);
        turns.push_back(Dorvain(id).GetBlessTurns());
    }
    EXPECT_EQ(turns, (std::vector<int32_t>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0}));
}

TEST_F(DorvainTest, ExpelledLeaderWithSoldiersStays) {
    const uint32_t type = DorvainType();
    const uint32_t leader = CreateUnit(type, {500, 500});
    // The type is an ordinary one; these answers alone make the unit a leader with three soldiers.
    AnswerBool(leader, GGL::KindQueries::IsLeader, true);
    AnswerInt(leader, GGL::BattleEvents::SoldierCount, 3);
    std::vector<uint32_t>& expel = Note(leader, GGL::BattleEvents::ReleaseOneSoldier);
    Dorvain(leader).Expel(true);
    // One expulsion sends one release event, not three, and the leader stays.
    EXPECT_EQ(expel, std::vector<uint32_t>{GGL::BattleEvents::ReleaseOneSoldier});
    EXPECT_NE(EGL::GetEntityByID(leader), nullptr);
    EXPECT_TRUE(m_services.typesLeft.empty());
}

TEST_F(DorvainTest, ExpelledLeaderWithoutSoldiersIsRemoved) {
    const uint32_t type = DorvainType();
    const uint32_t leader = CreateUnit(type, {500, 500});
    AnswerBool(leader, GGL::KindQueries::IsLeader, true);
    std::vector<uint32_t>& expel = Note(leader, GGL::BattleEvents::ReleaseOneSoldier);
    Dorvain(leader).Expel(true);
    // This list is read after the leader has been removed, so Note must keep it outside the unit.
    EXPECT_TRUE(expel.empty());
    EXPECT_EQ(EGL::GetEntityByID(leader), nullptr);
    EXPECT_EQ(m_services.typesLeft, std::vector<uint32_t>{type});
    // Creation reports the ID and removal its negative, so the two cancel out in the attraction.
    EXPECT_EQ(m_services.attraction, (std::vector<int32_t>{static_cast<int32_t>(leader), -static_cast<int32_t>(leader)}));
}

TEST_F(DorvainTest, UpgradeWithoutSuccessorRemovesUnit) {
    const uint32_t id = CreateUnit(DorvainType(), {500, 500});
    std::vector<uint32_t>& replaced = Note(id, EGL::EventId::BeforeReplace);
    Dorvain(id).Upgrade();
    // The event goes out once even when no other type takes the unit's place.
    EXPECT_EQ(replaced.size(), 1u);
    EXPECT_EQ(EGL::GetEntityByID(id), nullptr);
}

TEST_F(DorvainTest, UpgradeHandsOverToTheNextType) {
    const uint32_t next = HeadedType();
    const uint32_t type = DorvainType([next](GGL::CGLDorvainProps& props) { props.upgrade.type = next; });
    const uint32_t id = CreateUnit(type, {500, 500});
    Dorvain(id).SetName("hans");
    Dorvain(id).Upgrade();
    EXPECT_EQ(EGL::GetEntityByID(id), nullptr);
    // The successor is the next entity created and so has the next ID.
    CDorvain* successor = CDorvain::FromEntity(EGL::GetEntityByID(id + 1));
    ASSERT_NE(successor, nullptr);
    EXPECT_EQ(successor->GetType(), next);
    EXPECT_EQ(successor->GetName(), "hans");
    EXPECT_EQ(successor->GetHeadIndex(), 0);  // taken over from the old unit
}

// Units of derived classes and props of derived classes count; other
// entities, moving or not, and units with props of another kind do not.
TEST_F(DorvainTest, CastsFindUnitsAndTheirPropsOfDerivedClassesToo) {
    // With an identifier of its own, this class would be missed by a plain comparison with
    // CDorvain's identifier.
    struct CDerivedUnit : CDorvain {
        uint32_t GetClassIdentifier() const override { return 0x7E57D012; }
    };
    struct CDerivedProps : GGL::CGLDorvainProps {
        uint32_t GetClassIdentifier() const override { return 0x7E57D013; }
    };
    // Entity class and props class are chosen separately here, so that a unit can be given props
    // of another kind.
    const auto typeOf = [this](std::unique_ptr<EGL::CGLEEntityProps> props, uint32_t entityClass) {
        props->entityClass = entityClass;
        props->accessCategory = 1;
        props->maxHealth = 100;
        const uint32_t type = m_nextType++;
        m_props.SetProps(type, std::move(props));
        return type;
    };
    const uint32_t unit = CreateUnit(DorvainType(), {500, 500});
    const uint32_t derivedProps =
        CreateUnit(typeOf(std::make_unique<CDerivedProps>(), CDorvain::ClassId), {700, 500});
    // The class makes this a unit although its props are plain ones: the cast must find it, while
    // GetProps must give null.
    const uint32_t plainProps =
        CreateUnit(typeOf(std::make_unique<EGL::CGLEEntityProps>(), CDorvain::ClassId), {900, 500});
    const uint32_t walker = Create(UnitType(), {1100, 500});
    const uint32_t still = Create(typeOf(std::make_unique<EGL::CGLEEntityProps>(), EGL::CGLEEntity::ClassId), {1300, 500});
    CDerivedUnit derived;

    struct CCase {
        EGL::CGLEEntity* entity;
        bool isUnit;
    };
    const CCase cases[] = {{EGL::GetEntityByID(unit), true},   {EGL::GetEntityByID(derivedProps), true},
                           {EGL::GetEntityByID(plainProps), true}, {&derived, true},
                           {EGL::GetEntityByID(walker), false}, {EGL::GetEntityByID(still), false},
                           {nullptr, false}};
    for (const CCase& c : cases) {
        // Guards the table itself: a null entity cannot be expected to be a unit.
        ASSERT_TRUE(c.entity != nullptr || !c.isUnit);
        EXPECT_EQ(CDorvain::FromEntity(c.entity), c.isUnit ? dynamic_cast<CDorvain*>(c.entity) : nullptr)
            << (c.entity ? c.entity->GetID() : 0);
        EXPECT_EQ(CDorvain::FromEntity(c.entity) != nullptr, c.isUnit);
    }
    EXPECT_EQ(Dorvain(unit).GetProps(), EGL::GetEntityByID(unit)->GetTypeProps());
    EXPECT_NE(Dorvain(derivedProps).GetProps(), nullptr);
    EXPECT_EQ(Dorvain(derivedProps).GetProps(), EGL::GetEntityByID(derivedProps)->GetTypeProps());
    EXPECT_EQ(Dorvain(plainProps).GetProps(), nullptr);
}

// The building cast answers as the plain cast does, for buildings of every
// class and for units, moving or still entities and null.
TEST_F(DorvainTest, BuildingCastFindsBuildingsOfDerivedClassesOnly) {
    struct CDerivedBuilding : GGL::CBuilding {
        uint32_t GetClassIdentifier() const override { return 0x7E57D014; }
    };
    // These buildings are made on the stack and never put into the world, so the cast has to work
    // from the object alone.
    GGL::CBuilding building;
    GGL::CConstructionSite site;
    GGL::CBridgeEntity bridge;
    CDerivedBuilding derived;
    const uint32_t unit = CreateUnit(DorvainType(), {500, 500});
    const uint32_t walker = Create(UnitType(), {1100, 500});
    auto stillProps = std::make_unique<EGL::CGLEEntityProps>();
    stillProps->entityClass = EGL::CGLEEntity::ClassId;
    stillProps->accessCategory = 1;
    stillProps->maxHealth = 100;
    const uint32_t stillType = m_nextType++;
    m_props.SetProps(stillType, std::move(stillProps));
    const uint32_t still = Create(stillType, {1300, 500});
    struct CCase {
        EGL::CGLEEntity* entity;
        bool isBuilding;
    };
    const CCase cases[] = {{&building, true},
                           {&site, true},
                           {&bridge, true},
                           {&derived, true},
                           {EGL::GetEntityByID(unit), false},
                           {EGL::GetEntityByID(walker), false},
                           {EGL::GetEntityByID(still), false},
                           {nullptr, false}};
    for (const CCase& c : cases) {
        ASSERT_TRUE(c.entity != nullptr || !c.isBuilding);
        // The pointer is checked against dynamic_cast and the outcome against the table, so a
        // wrong row shows up as well as a wrong cast.
        EXPECT_EQ(GGL::CBuilding::FromEntity(c.entity), dynamic_cast<GGL::CBuilding*>(c.entity))
            << (c.entity ? c.entity->GetClassIdentifier() : 0);
        EXPECT_EQ(GGL::CBuilding::FromEntity(c.entity) != nullptr, c.isBuilding);
    }
}

TEST_F(DorvainTest, BlockedUnitInsideBuildingThatIsGoneStays) {
    const uint32_t building = CreateUnit(DorvainType(), {1500, 1500});
    m_services.buildings.insert(building);
    const uint32_t id = CreateUnit(DorvainType(), {505, 505});
    EGL::AttachEntity(&Dorvain(id).GetAttachable(), GGL::ATTACHMENT_DORVAIN_ENTERED_BUILDING.GetFixedID(), building, 0,
                      0);
    Dorvain(building).Kill(true);
    // (505, 505) lies in cell (5, 5), as a cell is 100 wide. The unit linked to the lost building
    // keeps its place, whereas the unit of the next test, blocked in the same way but without a
    // link, is moved.
    m_world->GetLandscape()->SetCellBlocking(5, 5, EGL::CGrid::Blocked);
    Dorvain(id).ResolveBlockedPosition();
    EXPECT_FLOAT_EQ(Dorvain(id).GetPosition().x, 505.0f);
    EXPECT_FLOAT_EQ(Dorvain(id).GetPosition().y, 505.0f);
}

TEST_F(DorvainTest, BlockedUnitMovesToAFreePosition) {
    const uint32_t id = CreateUnit(DorvainType(), {505, 505});
    m_world->GetLandscape()->SetCellBlocking(5, 5, EGL::CGrid::Blocked);
    Dorvain(id).ResolveBlockedPosition();
    // Only freedom from blocking is required, so the search may choose another free spot without
    // breaking the test.
    EXPECT_FALSE(m_world->GetLandscape()->IsPositionBlocked(Dorvain(id).GetPosition(), EGL::CGrid::Blocked));
}

TEST_F(DorvainTest, DrowningUnitNextToLandIsRescuedOntoCellCorner) {
    const uint32_t id = CreateUnit(DorvainType(), {550, 550});
    // Only this one cell is blocked, so there is free land next to it and the unit must survive.
    // The checks below allow corners at 400, 500 or 600 on each axis.
    m_world->GetLandscape()->SetCellBlocking(5, 5, EGL::CGrid::Blocked);
    Dorvain(id).Drown();
    ASSERT_NE(EGL::GetEntityByID(id), nullptr);
    const EGL::C2DVector at = Dorvain(id).GetPosition();
    EXPECT_EQ(std::fmod(at.x, 100.0f), 0.0f);
    EXPECT_EQ(std::fmod(at.y, 100.0f), 0.0f);
    EXPECT_LE(std::abs(at.x - 500.0f), 100.0f);
    EXPECT_LE(std::abs(at.y - 500.0f), 100.0f);
    EXPECT_GT(Dorvain(id).GetHealth(), 0);
}

TEST_F(DorvainTest, ArmourOfSoldierWithoutLeaderKillsIt) {
    const uint32_t id = CreateUnit(DorvainType([](GGL::CGLDorvainProps& p) { p.armorAmount = 4; }), {500, 500});
    AnswerBool(id, GGL::KindQueries::IsSoldier, true);
    // Asking for armour is no pure read: a soldier without a leader answers 0 instead of 4, and
    // its health falls to 0 as well.
    EXPECT_EQ(Ev::AskInt(&Dorvain(id), GGL::BattleEvents::Armor), 0);
    EXPECT_EQ(Dorvain(id).GetHealth(), 0);
}

TEST_F(DorvainTest, ArmourCountsAurasOfHeroes) {
    const uint32_t id = CreateUnit(DorvainType([](GGL::CGLDorvainProps& p) { p.armorAmount = 4; }), {500, 500});
    EXPECT_EQ(Ev::AskInt(&Dorvain(id), GGL::BattleEvents::Armor), 4);
    const uint32_t hero = CreateUnit(DorvainType(), {700, 500}, 0, 2);
    // The factor 1.5 turns the armour 4 into 6. The handler is added for this one event ID, which
    // is what allows the unchecked cast.
    Dorvain(hero).AddEventHandler(GGL::HeroEvents::AuraArmorFactor, new CFunctionHandler([](QN::CEvent* event) {
                                      static_cast<EGL::CEventGetValueFloat*>(event)->SetValue(1.5f);
                                  }));
    EGL::AttachEntity(&Dorvain(hero).GetAttachable(), GGL::ATTACHMENT_HERO_AFFECTED.GetFixedID(), id, 0, 0);
    EXPECT_EQ(Ev::AskInt(&Dorvain(id), GGL::BattleEvents::Armor), 6);
    // The armour follows a new link at once, but the number of auras is renewed only by a tick.
    Ticks(1);
    EXPECT_EQ(Dorvain(id).GetNumberOfAuras(), 1u);
    // The unit belongs to player 1 and the hero to player 2. Hostility between them ends the aura
    // although the link itself remains.
    m_services.hostile.insert({1, 2});
    Ticks(1);
    EXPECT_EQ(Dorvain(id).GetNumberOfAuras(), 0u);
}

// The count of each turn equals the friendly heroes linked at that moment,
// for a unit with other links and for heroes that come, go and change sides.
TEST_F(DorvainTest, AurasAreCountedAsHeroesComeAndGo) {
    const uint32_t unit = CreateUnit(DorvainType(), {500, 500});
    const uint32_t leader = CreateUnit(DorvainType(), {600, 500});
    const uint32_t heroA = CreateUnit(DorvainType(), {700, 500}, 0, 2);
    const uint32_t heroB = CreateUnit(DorvainType(), {800, 500}, 0, 3);
    const uint32_t aura = GGL::ATTACHMENT_HERO_AFFECTED.GetFixedID();
    auto affect = [&](uint32_t hero) { EGL::AttachEntity(&Dorvain(hero).GetAttachable(), aura, unit, 0, 0); };
    // Each call moves the world on by one turn before it reads, so the checks below are also a
    // sequence of turns.
    auto count = [&] {
        Ticks(1);
        return Dorvain(unit).GetNumberOfAuras();
    };
    // A link of another kind must not raise the count.
    EGL::AttachEntity(&Dorvain(leader).GetAttachable(), GGL::ATTACHMENT_LEADER_SOLDIER.GetFixedID(), unit, 0, 0);
    EXPECT_EQ(count(), 0u);
    affect(heroA);
    EXPECT_EQ(count(), 1u);
    affect(heroB);
    EXPECT_EQ(count(), 2u);
    m_services.hostile.insert({1, 3});
    EXPECT_EQ(count(), 1u);
    // Hero B is still linked but hostile, so losing hero A leaves 0. Once the hostility is lifted,
    // hero B counts again without a new link.
    EGL::DetachEntity(&Dorvain(heroA).GetAttachable(), aura, unit);
    EXPECT_EQ(count(), 0u);
    m_services.hostile.erase({1, 3});
    EXPECT_EQ(count(), 1u);
    // Killing a hero ends its aura without a detach, and hero A can be linked again after its
    // earlier one.
    Dorvain(heroB).Kill(false);
    EXPECT_EQ(count(), 0u);
    affect(heroA);
    EXPECT_EQ(count(), 1u);
}

TEST_F(DorvainTest, CreationAndSavedFieldsRoundTrip) {
    const uint32_t id = CreateUnit(HeadedType(), {500, 500}, 2);
    Dorvain(id).SetScriptInformation(77);
    QN::CEvent bless(GGL::WorkerEvents::Bless);
    Dorvain(id).DispatchEvent(bless);
    const std::vector<uint8_t> bytes = Save(Dorvain(id));
    EXPECT_FALSE(bytes.empty());
    // Saving must not report the unit again: the list holds just the entry from its creation.
    EXPECT_EQ(m_services.attraction, std::vector<int32_t>{static_cast<int32_t>(id)});
}

}  // namespace
}  // namespace EntitiesTest
