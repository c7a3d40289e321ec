// 200 against 200 (on each side 100 swordsmen and 100 archers): one
// game-logic turn of a running battle. The fighters carry a stand-in group
// that takes the group's share of a hit alone, with health enough that the
// battle goes on for the whole run. Allocations per turn are reported, never
// asserted; those of target handling (the battle tasks and states, the
// damage rule, attachments to targets) are counted apart.
#include "core/ClassFactory.h"
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "logic/behaviours/battle/BattleBehavior.h"
#include "logic/behaviours/battle/BattleBehaviorProps.h"
#include "logic/behaviours/effects/ArrowEffect.h"
#include "logic/behaviours/effects/ProjectileEffectProps.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/EffectProps.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/engine/Players.h"
#include "logic/engine/StaticEntry.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "support/AllocationCounter.h"
#include "tests/logic/world/StandInBehaviors.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace BattleBench {

// The group's share of a hit (0x15023) goes to the fighter itself.
class CLoneGroupBehavior : public EGL::CGLEBehavior {
public:
    // Fighter stores this id in behaviorClass, which is how the engine knows which class to create
    // for the group.
    static constexpr uint32_t ClassId = 0x7E57B472;
    static constexpr uint32_t GroupDamage = 0x15023;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // Runs the base class's registration first, then ties the group damage event of the owning
    // entity to OnGroupDamage. Without this handler the group's share of a hit would not reach the
    // fighter's health through this class.
    void AddHandlers(uint32_t id) override {
        CGLEBehavior::AddHandlers(id);
        GetEntity()->AddEventHandler(GroupDamage, new EGL::TEventHandler<GroupDamage, QN::CEvent, CLoneGroupBehavior>(
                                                      this, &CLoneGroupBehavior::OnGroupDamage));
    }
    // The class has no fields of its own, so the base table describes it completely.
    static const QN::CFieldInfo* GetFieldTable() { return CGLEBehavior::GetFieldTable(); }

private:
    // The cast is unchecked: whoever sends GroupDamage must send a CEventValueInt, as any other
    // event type would be read as the wrong object.
    void OnGroupDamage(QN::CEvent* event) { GetEntity()->Hurt(static_cast<EGL::CEventValueInt*>(event)->GetValue()); }
};

}  // namespace BattleBench

// Makes the class known by its ClassId; it stands outside the namespace and so uses the full name.
QN_REGISTER_CLASS(BattleBench::CLoneGroupBehavior);

namespace BattleBench {
namespace {

// Each pass of the placing loop adds two fighters to a side, so 100 gives 200 a side and 400 in
// all, with or without archers.
constexpr int PerKind = 100;

// Writes a task list in the engine's XML form, one Task element for each name and in the order
// given, which is the order of the steps in an attack. An empty list gives a CGLETaskList without
// tasks.
std::string List(std::initializer_list<const char*> tasks) {
    std::string xml = "<CGLETaskList>";
    for (const char* task : tasks)
        xml += std::string("<Task classname=\"EGL::CGLETaskArgs\"><TaskType>") + task + "</TaskType></Task>";
    return xml + "</CGLETaskList>";
}

// Owns a complete small game: temporary config files, id tables, properties, the logic and two
// hostile armies. The constructor builds them in order of dependence and leaves every fighter with
// a target and in battle, so that Tick or HandleTargets can be called at once. Id tables and the
// file system are global to the process, so two of these objects must not exist at the same time.
class CBattleBench {
public:
    // With archers: 100 swordsmen and 100 archers a side, the fronts 600
    // apart; without: 200 swordsmen a side, face to face in range.
    explicit CBattleBench(bool archers) {
        // The process id in the name keeps two runs at the same time from writing to, or deleting,
        // each other's files.
        m_dir = std::filesystem::temp_directory_path() / ("qn_battle_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir / "Data/Config/TaskLists");
        std::ofstream(m_dir / "Data/Config/Logic.xml") << "<root/>";
        m_lists = QN::CIDManagerEx::Create();
        // Registers the name and writes the file of the same name together, since a task list is
        // found by its name. The id is not assumed anywhere: Fighter asks for it by name.
        const auto list = [&](const char* name, const std::string& xml) {
            m_lists->AddID(name, 0);
            std::ofstream(m_dir / "Data/Config/TaskLists" / (std::string(name) + ".xml")) << xml;
        };
        // The swordsman's cycle: walk up, check the range, turn, settle collisions, strike with
        // TASK_HURT and wait. The archer's list below replaces the strike with
        // TASK_FIRE_PROJECTILE and leaves out the collision step and the latest attack turn.
        list("TL_MELEE", List({"TASK_RESET_TASK_LIST_TIMER", "TASK_MOVE_TO_TARGET", "TASK_CHECK_RANGE",
                               "TASK_SET_ORIENTATION_TO_TARGET", "TASK_RESOLVE_BATTLE_COLLISION",
                               "TASK_SET_ATTACK_ANIM", "TASK_SET_LATEST_ATTACK_TURN", "TASK_HURT",
                               "TASK_BATTLE_WAIT_UNTIL"}));
        list("TL_RANGED", List({"TASK_RESET_TASK_LIST_TIMER", "TASK_MOVE_TO_TARGET", "TASK_CHECK_RANGE",
                                "TASK_SET_ORIENTATION_TO_TARGET", "TASK_SET_ATTACK_ANIM", "TASK_FIRE_PROJECTILE",
                                "TASK_BATTLE_WAIT_UNTIL"}));
        // The table has to be set before ResolveAll, which looks up the static task lists in it.
        EGL::SetIDTable(EGL::EIDTable::TaskLists, m_lists);
        EGL::StaticTaskListList().ResolveAll();
        // Any earlier instance is dropped first, so the new one starts without directories that
        // someone else added.
        QN::CFileSystemMgr::DestroyInstance();
        QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.string().c_str(), false, {});

        m_types = QN::CIDManagerEx::Create();
        for (const char* name : {"PU_Sword", "PU_Bow"})
            m_types->AddID(name, 0);
        m_categories = GGL::CreateEntityCategoryIDManager();
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_types);
        EGL::SetIDTable(EGL::EIDTable::EntityCategories, m_categories);
        m_props = std::make_unique<EGL::CGLEEntitiesProps>(m_types, m_categories);
        m_props->SetProps(m_types->GetIDByName("PU_Sword"), Fighter(true));
        m_props->SetProps(m_types->GetIDByName("PU_Bow"), Fighter(false));
        m_effectTypes = QN::CIDManagerEx::Create();
        // This id 1 is used again in SetProps below and as projectileEffectId in Fighter; the
        // three must stay equal, or the archers would fire an effect without properties.
        m_effectTypes->AddID("FXArrow", 1);
        m_effects = std::make_unique<EGL::CGLEEffectsProps>(m_effectTypes);
        auto arrow = std::make_unique<GGL::CArrowEffectProps>();
        arrow->effectClass = GGL::CArrowEffect::ClassId;
        arrow->speed = 1500.0f;
        m_effects->SetProps(1, std::move(arrow));
        m_effects->ComputeDurationTurns();

        GGL::SGameLogicInitData init;
        // The game gets plain pointers to properties that this object owns, which is why the
        // destructor releases the game before it resets them.
        init.entitiesProps = m_props.get();
        init.effectTypeProps = m_effects.get();
        m_game = GGL::CGLGameLogic::Create(init);
        m_world = &m_game->GetEngine();
        m_world->NewMap(128, 128);
        for (int player = 1; player <= 8; ++player)
            m_world->GetPlayers()->AddPlayer(player);
        // Hostility is set from both sides, because each player keeps its own diplomacy data.
        m_game->GetPlayerManager().GetPlayer(1)->GetDiplomacy().SetState(2, GGL::DiplomacyHostile);
        m_game->GetPlayerManager().GetPlayer(2)->GetDiplomacy().SetState(1, GGL::DiplomacyHostile);
        GGL::GetLogicProperties()->militaryDefendRange = 3000.0f;

        // Swordsmen in front, archers 500 behind them.
        std::vector<uint32_t> sides[2];
        for (int side = 0; side < 2; ++side) {
            // With archers the fronts stand at 5700 and 6300, beyond the melee range of 150, so
            // the swordsmen have to walk first. Without them they stand at 5950 and 6050, 100
            // apart and within it; the second rows, at 5850 and 6150, start 300 apart and still
            // have to close in.
            const float gap = archers ? 300.0f : 50.0f;
            const float front = side == 0 ? 6000.0f - gap : 6000.0f + gap;
            // The archers' lines are 1,600 apart, inside their range of 2,000, so they can shoot
            // from where they stand.
            const float back = side == 0 ? 5200.0f : 6800.0f;
            for (int i = 0; i < PerKind; ++i) {
                const float y = 3000.0f + 60.0f * static_cast<float>(i);
                sides[side].push_back(Create("PU_Sword", {front, y}, side + 1));
                if (archers)
                    sides[side].push_back(Create("PU_Bow", {back, y}, side + 1));
                else
                    sides[side].push_back(Create("PU_Sword", {front + (side == 0 ? -100.0f : 100.0f), y + 30.0f},
                                                 side + 1));
            }
        }
        // A separate pass, since a fighter can only be given a target once both armies exist. Both
        // sides were filled in the same order, so equal indexes pair swordsman with swordsman and
        // archer with archer at the same height on the map.
        for (int side = 0; side < 2; ++side) {
            const std::vector<uint32_t>& enemies = sides[1 - side];
            for (size_t i = 0; i < sides[side].size(); ++i) {
                m_fighters.push_back(sides[side][i]);
                EGL::CGLEEntity* unit = EGL::GetEntityByID(sides[side][i]);
                // The target is set before the battle is entered, so the battle task list starts
                // with someone to walk to.
                EGL::CEvent1Entity target(GGL::BattleEvents::SetTarget, enemies[i]);
                unit->DispatchEvent(target);
                QN::CEvent enter(GGL::BattleEvents::EnterBattle);
                unit->DispatchEvent(enter);
            }
        }
    }
    // The game goes first, as it still points to the properties. The global tables are then
    // cleared and the static ids and task lists resolved again, so that nothing global refers to
    // the id managers when they are released. The directory is deleted last, after the file system
    // that reads from it.
    ~CBattleBench() {
        m_game->Release();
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
        m_lists->Release();
        m_effectTypes->Release();
        QN::CFileSystemMgr::DestroyInstance();
        std::filesystem::remove_all(m_dir);
    }
    // A copy would release the same game and id managers a second time and delete the same
    // directory.
    CBattleBench(const CBattleBench&) = delete;
    CBattleBench& operator=(const CBattleBench&) = delete;

    void Tick() { m_game->Tick(); }
    // Fighters of both sides that still hold a target.
    int Fighting() const {
        // Fighters whose id no longer leads to an entity are skipped, so the result lies between 0
        // and 400.
        int count = 0;
        for (uint32_t id : m_fighters)
            if (EGL::CGLEEntity* unit = EGL::GetEntityByID(id))
                count += EGL::GetFirst(unit->GetAttachable().LinksToEntities(), 32) != 0 ? 1 : 0;
        return count;
    }

    // Every fighter's target questions once; answers how many kept their target.
    int HandleTargets() {
        int kept = 0;
        for (uint32_t id : m_fighters) {
            EGL::CGLEEntity* unit = EGL::GetEntityByID(id);
            if (!unit)
                continue;
            // The behaviour is asked for by event: the entity's battle behaviour puts itself into
            // the query. The value is tested for null below before it is used.
            GGL::CEventGetValueBattle query(GGL::BattleEvents::GetBattleBehavior);
            unit->DispatchEvent(query);
            GGL::CBattleBehavior* battle = query.GetValue();
            EGL::CGLEEntity* target = battle ? battle->GetCurrentTarget() : nullptr;
            if (!target)
                continue;
            const bool inRange = battle->IsTargetInRange(target);
            const bool inZone = battle->IsTargetInCommandZone(target);
            // These answers are not needed here; DoNotOptimize keeps the compiler from dropping
            // the work that produces them.
            benchmark::DoNotOptimize(battle->GetEngageRangeSquared());
            benchmark::DoNotOptimize(battle->MayAutoAttack());
            // Current and proposed target are the same fighter, and the next call sets that same
            // target again, so the round is meant to leave the pairs as they were and can be
            // repeated.
            benchmark::DoNotOptimize(battle->ShouldSwitchTarget(target->GetID(), target->GetID()));
            battle->SetAttackTarget(target->GetID());
            EGL::CEvent1Entity attacked(GGL::BattleEvents::AttackedBy, target->GetID());
            unit->DispatchEvent(attacked);
            // Range and zone were asked before the target was set again and the attack reported,
            // the target itself is compared afterwards. A fighter counts only if all three hold,
            // so one call answers at most 400.
            kept += inRange && inZone && battle->GetCurrentTarget() == target ? 1 : 0;
        }
        return kept;
    }

private:
    // Builds the properties of one kind of fighter: movement, battle and the group behaviour
    // above. The caller hands the result to the entity properties, which take ownership. The task
    // lists and categories must be registered already, since they are looked up by name here.
    std::unique_ptr<GGL::CGLDorvainProps> Fighter(bool melee) {
        auto unit = std::make_unique<GGL::CGLDorvainProps>();
        unit->entityClass = GGL::CDorvain::ClassId;
        unit->accessCategory = 1;
        // Far more than the run can use up: even at 15 points a hit, damage and full bonus
        // together, a fighter would stand 66,666 hits.
        unit->maxHealth = 1000000;
        unit->exploration = 30.0f;
        unit->categories.push_back(m_categories->GetIDByName("Military"));
        if (melee)
            unit->categories.push_back(m_categories->GetIDByName("Melee"));
        auto movement = std::make_unique<EGL::CMovementBehaviorProps>();
        movement->behaviorClass = EGL::CStraightMovementBehavior::ClassId;
        movement->speed = 300.0f;
        movement->rotationSpeed = 18.0f;
        unit->AddBehaviorProps(std::move(movement));
        auto battle = std::make_unique<GGL::CBattleBehaviorProps>();
        battle->behaviorClass = GGL::CBattleBehavior::ClassId;
        battle->battleTaskList = m_lists->GetIDByName(melee ? "TL_MELEE" : "TL_RANGED");
        battle->damageAmount = 10;
        battle->maxRandomDamageBonus = 5;
        // Goes with the distances in the constructor: 150 puts the front row of the melee setup in
        // reach at once, 2,000 covers the 1,600 between the archers. Changing either side alters
        // which fighters have to walk.
        battle->maxRange = melee ? 150.0f : 2000.0f;
        battle->battleWaitUntil = melee ? 1500 : 2000;
        battle->missChance = melee ? 0 : 10;
        battle->projectileEffectId = melee ? 0 : 1;
        unit->AddBehaviorProps(std::move(battle));
        // The plain base properties are enough, because the group behaviour needs nothing beyond
        // its class id.
        auto group = std::make_unique<EGL::CGLEBehaviorProps>();
        group->behaviorClass = CLoneGroupBehavior::ClassId;
        unit->AddBehaviorProps(std::move(group));
        return unit;
    }
    // Takes the type by name and returns the id of the new entity; the world keeps the entity, and
    // the bench holds ids only.
    uint32_t Create(const char* type, EGL::C2DVector at, int player) {
        EGL::CGLEEntityCreator creator;
        creator.type = m_types->GetIDByName(type);
        creator.position = at;
        creator.playerId = player;
        return m_world->CreateEntity(creator, true);
    }

    std::filesystem::path m_dir;
    std::vector<uint32_t> m_fighters;
    QN::CIDManagerEx* m_lists = nullptr;
    QN::CIDManagerEx* m_types = nullptr;
    QN::CIDManagerEx* m_categories = nullptr;
    QN::CIDManagerEx* m_effectTypes = nullptr;
    std::unique_ptr<EGL::CGLEEntitiesProps> m_props;
    std::unique_ptr<EGL::CGLEEffectsProps> m_effects;
    // Held by reference count and given back with Release, unlike the properties above. m_world is
    // the engine inside this game and must not be used after that or released by itself.
    GGL::CGLGameLogic* m_game = nullptr;
    EGL::CGLEGameLogic* m_world = nullptr;
};

void BM_BattleTurn200Against200(benchmark::State& state) {
    CBattleBench battle(state.range(0) != 0);
    // The fronts meet and the archers' arrows are in flight.
    for (int turn = 0; turn < 100; ++turn)
        battle.Tick();
    uint64_t allocations = 0;
    for (auto _ : state) {
        // The counter is read right before and after the turn, so allocations by the benchmark
        // library are left out.
        const uint64_t before = AllocationCount();
        battle.Tick();
        allocations += AllocationCount() - before;
    }
    const double turns = static_cast<double>(state.iterations());
    // Read after the timing, as a sign that the measured turns were turns of a live battle: a
    // value far below 400 would mean that many fighters had lost their targets.
    state.counters["fighting"] = static_cast<double>(battle.Fighting());
    state.counters["allocs_per_turn"] = static_cast<double>(allocations) / turns;
}
// Argument 1: swordsmen and archers; 0: swordsmen only, so that the
// allocations are those of the melee cycle and its hits alone.
BENCHMARK(BM_BattleTurn200Against200)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The target handling of one turn for every fighter of the melee battle:
// its target, range, chase zone, engage range, whether it may attack by
// itself, setting the same target again and being attacked by it.
void BM_BattleTargetHandling(benchmark::State& state) {
    CBattleBench battle(false);
    for (int turn = 0; turn < 100; ++turn)
        battle.Tick();
    uint64_t allocations = 0;
    int kept = 0;
    // No turn runs inside this loop, so the fighters stay where the first 100 turns left them and
    // every round asks the same questions.
    for (auto _ : state) {
        const uint64_t before = AllocationCount();
        kept += battle.HandleTargets();
        allocations += AllocationCount() - before;
    }
    // An average per round; 400 means that every fighter kept a target within range and zone each
    // time.
    state.counters["kept_targets"] = static_cast<double>(kept) / static_cast<double>(state.iterations());
    state.counters["allocs_per_turn"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BattleTargetHandling)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace BattleBench
