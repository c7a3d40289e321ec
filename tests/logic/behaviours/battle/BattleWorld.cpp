/*
 * Builds a small game for battle tests without the real game data: the constructor writes task
 * lists into a temporary folder, registers names with ID managers, fills unit, building, effect
 * and damage props in code, then creates a game logic on top. The order matters, because props
 * look their ids up by name and the game logic takes plain pointers to the props. Those props and
 * ID managers belong to the world object and outlive a single game, so SaveAndReload can release
 * the game and build another on the same data. Tests then place units with Create, advance with
 * Ticks and inspect results by entity id.
 */
#include "BattleWorld.h"

#include "core/ClassFactory.h"
#include "core/FileSystemMgr.h"
#include "logic/behaviours/battle/BattleBehavior.h"
#include "logic/behaviours/battle/BattleBehaviorProps.h"
#include "logic/behaviours/effects/ArrowEffect.h"
#include "logic/behaviours/effects/CannonBallEffect.h"
#include "logic/behaviours/effects/ProjectileEffectProps.h"
#include "logic/behaviours/workers/WorkerBattleBehavior.h"
#include "logic/behaviours/workers/WorkerBattleBehaviorProps.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/engine/Players.h"
#include "logic/engine/StaticEntry.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/WeatherHandler.h"
#include "logic/glue/TypeProps.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "tests/logic/world/StandInBehaviors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace BattleTest {

// A fighter alone in its group: the group's share of a hit (0x15023) is all its own.
class CLoneGroupBehavior : public EGL::CGLEBehavior {
public:
    // LoneGroup writes this id into behaviorClass, which is how the props lead to this class.
    static constexpr uint32_t ClassId = 0x7E57B471;
    static constexpr uint32_t GroupDamage = 0x15023;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t id) override {
        // The base class keeps its own handlers; the group damage handler comes on top of them.
        CGLEBehavior::AddHandlers(id);
        GetEntity()->AddEventHandler(GroupDamage, new EGL::TEventHandler<GroupDamage, QN::CEvent, CLoneGroupBehavior>(
                                                      this, &CLoneGroupBehavior::OnGroupDamage));
    }
    // The class has no fields of its own, so the base table describes it in full.
    static const QN::CFieldInfo* GetFieldTable() { return CGLEBehavior::GetFieldTable(); }

private:
    // The cast is unchecked: whoever sends GroupDamage must send a CEventValueInt. The value goes
    // to Hurt as it is, without being divided among members.
    void OnGroupDamage(QN::CEvent* event) {
        GetEntity()->Hurt(static_cast<EGL::CEventValueInt*>(event)->GetValue());
    }
};

}  // namespace BattleTest

// Stands at global scope with the qualified name, which is why the namespace is closed before it
// and opened again after it.
QN_REGISTER_CLASS(BattleTest::CLoneGroupBehavior);

namespace BattleTest {

namespace {

// Fixed numbers, because tests select an effect by writing 1 or 2 straight into
// projectileEffectId.
constexpr uint32_t ArrowType = 1;
constexpr uint32_t BallType = 2;
constexpr int32_t WallColumn = 30;

// The name goes into the XML unescaped, so it has to be a plain task name.
std::string Task(const char* name) {
    return std::string("<Task classname=\"EGL::CGLETaskArgs\"><TaskType>") + name + "</TaskType></Task>\n";
}

// Keeps the order of the names, so the file lists the tasks in the order given here.
std::string List(std::initializer_list<const char*> tasks) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CGLETaskList>\n";
    for (const char* task : tasks)
        xml += Task(task);
    return xml + "</CGLETaskList>\n";
}

// Makes new props at each call, since every unit type takes over its own. Plain base props are
// enough: CLoneGroupBehavior reads no settings.
std::unique_ptr<EGL::CGLEBehaviorProps> LoneGroup() {
    auto group = std::make_unique<EGL::CGLEBehaviorProps>();
    group->behaviorClass = CLoneGroupBehavior::ClassId;
    return group;
}

// The part that all person units share. Callers add categories and a battle behaviour before
// handing the result to SetProps; "PU_Dummy" uses it unchanged and so cannot fight.
std::unique_ptr<GGL::CGLDorvainProps> UnitProps(int32_t health, uint32_t armorClass, int32_t armor) {
    auto unit = std::make_unique<GGL::CGLDorvainProps>();
    unit->entityClass = GGL::CDorvain::ClassId;
    unit->accessCategory = 1;
    unit->maxHealth = health;
    unit->armorClass = armorClass;
    unit->armorAmount = armor;
    unit->exploration = 20.0f;
    auto movement = std::make_unique<EGL::CMovementBehaviorProps>();
    movement->behaviorClass = EGL::CStraightMovementBehavior::ClassId;
    movement->speed = 300.0f;
    movement->rotationSpeed = 18.0f;
    unit->AddBehaviorProps(std::move(movement));
    return unit;
}

// A template so that the worker's own props class is filled by the same code as the fighters'.
// What is not set here, such as damageClass or the random bonus, keeps the default of the props
// unless the caller sets it.
template <class Props>
std::unique_ptr<Props> BattleProps(uint32_t behaviorClass, uint32_t list, int32_t damage, float range) {
    auto battle = std::make_unique<Props>();
    battle->behaviorClass = behaviorClass;
    battle->battleTaskList = list;
    battle->damageAmount = damage;
    battle->maxRange = range;
    return battle;
}

// Factors are stored from index 0 while armour classes count from 1, so armour class 3 reads the
// third value: 1.5 in damage class 1. The list must not be longer than the factors array, as
// nothing checks it.
std::unique_ptr<GGL::CDamageClassProps> DamageClass(std::initializer_list<float> factors) {
    auto props = std::make_unique<GGL::CDamageClassProps>();
    int i = 0;
    for (float f : factors)
        props->factors[i++] = f;
    return props;
}

}  // namespace

CBattleWorld::CBattleWorld(bool wall) : m_wall(wall) {
    m_dir.WriteFile("Data/Config/Logic.xml", "<root/>");
    m_taskLists = QN::CIDManagerEx::Create();
    // The names are added with 0 and their ids read back through ListId, so no test depends on a
    // particular number.
    for (const char* name : {"TL_BATTLE", "TL_BATTLE_BOW", "TL_QUIET"})
        m_taskLists->AddID(name, 0);
    EGL::SetIDTable(EGL::EIDTable::TaskLists, m_taskLists);
    // The static task list ids find their names in the table published just above, so this has to
    // follow SetIDTable.
    EGL::StaticTaskListList().ResolveAll();
    const auto list = [&](const char* name, const std::string& xml) {
        m_dir.WriteFile(std::string("Data/Config/TaskLists/") + name + ".xml", xml);
    };
    // The melee list ends a swing with TASK_HURT, which deals the hit directly. The bow list has
    // TASK_FIRE_PROJECTILE in that role, and the damage travels with the projectile.
    list("TL_BATTLE", List({"TASK_RESET_TASK_LIST_TIMER", "TASK_MOVE_TO_TARGET", "TASK_CHECK_RANGE",
                            "TASK_SET_ORIENTATION_TO_TARGET", "TASK_RESOLVE_BATTLE_COLLISION",
                            "TASK_SET_ATTACK_ANIM", "TASK_SET_LATEST_ATTACK_TURN", "TASK_HURT",
                            "TASK_BATTLE_WAIT_UNTIL"}));
    list("TL_BATTLE_BOW", List({"TASK_RESET_TASK_LIST_TIMER", "TASK_MOVE_TO_TARGET", "TASK_CHECK_RANGE",
                                "TASK_SET_ORIENTATION_TO_TARGET", "TASK_SET_ATTACK_ANIM", "TASK_FIRE_PROJECTILE",
                                "TASK_BATTLE_WAIT_UNTIL"}));
    // None of the types below use this list; a test can give it to one through Props and ListId.
    list("TL_QUIET", List({"TASK_SET_LATEST_ATTACK_TURN"}));
    // The file system manager is a single global instance, so one that already exists is removed
    // before this world's folder is mounted.
    QN::CFileSystemMgr::DestroyInstance();
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.Path().string().c_str(), false, {});

    m_types = QN::CIDManagerEx::Create();
    for (const char* name : {"PU_Sword", "PU_Bow", "PU_Worker", "PU_Dummy", "PB_Target"})
        m_types->AddID(name, 0);
    m_categories = GGL::CreateEntityCategoryIDManager();
    EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_types);
    EGL::SetIDTable(EGL::EIDTable::EntityCategories, m_categories);
    m_props = std::make_unique<EGL::CGLEEntitiesProps>(m_types, m_categories);

    // With no bonus drawn, one sword deals another 12 * 1.5 - 2 = 16: the factor of damage class 1
    // against armour class 3 is applied first, the armour is subtracted after it.
    auto sword = UnitProps(200, 3, 2);
    for (const char* category : {"Military", "Melee", "Sword"})
        sword->categories.push_back(CategoryId(category));
    auto swordBattle = BattleProps<GGL::CBattleBehaviorProps>(GGL::CBattleBehavior::ClassId, ListId("TL_BATTLE"), 12,
                                                             150.0f);
    // An exclusive bound: the bonus is 0 to 3, never 4.
    swordBattle->maxRandomDamageBonus = 4;
    swordBattle->damageClass = 1;
    swordBattle->battleWaitUntil = 1000;
    sword->AddBehaviorProps(std::move(swordBattle));
    sword->AddBehaviorProps(LoneGroup());
    m_props->SetProps(TypeId("PU_Sword"), std::move(sword));

    auto bow = UnitProps(150, 2, 1);
    bow->categories.push_back(CategoryId("Military"));
    auto bowBattle = BattleProps<GGL::CBattleBehaviorProps>(GGL::CBattleBehavior::ClassId, ListId("TL_BATTLE_BOW"), 8,
                                                           1500.0f);
    bowBattle->damageClass = 2;
    bowBattle->missChance = 10;
    bowBattle->battleWaitUntil = 1500;
    bowBattle->projectileEffectId = ArrowType;
    bowBattle->projectileOffsetFront = 50.0f;
    bowBattle->projectileOffsetHeight = 150.0f;
    bow->AddBehaviorProps(std::move(bowBattle));
    bow->AddBehaviorProps(LoneGroup());
    m_props->SetProps(TypeId("PU_Bow"), std::move(bow));

    auto worker = UnitProps(100, 1, 0);
    worker->categories.push_back(CategoryId("Worker"));
    auto workerBattle = BattleProps<GGL::CWorkerBattleBehaviorProps>(GGL::CWorkerBattleBehavior::ClassId,
                                                                     ListId("TL_BATTLE"), 5, 150.0f);
    // Sets no damage class and adds no lone group, unlike the two soldiers.
    workerBattle->battleWaitUntil = 1500;
    worker->AddBehaviorProps(std::move(workerBattle));
    m_props->SetProps(TypeId("PU_Worker"), std::move(worker));

    m_props->SetProps(TypeId("PU_Dummy"), UnitProps(1000, 1, 0));

    auto building = std::make_unique<GGL::CGLBuildingProps>();
    building->entityClass = GGL::CBuilding::ClassId;
    building->accessCategory = 3;
    building->maxHealth = 1000;
    building->terrainPos1 = {-300.0f, -300.0f};
    building->terrainPos2 = {300.0f, 300.0f};
    building->blockingArea.push_back({{-200.0f, -200.0f}, {200.0f, 200.0f}});
    // Lies 100 units outside the terrain rectangle and 200 outside the blocked one, so a unit can
    // stand there.
    building->approachPos = {0.0f, -400.0f};
    m_props->SetProps(TypeId("PB_Target"), std::move(building));

    m_effectTypes = QN::CIDManagerEx::Create();
    m_effectTypes->AddID("FXArrow", ArrowType);
    m_effects = std::make_unique<EGL::CGLEEffectsProps>(m_effectTypes);
    auto arrow = std::make_unique<GGL::CArrowEffectProps>();
    arrow->effectClass = GGL::CArrowEffect::ClassId;
    arrow->speed = 1000.0f;
    // Matches the bow's damageAmount; a projectile record can carry its own value in
    // overrideDamage.
    arrow->damage = 8;
    m_effects->SetProps(ArrowType, std::move(arrow));
    m_effectTypes->AddID("FXBall", BallType);
    auto ball = std::make_unique<GGL::CCannonBallEffectProps>();
    ball->effectClass = GGL::CCannonBallEffect::ClassId;
    ball->speed = 1000.0f;
    ball->damage = 30;
    ball->radius = 300.0f;
    m_effects->SetProps(BallType, std::move(ball));
    // Comes after both effects are set, so that the arrow and the ball are both included.
    m_effects->ComputeDurationTurns();

    // Damage class n is found at index n, so index 0 needs a placeholder for the real classes to
    // start at 1.
    m_damageClasses.props.push_back(nullptr);
    m_damageClasses.props.push_back(DamageClass({1.0f, 1.0f, 1.5f, 0.75f, 1.0f, 1.0f, 1.0f}));
    m_damageClasses.props.push_back(DamageClass({1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}));

    // The map is made here and not in MakeGame, because after a reload it comes from the save.
    // Diplomacy needs the players and the wall needs the landscape, so both follow NewMap.
    MakeGame();
    world->NewMap(64, 64);
    SetDiplomacy();
    DrawWall();
}

// Tears down from user to used: the game holds plain pointers to the props, and the props were
// built on the ID managers. The global tables are cleared and the static ids resolved again before
// the managers are released, so that no global keeps pointing at this world's managers and the
// next world starts afresh.
CBattleWorld::~CBattleWorld() {
    game->Release();
    m_props.reset();
    m_effects.reset();
    EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
    EGL::SetIDTable(EGL::EIDTable::TaskLists, nullptr);
    EGL::SetIDTable(EGL::EIDTable::EntityCategories, nullptr);
    GGL::PublishEntityCategoryIDs(nullptr);
    EGL::ResolveStaticIDs();
    EGL::StaticTaskListList().ResolveAll();
    m_types->Release();
    m_categories->Release();
    m_taskLists->Release();
    m_effectTypes->Release();
    QN::CFileSystemMgr::DestroyInstance();
}

// Also runs on every reload, so it must not assume a first start. It replaces `game` and `world`;
// copies of the old pointers are invalid afterwards.
void CBattleWorld::MakeGame() {
    GGL::SGameLogicInitData init;
    init.entitiesProps = m_props.get();
    init.effectTypeProps = m_effects.get();
    init.damageClassTable = &m_damageClasses;
    game = GGL::CGLGameLogic::Create(init);
    if (!game) {
        ADD_FAILURE() << "no game logic";
        // Nothing can go on without a game, and a constructor has no result to return, so the
        // reason is logged and the process ends.
        std::abort();
    }
    world = &game->GetEngine();
    // Logic.xml is an empty root, so the values the tests count on have to be set for each new
    // game.
    SetRules();
}

// Sets each relation from both sides, since either player keeps its own state. Players 5 to 8
// exist but keep the default towards player 1. SaveAndReload does not call this, so relations
// after a reload are those that Load brings back.
void CBattleWorld::SetDiplomacy() {
    for (int player = 1; player <= 8; ++player)
        world->GetPlayers()->AddPlayer(player);
    for (int other : {2, 3, 4}) {
        const int32_t state = other == 2 ? GGL::DiplomacyHostile
                              : other == 3 ? GGL::DiplomacyFriendly
                                           : GGL::DiplomacyNeutral;
        game->GetPlayerManager().GetPlayer(1)->GetDiplomacy().SetState(other, state);
        game->GetPlayerManager().GetPlayer(other)->GetDiplomacy().SetState(1, state);
    }
}

void CBattleWorld::SetRules() {
    GGL::CLogicProperties& rules = Rules();
    rules.civilianDefenseRadius = 1000.0f;
    rules.militaryDefendRange = 1500.0f;
    rules.attackMoveRange = 2000.0f;
    rules.weatherExplorationBuildingRainFactor = 0.5f;
    rules.weatherExplorationBuildingSnowFactor = 0.5f;
    rules.weatherMissChanceChangeRain = 10;
    rules.militaryRecentlyAttackedTime = 2000;
}

void CBattleWorld::DrawWall() {
    if (!m_wall)
        return;
    EGL::CGLELandscape& land = *world->GetLandscape();
    // Has to cover all 64 rows made by NewMap; a single open cell would join the two sides.
    for (int32_t y = 0; y < 64; ++y)
        land.SetCellBlocking(WallColumn, y, EGL::CGrid::Blocked);
    // The tiling is derived from the blocked cells, so it is rebuilt once the whole column is set.
    land.BuildTiling();
}

uint32_t CBattleWorld::Create(const char* type, EGL::C2DVector at, int player) {
    EGL::CGLEEntityCreator creator;
    creator.type = TypeId(type);
    creator.position = at;
    creator.playerId = player;
    return world->CreateEntity(creator, true);
}

// Look entities up again after SaveAndReload: pointers from before belong to the released game.
EGL::CGLEEntity* CBattleWorld::Entity(uint32_t id) const {
    return EGL::GetEntityByID(id);
}

// Returns the first behaviour that is a CBattleBehavior or derives from it. An unknown id gives a
// null entity, which skips the loop and ends in the same failure as a unit that cannot fight.
GGL::CBattleBehavior& CBattleWorld::Battle(uint32_t id) const {
    EGL::CGLEEntity* entity = Entity(id);
    for (size_t i = 0; entity && i < entity->GetBehaviorCount(); ++i)
        if (auto* battle = dynamic_cast<GGL::CBattleBehavior*>(entity->GetBehavior(i)))
            return *battle;
    ADD_FAILURE() << "no battle behaviour on " << id;
    std::abort();
}

// The props are shared by all units of the type, so a change also concerns units already placed.
// Values a unit has cached need its profile marked dirty as well.
EGL::CGLEEntityProps& CBattleWorld::TypeProps(const char* type) {
    EGL::CGLEEntityProps* props = m_props->GetProps(TypeId(type));
    if (!props) {
        ADD_FAILURE() << "no type " << type;
        std::abort();
    }
    return *props;
}

GGL::CBattleBehaviorProps& CBattleWorld::Props(const char* type) {
    for (const auto& behavior : TypeProps(type).GetBehaviorProps())
        if (auto* battle = dynamic_cast<GGL::CBattleBehaviorProps*>(behavior.get()))
            return *battle;
    ADD_FAILURE() << "no battle props on " << type;
    std::abort();
}

// SaveAndReload runs SetRules again, so a test's change to one of the values set there is lost on
// reload.
GGL::CLogicProperties& CBattleWorld::Rules() {
    return *GGL::GetLogicProperties();
}

uint32_t CBattleWorld::ListId(const char* name) const {
    return m_taskLists->GetIDByName(name);
}

uint32_t CBattleWorld::TypeId(const char* name) const {
    return m_types->GetIDByName(name);
}

uint32_t CBattleWorld::CategoryId(const char* name) const {
    return m_categories->GetIDByName(name);
}

void CBattleWorld::SetWeather(int32_t state) {
    game->GetWeatherHandler()->SetWeatherState(state);
}

// A missing holder and a holder without such a link both give 0. With several links of the type,
// the first one counts.
uint32_t CBattleWorld::Held(uint32_t holder, uint32_t attachmentType) const {
    EGL::CGLEEntity* entity = Entity(holder);
    return entity ? EGL::GetFirst(entity->GetAttachable().LinksToEntities(), attachmentType) : 0;
}

// Gives -1 when the entity no longer exists, so a check for less than full health also holds for a
// unit that died and was removed.
int32_t CBattleWorld::Health(uint32_t id) const {
    const EGL::CGLEEntity* entity = Entity(id);
    return entity ? entity->GetHealth() : -1;
}

uint32_t CBattleWorld::Seed() const {
    return world->GetRandomSeed();
}

void CBattleWorld::Ticks(int turns) {
    for (int i = 0; i < turns; ++i)
        game->Tick();
}

uint32_t CBattleWorld::Checksum() {
    uint32_t checksum = 0;
    game->GetSyncChecksum(&checksum);
    return checksum;
}

bool CBattleWorld::SaveAndReload() {
    // Counts up for each save (Save1, Save2), so a later save never mixes with the files of an
    // earlier one.
    const std::filesystem::path folder = m_dir.Path() / ("Save" + std::to_string(++m_saves));
    std::filesystem::create_directories(folder);
    // A failed save leaves the running game untouched; past this point the old game is gone, even
    // if loading fails.
    if (!game->Save(folder.string().c_str()))
        return false;
    game->Release();
    MakeGame();
    const bool loaded = game->Load(folder.string().c_str());
    // Blocks the wall cells again in the new landscape; without `wall` this does nothing.
    DrawWall();
    return loaded;
}

}  // namespace BattleTest
