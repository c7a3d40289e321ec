/*
 * Builds small worlds from code-made types and checks what the GUI queries answer about positions,
 * targets, players and the info panel, along with the staffing and lookup calls of the task-list
 * editor. Unit behaviours are imitated by handlers that answer single query events, so a test can
 * give a plain unit a role. Many queries fill a record passed in by the caller; for an invalid
 * player or entity they leave it alone, whereas the quest and tribute lists are emptied. The tests
 * therefore put marker values into the records first and look for them afterwards.
 */
#include "GameBuildingWorld.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/ConstructionSite.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/EntityProfile.h"
#include "logic/entities/ResourceDoodad.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/GameResult.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerAttraction.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/CGLGUIInterface.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GLOPEInterface.h"
#include "logic/interfaces/GameLogicAccessors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The GUI interface and the task-list editing interface over a game logic
// with building types made in code.
namespace EntitiesTest {

namespace {

constexpr int32_t StoneRaw = 12;

// Answers one query with a fixed value, as a behaviour would.
class CAnswer final : public EGL::IEventHandler {
public:
    explicit CAnswer(float value) : m_value(value) {}
    // Tries the three event classes in turn, so one float serves each kind of query: as a bool it
    // means "not zero", as an int it loses its fraction, as a float it passes unchanged. 0.5 would
    // thus answer true, 0 or 0.5. Other events are left unanswered.
    void Handle(QN::CEvent* event) override {
        if (auto* query = dynamic_cast<EGL::CEventGetValueBool*>(event))
            query->SetValue(m_value != 0.0f);
        else if (auto* number = dynamic_cast<EGL::CEventGetValueInt*>(event))
            number->SetValue(static_cast<int>(m_value));
        else if (auto* real = dynamic_cast<EGL::CEventGetValueFloat*>(event))
            real->SetValue(m_value);
    }

private:
    float m_value;
};

// Gives the entity a handler of its own for this one query ID. The entity must exist, since the
// pointer is used unchecked.
void Answer(uint32_t entity, uint32_t query, float value) {
    EGL::GetEntityByID(entity)->AddEventHandler(query, new CAnswer(value));
}

class GuiInterface : public GameBuildings {
protected:
    void SetUp() override {
        GameBuildings::SetUp();
        // The site type comes first because the building type below refers to its ID, which
        // NewBuildingType writes into the variable passed to it.
        GGL::CGLBuildingProps& site = NewBuildingType(m_siteType);
        site.entityClass = GGL::CConstructionSite::ClassId;
        site.maxHealth = 100;
        GGL::CGLBuildingProps& props = NewBuildingType(m_type);
        props.constructionInfo.time = 30;
        props.constructionInfo.constructionSite = m_siteType;
        props.constructionInfo.builderSlots = {{{-500.0f, 0.0f}, 0.0f}, {{500.0f, 0.0f}, 0.0f}};
        props.maxWorkers = 3;
        // No construction site is set for this type, so tests use it for buildings that stand
        // finished from the start.
        NewBuildingType(m_finishedType).maxWorkers = 2;
        m_gui = m_logic->GetGUIInterface();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // pointer unchecked.
        ASSERT_NE(m_gui, nullptr);
    }
    // Each call registers a new type under the next free ID, so the result should be kept if
    // several piles are to share one type.
    uint32_t PileType() {
        auto props = std::make_unique<GGL::CResourceDoodadProperties>();
        props->entityClass = GGL::CResourceDoodad::ClassId;
        props->accessCategory = 2;
        const uint32_t type = m_nextType++;
        m_props->SetProps(type, std::move(props));
        return type;
    }
    // The maximum health can be chosen because one test needs a unit whose maximum is 0.
    uint32_t DorvainType(int32_t maxHealth = 100) {
        auto unit = std::make_unique<GGL::CGLDorvainProps>();
        unit->entityClass = GGL::CDorvain::ClassId;
        unit->accessCategory = 1;
        unit->maxHealth = maxHealth;
        const uint32_t type = m_nextType++;
        m_props->SetProps(type, std::move(unit));
        return type;
    }
    // Valid only for the ID of a construction site; the result of FromEntity is dereferenced at
    // once.
    GGL::CConstructionSite& Site(uint32_t id) {
        return *GGL::CConstructionSite::FromEntity(EGL::GetEntityByID(id));
    }

    GGL::CGLGUIInterface* m_gui = nullptr;
    uint32_t m_siteType = 0;
    uint32_t m_type = 0;
    uint32_t m_finishedType = 0;
};

TEST_F(GuiInterface, FindBuildingPositionWithANegativeRadiusUsesTheSnapDistance) {
    uint32_t baseType = ObjectType();
    uint32_t onBase = 0;
    // This type may stand only on an entity of the base type, so the single base at (2000, 2000)
    // is the one possible answer.
    NewBuildingType(onBase).buildOn = {baseType};
    Create(baseType, {2000.0f, 2000.0f}, 0, 0);
    struct Row {
        float snapDistance;
        float radius;
        bool found;
    };
    // The request is 500 away from the base. With a negative radius the snap distance decides: 600
    // reaches it, 400 does not. A radius of 0 or more wins over the snap distance, as the last two
    // rows show in both directions. NaN finds nothing here.
    const Row rows[] = {{600.0f, -1.0f, true}, {400.0f, -1.0f, false}, {400.0f, std::nanf(""), false},
                        {400.0f, 600.0f, true}, {600.0f, 400.0f, false}};
    for (const Row& row : rows) {
        // The game hands its rules out as const; the test casts that away to change the shared
        // object before each query.
        const_cast<GGL::CLogicProperties*>(GGL::GetLogicProperties())->buildingPlacementSnapDistance =
            row.snapDistance;
        // Markers that must survive a failed search, as the outputs are written on success only.
        float x = -7.0f;
        float y = -8.0f;
        EXPECT_EQ(m_gui->FindBuildingPosition(onBase, 2500.0f, 2000.0f, x, y, row.radius), row.found) << row.radius;
        EXPECT_EQ(x, row.found ? 2000.0f : -7.0f);
        EXPECT_EQ(y, row.found ? 2000.0f : -8.0f);
    }
}

TEST_F(GuiInterface, FindBuildingPositionSnapsToAFreeCellNearby) {
    float x = 0.0f;
    float y = 0.0f;
    // Both coordinates go to the nearest grid point: 3020 down and 2970 up, each to 3000.
    ASSERT_TRUE(m_gui->FindBuildingPosition(m_finishedType, 3020.0f, 2970.0f, x, y, 500.0f));
    EXPECT_EQ(x, 3000.0f);
    EXPECT_EQ(y, 3000.0f);
    Create(m_finishedType, {3000.0f, 3000.0f});
    // The same spot is now taken, so the search has to move on. The distance checked below is the
    // sum of the offsets along both axes, not the straight line.
    ASSERT_TRUE(m_gui->FindBuildingPosition(m_finishedType, 3000.0f, 3000.0f, x, y, 1500.0f));
    EXPECT_GE(std::fabs(x - 3000.0f) + std::fabs(y - 3000.0f), 600.0f);
    // An unknown building type finds no position instead of failing.
    EXPECT_FALSE(m_gui->FindBuildingPosition(0xFFFFu, 3000.0f, 3000.0f, x, y, 500.0f));
}

TEST_F(GuiInterface, AttackTargetOfAHostileSiteIsItsBuilding) {
    // For a type with a construction site this returns the ID of the site. The building is a
    // second entity that is reached through it.
    const uint32_t site = GGL::CreateBuildingEntity({3000.0f, 3000.0f}, 0.0f, m_type, 2);
    const uint32_t building = Site(site).GetBuilding()->GetID();
    const uint32_t finished = Create(m_finishedType, {5000.0f, 5000.0f}, 0, 2);
    EXPECT_EQ(m_gui->GetAttackTarget(site, 1), 0u) << "not hostile yet";
    // Sets the attitude of player 1 towards player 2 only, which is the direction the target query
    // looks at.
    Player(1).GetDiplomacy().SetState(2, GGL::DiplomacyHostile);
    // The site is answered with its building, so an attack is aimed at the building and not at the
    // site.
    EXPECT_EQ(m_gui->GetAttackTarget(site, 1), building);
    EXPECT_EQ(m_gui->GetAttackTarget(finished, 1), finished);
    EXPECT_EQ(m_gui->GetAttackTarget(finished, 2), 0u) << "own";
    EXPECT_EQ(m_gui->GetAttackTarget(0xFFFFFFu, 1), 0u);
    // Works from the site and from the unfinished building alike. A finished building without a
    // site yields 0 here, so 0 does not mean that the entity is no building.
    EXPECT_EQ(m_gui->GetBuildingOfEntity(site), building);
    EXPECT_EQ(m_gui->GetBuildingOfEntity(building), building);
    EXPECT_EQ(m_gui->GetBuildingOfEntity(finished), 0u);
    EXPECT_TRUE(m_gui->IsConstructionSite(site));
    EXPECT_FALSE(m_gui->IsBuilding(site));
    EXPECT_TRUE(m_gui->IsBuilding(building));
}

TEST_F(GuiInterface, PositionsOfInvalidEntitiesAndPlayers) {
    // An invalid entity is answered with (-100, -100), a point outside the world, so callers can
    // tell it from a real position.
    const EGL::C2DVector none = m_gui->GetFreePositionNear({1000.0f, 1000.0f}, 0xFFFFFFu);
    EXPECT_EQ(none.x, -100.0f);
    EXPECT_EQ(none.y, -100.0f);
    const uint32_t unit = Create(UnitType(), {1000.0f, 1000.0f});
    // 1210 and 1190 both go to 1200, the nearest free grid point.
    const EGL::C2DVector free = m_gui->GetFreePositionNear({1210.0f, 1190.0f}, unit);
    EXPECT_EQ(free.x, 1200.0f);
    EXPECT_EQ(free.y, 1200.0f);
    // Numbers that belong to no player count as having explored the position; only a real player
    // can get a no, as for the point off the map below.
    for (int32_t player : {0, -1, 9, 100})
        EXPECT_TRUE(m_gui->IsPositionExplored(player, {1000.0f, 1000.0f})) << player;
    EXPECT_FALSE(m_gui->IsPositionExplored(1, {-5000.0f, 1000.0f}));
    float x = 0.0f;
    float y = 0.0f;
    // The grid step is 100 and the nearer point wins: 149 goes down to 100, 151 goes up to 200.
    m_gui->SnapToGrid(149.0f, 151.0f, x, y);
    EXPECT_EQ(x, 100.0f);
    EXPECT_EQ(y, 200.0f);
    // The edge at 0 belongs to the world, anything below it does not. Positions outside count as
    // blocked and lie in sector 0.
    EXPECT_TRUE(m_gui->IsPositionInWorld(0.0f, 0.0f));
    EXPECT_FALSE(m_gui->IsPositionInWorld(-1.0f, 0.0f));
    EXPECT_TRUE(m_gui->IsPositionBlocked(-1000.0f, 0.0f));
    EXPECT_EQ(m_gui->GetSectorAt({-1000.0f, 0.0f}), 0);
    EXPECT_EQ(m_gui->GetPlayerStatus(0), nullptr);
    EXPECT_EQ(m_gui->GetPlayerTributes(9), nullptr);
    // This is the live player object and not a copy, unlike the records filled by other queries.
    EXPECT_EQ(m_gui->GetPlayerStatus(2), &Player(2));
}

TEST_F(GuiInterface, DiplomacyStatesNamesAndSelectabilityAnswerNeutrallyForNothing) {
    // The two directions are set differently on purpose, so swapped arguments would be noticed.
    Player(1).GetDiplomacy().SetState(2, GGL::DiplomacyHostile);
    Player(2).GetDiplomacy().SetState(1, GGL::DiplomacyFriendly);
    EXPECT_EQ(m_gui->GetDiplomacyState(1, 2), GGL::DiplomacyHostile);
    EXPECT_EQ(m_gui->GetDiplomacyState(2, 1), GGL::DiplomacyFriendly);
    // A number outside the players gives 0 in either argument position.
    for (int32_t outside : {0, -1, 9}) {
        EXPECT_EQ(m_gui->GetDiplomacyState(outside, 1), 0) << outside;
        EXPECT_EQ(m_gui->GetDiplomacyState(1, outside), 0) << outside;
    }
    const uint32_t unit = Create(UnitType(), {1000.0f, 1000.0f});
    EXPECT_EQ(m_gui->GetEntityName(unit), "");
    m_gui->GetEntity(unit)->SetName("Scout");
    EXPECT_EQ(m_gui->GetEntityName(unit), "Scout");
    // Selectability comes back as a float, 1 or 0. An invalid entity also gives 0, so it looks
    // like one that cannot be selected.
    EXPECT_EQ(m_gui->GetUserSelectableValue(unit), 1.0f);
    m_gui->GetEntity(unit)->SetUserSelectable(false);
    EXPECT_EQ(m_gui->GetUserSelectableValue(unit), 0.0f);
    EXPECT_EQ(m_gui->GetEntityName(0xFFFFFFu), "");
    EXPECT_EQ(m_gui->GetUserSelectableValue(0xFFFFFFu), 0.0f);
}

TEST_F(GuiInterface, ClampIntoWorldKeepsTheMarginInsideTheEdges) {
    // Only x is moved, from -500 to the margin of 100; y is already inside and stays. The second
    // point needs no change at all.
    const EGL::C2DVector clamped = m_gui->ClampIntoWorld({-500.0f, 1000.0f}, 100.0f);
    EXPECT_EQ(clamped.x, 100.0f);
    EXPECT_EQ(clamped.y, 1000.0f);
    const EGL::C2DVector inside = m_gui->ClampIntoWorld({1000.0f, 1000.0f}, 100.0f);
    EXPECT_EQ(inside.x, 1000.0f);
    EXPECT_EQ(inside.y, 1000.0f);
}

TEST_F(GuiInterface, PlayerNamesAttractionAndTechnologyStatesLeaveRecordsAloneWithoutAStatus) {
    Player(2).playerNameStringRaw = "Harald";
    Player(2).playerNameStringTableKey = "Names/Harald";
    // Markers: for player 0 the call must return false without touching either string.
    std::string raw = "kept";
    std::string key = "kept";
    EXPECT_FALSE(m_gui->GetPlayerName(0, raw, key));
    EXPECT_EQ(raw, "kept");
    EXPECT_TRUE(m_gui->GetPlayerName(2, raw, key));
    EXPECT_EQ(raw, "Harald");
    EXPECT_EQ(key, "Names/Harald");

    GGL::SGUIAttractionInfo info;
    info.capacity = 77;
    EXPECT_FALSE(m_gui->GetAttractionInfo(9, info));
    EXPECT_EQ(info.capacity, 77u);
    // The player may have no attraction handler. The query has to return false in exactly that
    // case, so the expected result is taken from the handler itself.
    const auto* attraction = QN::CastByClassId<GGL::CPlayerAttractionHandler>(Player(1).attractionHandler);
    ASSERT_EQ(m_gui->GetAttractionInfo(1, info), attraction != nullptr);
    if (attraction) {
        EXPECT_EQ(info.population, attraction->GetPopulation());
        EXPECT_EQ(info.capacity, attraction->GetAttractionCapacity());
        EXPECT_EQ(info.headquarter, attraction->GetHeadquarter());
    }

    EXPECT_EQ(m_gui->GetTechnologyStateForGUI(0, 1), 0u);
    EXPECT_EQ(m_gui->GetTechnologyStateForGUI(1, 1), Player(1).technologyStates.GetStateForGUI(1));
}

TEST_F(GuiInterface, QuestsTributesAndStatisticsAreCopiesAndAbsentPlayersLeaveRecordsAlone) {
    GGL::CPlayerStatus& own = Player(1);
    // Quest 7 is added before quest 5, so the order of the list read back below shows that it goes
    // by ID and not by time of adding.
    own.quests.Add(7, 3, "Quests/Name", "Quests/About", nullptr, false);
    own.quests.Add(5, 1, "Quests/First", "Quests/More", nullptr, false);
    own.quests.SetSubQuestDoneFlag(7, 2, true, false);
    own.tributes.Add(4, GGL::CResourceRecord(), 0, 2, "Offers/Four");
    own.playerColorR = 10;
    own.playerColorG = 20;
    own.playerColorB = 30;
    own.statistics.timeLines[GGL::CGameStatistics::SoldierTimeLine].amounts = {1, 2};
    own.statistics.resourceStatistics.GetRecord(2)->timeLine.amounts = {5};  // a raw good counts for its refined form
    own.statistics.researchedTechnologies.push_back({3, 42});

    std::vector<GGL::SQuest> quests;
    ASSERT_TRUE(m_gui->GetQuests(1, quests));
    ASSERT_EQ(quests.size(), 2u);
    // Lowest ID first, although it was added last.
    EXPECT_EQ(quests[0].uniqueQuestId, 5);
    EXPECT_EQ(quests[1].questNameStringTableKey, "Quests/Name");
    EXPECT_TRUE(quests[1].subQuestDoneFlags[2]);
    GGL::SQuest quest;
    ASSERT_TRUE(m_gui->GetQuest(1, 7, quest));
    EXPECT_EQ(quest.questType, 3);
    EXPECT_EQ(quest.questDescriptionStringTableKey, "Quests/About");
    // A marker for the two failing lookups that follow, one with an unknown quest and one with an
    // unknown player.
    quest.questType = -1;
    EXPECT_FALSE(m_gui->GetQuest(1, 8, quest));
    EXPECT_FALSE(m_gui->GetQuest(9, 7, quest));
    EXPECT_EQ(quest.questType, -1);
    // Differs from the single quest: on failure the list is emptied, so no quests of another
    // player remain in it.
    EXPECT_FALSE(m_gui->GetQuests(9, quests));
    EXPECT_TRUE(quests.empty());

    std::vector<GGL::SGUITribute> tributes;
    ASSERT_TRUE(m_gui->GetTributes(1, tributes));
    ASSERT_EQ(tributes.size(), 1u);
    EXPECT_EQ(tributes[0].uniqueTributeId, 4);
    EXPECT_EQ(tributes[0].offeringPlayerId, 2);
    EXPECT_EQ(tributes[0].offerStringTableKey, "Offers/Four");
    EXPECT_FALSE(m_gui->GetTributes(0, tributes));
    EXPECT_TRUE(tributes.empty());

    GGL::SGUIPlayerStatistics statistics;
    ASSERT_TRUE(m_gui->GetPlayerStatistics(1, statistics));
    EXPECT_EQ(statistics.colorG, 20);
    // The GUI record has enumerators of its own for the time lines; they have to match those of
    // the game statistics used above.
    EXPECT_EQ(statistics.statistics.timeLines[GGL::SGUIStatistics::SoldierTimeLine], (std::vector<uint32_t>{1, 2}));
    // The amount was entered for good 2 and is found under good 1, its refined form. Good 2 itself
    // has an empty line.
    EXPECT_EQ(statistics.statistics.GoodTimeLine(1), std::vector<uint32_t>{5});
    EXPECT_TRUE(statistics.statistics.GoodTimeLine(2).empty());
    ASSERT_EQ(statistics.statistics.researchedTechnologies.size(), 1u);
    EXPECT_EQ(statistics.statistics.researchedTechnologies[0].time, 42);
    statistics.colorR = 99;
    EXPECT_FALSE(m_gui->GetPlayerStatistics(9, statistics));
    EXPECT_EQ(statistics.colorR, 99);
}

TEST_F(GuiInterface, GameResultLinesAreCopiesOfTheSnapshot) {
    // The game result is shared static state, so anything left by an earlier test has to go first.
    GGL::CGameResult::Clear();
    Player(2).playerNameStringRaw = "Harald";
    Player(2).playerColorB = 7;
    Player(2).statistics.timeLines[GGL::CGameStatistics::SerfTimeLine].amounts = {3};
    // Takes the snapshot. The amount is changed from 3 to 4 right after it, and the line read
    // below must still show 3.
    GGL::CGameResult::Collect();
    Player(2).statistics.timeLines[GGL::CGameStatistics::SerfTimeLine].amounts = {4};
    GGL::SGUIGameResultPlayer line;
    ASSERT_TRUE(GGL::GetGameResultPlayer(2, line));
    EXPECT_EQ(line.name, "Harald");
    EXPECT_EQ(line.colorB, 7u);
    ASSERT_TRUE(line.hasStatistics);
    EXPECT_EQ(line.statistics.timeLines[GGL::SGUIStatistics::SerfTimeLine], std::vector<uint32_t>{3});
    line.name = "kept";
    for (int32_t player : {0, 9, -1})
        EXPECT_FALSE(GGL::GetGameResultPlayer(player, line)) << player;
    // After clearing, even a valid player has no result line, and the record passed in is left
    // alone.
    GGL::CGameResult::Clear();
    EXPECT_FALSE(GGL::GetGameResultPlayer(2, line));
    EXPECT_EQ(line.name, "kept");
}

TEST_F(GuiInterface, ResourceInfoOfAMineOverAPileIsThePiles) {
    const uint32_t pileId = Create(PileType(), {2000.0f, 2000.0f}, 0, 0);
    auto* pile = GGL::CResourceDoodad::FromEntity(EGL::GetEntityByID(pileId));
    ASSERT_NE(pile, nullptr);
    pile->SetResourceType(StoneRaw);
    pile->SetAmount(250);
    // Placed beside the pile: a building placed over it would clear it away.
    const uint32_t mine = Create(m_finishedType, {4000.0f, 4000.0f});
    // Ties the pile to the mine by hand, once as the ground it stands on and once as the resource
    // it digs. The base lookup and the mine display below rely on these links.
    EGL::AttachEntity(&EGL::GetEntityByID(mine)->GetAttachable(), GGL::ATTACHMENT_BUILDING_BASE, pileId, 0, 0);
    EGL::AttachEntity(&EGL::GetEntityByID(mine)->GetAttachable(), GGL::ATTACHMENT_MINE_RESOURCE, pileId, 0, 0);
    GGL::SGUIResourceInfo info;
    // The caller puts the entity's ID into the record and the query fills in the rest around it.
    info.entityId = mine;
    m_gui->GetResourceInfo(info);
    EXPECT_EQ(info.amount, 250);
    EXPECT_EQ(info.good, StoneRaw);
    EXPECT_EQ(m_gui->GetBuildingBase(mine), pileId);
    // Asked about the pile itself, the query returns the pile, so the caller need not know which
    // of the two was picked.
    EXPECT_EQ(m_gui->GetBuildingBase(pileId), pileId);

    GGL::SGUIEntityInfo entity;
    entity.entityId = pileId;
    m_gui->GetEntityInfo(1, entity);
    EXPECT_TRUE(entity.showsMine);
    // The query replaced the ID: the pile was asked for, but the record now describes the mine on
    // it. Code that needs the first ID has to keep it elsewhere.
    EXPECT_EQ(entity.entityId, mine);
    EXPECT_EQ(entity.building, &Building(mine));
}

TEST_F(GuiInterface, EntityInfoOfBuildingsFillsTheirMembersAndKeepsTheOthers) {
    const uint32_t site = GGL::CreateBuildingEntity({3000.0f, 3000.0f}, 0.0f, m_type, 1);
    GGL::CBuilding* unfinished = Site(site).GetBuilding();
    // Sets the progress only, yet the health fraction is expected to read a quarter as well.
    unfinished->SetConstructionProgress(0.25f);
    const uint32_t finished = Create(m_finishedType, {5000.0f, 5000.0f});
    Building(finished).SetHealth(Building(finished).GetMaxHealth() / 2);

    GGL::SGUIEntityInfo info;
    info.entityId = site;
    // Markers for members that belong to other kinds of entities. Two of them must survive and the
    // keg value must be cleared.
    info.scriptInformation = 77;
    info.workValue = 3.5f;
    info.kegValue = 9;
    m_gui->GetEntityInfo(1, info);
    // As with the pile, the ID in the record is changed, here from the site to its building.
    EXPECT_EQ(info.entityId, unfinished->GetID());
    EXPECT_EQ(info.building, unfinished);
    EXPECT_EQ(info.constructionSite, &Site(site));
    EXPECT_EQ(info.unit, nullptr);
    EXPECT_FLOAT_EQ(info.healthFraction, 0.25f);
    EXPECT_FLOAT_EQ(info.constructionProgress, 0.25f);
    EXPECT_EQ(info.maxWorkers, 3);
    EXPECT_EQ(info.siteValue, 2);
    EXPECT_EQ(info.sizeValue, 600.0f);
    EXPECT_EQ(info.kegValue, 0) << "cleared";
    EXPECT_EQ(info.scriptInformation, 77) << "kept";
    EXPECT_EQ(info.workValue, 3.5f) << "kept";

    GGL::SGUIEntityInfo done;
    done.entityId = finished;
    m_gui->GetEntityInfo(1, done);
    EXPECT_EQ(done.building, &Building(finished));
    EXPECT_EQ(done.constructionSite, nullptr);
    EXPECT_FLOAT_EQ(done.healthFraction, 0.5f);
    EXPECT_EQ(done.maxWorkers, 2);
    EXPECT_FLOAT_EQ(done.constructionProgress, 1.0f);

    // An ID without an entity leaves the record as it was, so a caller that reuses a record would
    // still see the previous values.
    GGL::SGUIEntityInfo nothing;
    nothing.entityId = 0xFFFFFFu;
    nothing.healthFraction = 0.75f;
    m_gui->GetEntityInfo(1, nothing);
    EXPECT_EQ(nothing.entityId, 0xFFFFFFu);
    EXPECT_EQ(nothing.healthFraction, 0.75f);

    GGL::SGUIInfoBuilding shown;
    // Takes the record filled above and turns its pointers into plain values. The entities must
    // still exist at this point, since the pointers are followed.
    m_gui->GetInfoBuilding(info, shown);
    EXPECT_TRUE(shown.hasBuilding);
    EXPECT_EQ(shown.buildingId, unfinished->GetID());
    EXPECT_EQ(shown.buildingPlayer, 1);
    EXPECT_EQ(shown.buildingType, unfinished->GetType());
    EXPECT_TRUE(shown.hasConstructionSite);
    EXPECT_EQ(shown.sitePosition.x, Site(site).GetPosition().x);
    EXPECT_EQ(shown.sitePosition.y, Site(site).GetPosition().y);
    GGL::SGUIInfoBuilding finishedShown;
    m_gui->GetInfoBuilding(done, finishedShown);
    EXPECT_EQ(finishedShown.buildingId, finished);
    EXPECT_FALSE(finishedShown.hasConstructionSite);
    GGL::SGUIInfoBuilding none;
    none.buildingId = 5;
    // This record has no building, so only the flag is meaningful; the ID keeps its old value and
    // has to be ignored.
    m_gui->GetInfoBuilding(nothing, none);
    EXPECT_FALSE(none.hasBuilding);
    EXPECT_EQ(none.buildingId, 5u) << "kept";
}

TEST_F(GuiInterface, EntityInfoOfAUnitWithoutMaxHealthHasFractionZero) {
    // A maximum of 0 would make health divided by maximum undefined; the fraction has to come out
    // as 0.
    const uint32_t unit = Create(DorvainType(0), {1000.0f, 1000.0f});
    ASSERT_NE(GGL::CDorvain::FromEntity(EGL::GetEntityByID(unit)), nullptr);
    GGL::SGUIEntityInfo info;
    info.entityId = unit;
    info.overtime = true;
    m_gui->GetEntityInfo(1, info);
    EXPECT_EQ(info.healthFraction, 0.0f);
    EXPECT_EQ(info.heroResurrectionTime, 1.0f) << "a unit down shows the rules' resurrection time";
    EXPECT_EQ(info.building, nullptr);
    EXPECT_TRUE(info.overtime) << "kept";
}

// Units whose behaviours answer the role queries: the info panel shows the
// role's members and keeps the rest.
TEST_F(GuiInterface, EntityInfoOfUnitsFollowsTheirRole) {
    struct Row {
        const char* name;
        // The query that makes the unit take the role when answered with 1; 0 stands for no role.
        uint32_t roleQuery;
        bool worker;
        bool serf;
        bool leader;
    };
    const Row rows[] = {
        {"plain unit", 0, false, false, false},
        {"worker", 0x18003, true, false, false},
        {"serf", 0x18002, false, true, false},
        {"leader", 0x18004, false, false, true},
    };
    // All rows share one unit type, so the differences between them come from the answered queries
    // alone.
    const uint32_t type = DorvainType();
    for (const Row& row : rows) {
        const uint32_t unit = Create(type, {1000.0f, 1000.0f});
        ASSERT_NE(GGL::CDorvain::FromEntity(EGL::GetEntityByID(unit)), nullptr) << row.name;
        // Only the role differs from row to row. The work, keg and lifespan answers below are
        // given to each unit, which shows that the role decides what is displayed and not the mere
        // presence of a value.
        if (row.roleQuery != 0)
            Answer(unit, row.roleQuery, 1.0f);
        Answer(unit, 0x1301A, 40.0f);       // work time
        Answer(unit, 0x1301B, 10.0f);       // work time left
        Answer(unit, 0x10112, 1.0f);        // keg placer: done, then
        Answer(unit, 0x10113, 0.5f);        // the second progress
        Answer(unit, 0x1602A, 8.0f);        // lifespan
        Answer(unit, 0x16029, 2.0f);        // seconds left
        GGL::SGUIEntityInfo info;
        info.entityId = unit;
        // -1 cannot come from a real fraction, so it marks the members that were not written.
        info.workTimeFraction = -1.0f;
        info.kegPlacerProgress = -1.0f;
        info.constructionProgress = 0.125f;
        m_gui->GetEntityInfo(1, info);
        EXPECT_EQ(info.unit, GGL::CDorvain::FromEntity(EGL::GetEntityByID(unit))) << row.name;
        EXPECT_EQ(info.building, nullptr) << row.name;
        EXPECT_EQ(info.isWorker, row.worker) << row.name;
        EXPECT_EQ(info.isSerf, row.serf) << row.name;
        EXPECT_EQ(info.isLeader, row.leader) << row.name;
        EXPECT_FALSE(info.isSoldier) << row.name;
        EXPECT_FLOAT_EQ(info.healthFraction, 1.0f) << row.name;
        // Two of eight seconds are left, which gives 0.25; this one is shown whatever the role is.
        EXPECT_FLOAT_EQ(info.lifespanFraction, 0.25f) << row.name;
        // Ten of forty are left, again 0.25, but only the worker row gets it and the others keep
        // their marker.
        EXPECT_FLOAT_EQ(info.workTimeFraction, row.worker ? 0.25f : -1.0f) << row.name;
        // The first progress is answered with 1, which means done, so the second one is shown:
        // 0.5, and only for the leader.
        EXPECT_FLOAT_EQ(info.kegPlacerProgress, row.leader ? 0.5f : -1.0f) << row.name;
        EXPECT_EQ(info.sizeValue, 200.0f) << row.name;
        EXPECT_EQ(info.experienceLevel, 0) << row.name;
        EXPECT_EQ(info.constructionProgress, 0.125f) << row.name << ": kept";
        // The single questions must agree with the flags of the panel, as both rest on the same
        // role queries.
        EXPECT_EQ(m_gui->IsWorker(unit), row.worker) << row.name;
        EXPECT_EQ(m_gui->IsSerf(unit), row.serf) << row.name;
        EXPECT_EQ(m_gui->IsLeader(unit), row.leader) << row.name;
        EXPECT_TRUE(m_gui->IsDorvain(unit)) << row.name;
    }
}

// Asking leaves the unit's profile cache as the game left it: the logic's
// next question is answered from the state at that time, not at the GUI's.
TEST_F(GuiInterface, EntityInfoLeavesTheProfileCacheAlone) {
    const uint32_t leader = Create(DorvainType(), {1000.0f, 1000.0f});
    Answer(leader, 0x18004, 1.0f);
    int soldiers = 3;
    // Reads the count through a reference, so the test can change the answer after the handler is
    // attached. The variable has to live as long as queries may arrive, and the cast expects an
    // integer query.
    struct CSoldiers final : EGL::IEventHandler {
        explicit CSoldiers(int& count) : count(count) {}
        void Handle(QN::CEvent* event) override { static_cast<EGL::CEventGetValueInt*>(event)->SetValue(count); }
        int& count;
    };
    EGL::GetEntityByID(leader)->AddEventHandler(0x15016, new CSoldiers(soldiers));
    GGL::SGUIEntityInfo info;
    info.entityId = leader;
    m_gui->GetEntityInfo(1, info);
    EXPECT_EQ(info.soldierCount, 3);
    // The answer changes after the panel has been filled. Had the GUI query stored its 3 in the
    // profile, the next line would still get 3 and not 5.
    soldiers = 5;
    GGL::CEntityProfile& profile = GGL::CDorvain::FromEntity(EGL::GetEntityByID(leader))->GetProfile();
    EXPECT_EQ(profile.Modify(GGL::CEntityProfile::Soldiers, 0.0f), 5.0f);
}

// A market's trade progress shows while neither upgrade nor research does.
TEST_F(GuiInterface, EntityInfoOfAMarketShowsItsTradeProgress) {
    struct Row {
        float trade;
        float shown;
    };
    // A trade at 0.4 is shown as it is; one that has reached 1 is finished and shown as 0.
    for (const Row& row : {Row{0.4f, 0.4f}, Row{1.0f, 0.0f}}) {
        const uint32_t market = Create(m_finishedType, {3000.0f, 3000.0f});
        Answer(market, 0x17009, row.trade);
        Answer(market, 0x1702A, 1.0f);
        GGL::SGUIEntityInfo info;
        info.entityId = market;
        m_gui->GetEntityInfo(1, info);
        EXPECT_FLOAT_EQ(info.progress, row.shown) << row.trade;
        EXPECT_TRUE(info.isMerchant);
        // A running upgrade takes the place of the trade progress, both for the unfinished and for
        // the finished trade.
        Building(market).upgradeProgress = 0.3f;
        m_gui->GetEntityInfo(1, info);
        EXPECT_FLOAT_EQ(info.progress, 0.3f) << row.trade;
        // Removes the market so that the next row can put its own on the same spot.
        EGL::GetEntityByID(market)->Kill(false);
    }
}

TEST_F(GuiInterface, TaskListIdsAndStaffingWithoutBuildings) {
    GGL::COPEInterface* ope = m_logic->GetOPEInterface();
    ASSERT_NE(ope, nullptr);
    // Filled beforehand to show that the call replaces the contents and does not append to them.
    std::vector<uint32_t> ids{5, 6};
    const uint32_t lists = m_world->GetTaskListMgr().GetTaskListCount();
    ope->GetTaskListIDs(ids);
    // List 0 is counted but not returned. The test for zero keeps the unsigned subtraction from
    // wrapping round when there are no lists.
    ASSERT_EQ(ids.size(), lists > 0 ? lists - 1 : 0u);
    if (lists <= 1) {
        EXPECT_TRUE(ids.empty());
    }
    std::vector<std::string> names;
    EXPECT_FALSE(ope->GetTaskNames(names).empty());
    EXPECT_EQ(ope->GetTaskIDByName("TASK_NO_SUCH_TASK"), 0u);
    EXPECT_EQ(m_gui->GetPrincipalTaskOfTaskList("TL_NO_SUCH_LIST"), 0u);
    // A null name is answered like an unknown one, with 0.
    EXPECT_EQ(m_gui->GetPrincipalTaskOfTaskList(nullptr), 0u);
    EXPECT_EQ(m_gui->GetPrincipalTaskID(nullptr), 0u);

    const uint32_t unit = Create(UnitType(), {1000.0f, 1000.0f}, 0, 2);
    // With no building to staff, the call must not change the game state; the checksum is compared
    // before and after it to show that.
    uint32_t checksum = 0;
    m_logic->GetSyncChecksum(&checksum);
    EXPECT_EQ(ope->StaffNearestBuilding(), 0u);
    uint32_t after = 0;
    m_logic->GetSyncChecksum(&after);
    EXPECT_EQ(after, checksum);
    EXPECT_EQ(EGL::GetEntityByID(unit)->GetPosition().x, 1000.0f);
}

TEST_F(GuiInterface, StaffingTakesOnlyPlayerOnesUnitsOfTheWorkerType) {
    const uint32_t workerType = DorvainType();
    uint32_t type = 0;
    GGL::CGLBuildingProps& props = NewBuildingType(type);
    props.worker = workerType;
    props.maxWorkers = 4;
    // Relative to the building: at (3000, 3000) the door is at (3000, 2700), the position expected
    // of the worker below.
    props.doorPos = {0.0f, -300.0f};
    const uint32_t building = Create(type, {3000.0f, 3000.0f});
    const uint32_t farther = Create(type, {6000.0f, 6000.0f});
    const uint32_t own = Create(workerType, {1000.0f, 1000.0f}, 0, 1);
    // Same type and almost the same place as the first unit, but owned by player 2, so ownership
    // is all that sets it apart.
    const uint32_t foreign = Create(workerType, {1100.0f, 1000.0f}, 0, 2);
    GGL::COPEInterface* ope = m_logic->GetOPEInterface();
    // The building is returned even though nobody could be taken on, so a result other than 0 does
    // not mean that it was staffed.
    EXPECT_EQ(ope->StaffNearestBuilding(), building);
    // Without work task lists and no answer to 0x13009 nobody is taken.
    EXPECT_EQ(EGL::GetEntityByID(own)->GetPosition().x, 1000.0f);
    EXPECT_TRUE(Building(building).GetAttachedEntities(GGL::ATTACHMENT_WORKER_WORKPLACE).empty());

    // A worker that names its work list is put at the door and taken on.
    Answer(own, 0x13009, 1.0f);
    // The foreign unit gets the same answer, which leaves its owner as the only reason for passing
    // it over.
    Answer(foreign, 0x13009, 1.0f);
    EXPECT_EQ(ope->StaffNearestBuilding(), building);
    EXPECT_EQ(EGL::GetEntityByID(own)->GetPosition().x, 3000.0f);
    EXPECT_EQ(EGL::GetEntityByID(own)->GetPosition().y, 2700.0f);
    // The worker is linked to the building twice: as employed there and as having entered it.
    EXPECT_EQ(Building(building).GetAttachedEntities(GGL::ATTACHMENT_WORKER_WORKPLACE), std::vector<uint32_t>{own});
    EXPECT_EQ(Building(building).GetAttachedEntities(GGL::ATTACHMENT_DORVAIN_ENTERED_BUILDING),
              std::vector<uint32_t>{own});
    EXPECT_EQ(EGL::GetEntityByID(foreign)->GetPosition().x, 1100.0f);
    // The building farther away has free places too, but a single call serves just the nearest
    // one.
    EXPECT_TRUE(Building(farther).GetAttachedEntities(GGL::ATTACHMENT_WORKER_WORKPLACE).empty());
}

}  // namespace

}  // namespace EntitiesTest
