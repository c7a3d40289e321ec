/*
 * Tests arrows and cannon balls from launch to impact in a running game logic. ProjectileWorld
 * sets up effect types and a unit type whose behaviour agrees to be hurt and remembers its last
 * attacker. A test fills in a creator with Shot, launches it with Fire, advances turns of 100 ms
 * and then reads health, attacker and impact effects. ProjectileVolleys builds on this with
 * repeated salvos and records a trace of each turn, which shows whether a second run or a loaded
 * save goes exactly the same way.
 */
#include "core/ClassFactory.h"
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/behaviours/effects/ArrowEffect.h"
#include "logic/behaviours/effects/CannonBallEffect.h"
#include "logic/behaviours/effects/ProjectileEffectCreator.h"
#include "logic/behaviours/effects/ProjectileEffectProps.h"
#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/engine/EffectProps.h"
#include "logic/engine/EffectStore.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityLandscape.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "script/LuaState.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ProjectileTest {

constexpr uint32_t CanBeHurtQuery = 0x18008;
constexpr uint32_t AttackedBy = 0x1500E;

// Answers that its entity can be hurt and keeps the last attacker it was told of.
class CTargetBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x7E57E640;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t id) override {
        CGLEBehavior::AddHandlers(id);
        using Self = CTargetBehavior;
        // The id appears twice on purpose: as a template argument it gives each handler its own
        // type, and as the first argument it says which events reach it.
        GetEntity()->AddEventHandler(CanBeHurtQuery,
                                     new EGL::TEventHandler<CanBeHurtQuery, QN::CEvent, Self>(this, &Self::OnCanBeHurt));
        GetEntity()->AddEventHandler(AttackedBy,
                                     new EGL::TEventHandler<AttackedBy, QN::CEvent, Self>(this, &Self::OnAttacked));
    }
    // Hands on the base table as it is, so lastAttacker has no entry of its own in it.
    static const QN::CFieldInfo* GetFieldTable() { return CGLEBehavior::GetFieldTable(); }

    uint32_t lastAttacker = 0;

private:
    // The cast is unchecked. It relies on this id being sent with a bool query, as the handler
    // below relies on its id coming with an entity event.
    void OnCanBeHurt(QN::CEvent* event) { static_cast<EGL::CEventGetValueBool*>(event)->SetValue(true); }
    void OnAttacked(QN::CEvent* event) { lastAttacker = static_cast<EGL::CEvent1Entity*>(event)->GetEntityID(); }
};

}  // namespace ProjectileTest

QN_REGISTER_CLASS(ProjectileTest::CTargetBehavior);

namespace ProjectileTest {
namespace {

// Effect types: arrows (damage 10) and balls (damage 30, radius 300) flying
// 1000 units a second (100 a turn), both showing the impact type (2 s); a
// slow arrow (50 a turn). Units of 100 health on a 32 x 32 map, players 1 and 2 hostile.
class ProjectileWorld : public testing::Test {
protected:
    // These are both the positions in m_effects and the type numbers used when firing, so the two
    // cannot drift apart.
    static constexpr uint32_t Arrow = 1;
    static constexpr uint32_t Ball = 2;
    static constexpr uint32_t Impact = 3;
    static constexpr uint32_t SlowArrow = 4;

    // Builds everything anew and not in member initialisers, because one test calls TearDown and
    // SetUp a second time on the same fixture.
    void SetUp() override {
        m_dir.WriteFile("Data/Config/Logic.xml", "<root/>");
        QN::CFileSystemMgr::DestroyInstance();
        QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.Path().string().c_str(), false, {});
        m_types.reset(QN::CIDManagerEx::Create());
        m_categories.reset(QN::CIDManagerEx::Create());
        m_props = std::make_unique<EGL::CGLEEntitiesProps>(m_types.get(), m_categories.get());
        auto unit = std::make_unique<EGL::CGLEEntityProps>();
        unit->maxHealth = 100;
        unit->accessCategory = 1;
        auto target = std::make_unique<EGL::CGLEBehaviorProps>();
        target->behaviorClass = CTargetBehavior::ClassId;
        unit->AddBehaviorProps(std::move(target));
        m_props->SetProps(m_types->AddID("PU_Target", 0), std::move(unit));

        auto arrow = std::make_unique<GGL::CArrowEffectProps>();
        arrow->effectClass = GGL::CArrowEffect::ClassId;
        arrow->speed = 1000.0f;
        arrow->damage = 10;
        // Just a number at this point; the impact type itself is added further down.
        arrow->impactEffectId = Impact;
        m_effects.SetProps(Arrow, std::move(arrow));
        auto ball = std::make_unique<GGL::CCannonBallEffectProps>();
        ball->effectClass = GGL::CCannonBallEffect::ClassId;
        ball->speed = 1000.0f;
        ball->damage = 30;
        ball->radius = 300.0f;
        ball->impactEffectId = Impact;
        m_effects.SetProps(Ball, std::move(ball));
        auto impact = std::make_unique<EGL::CGLEEffectProps>();
        impact->duration = 2.0f;
        m_effects.SetProps(Impact, std::move(impact));
        auto slow = std::make_unique<GGL::CArrowEffectProps>();
        slow->effectClass = GGL::CArrowEffect::ClassId;
        slow->speed = 500.0f;
        slow->damage = 7;
        slow->gravityFactor = 300.0f;
        m_effects.SetProps(SlowArrow, std::move(slow));
        // Comes after all types are in, because it turns their durations into turns: the 2 s of
        // the impact become 20.
        m_effects.ComputeDurationTurns();

        m_script = EScr::CreateLuaState(nullptr, true);
        MakeLogic();
        m_logic->GetEngine().NewMap(32, 32);
        SetHostile(1, 2);
    }
    // The logic is released before the Lua state it was given. The pointer is cleared so that a
    // later call cannot release the same game twice.
    void TearDown() override {
        if (m_logic)
            m_logic->Release();
        m_logic = nullptr;
        EScr::CloseLuaState(m_script);
        QN::CFileSystemMgr::DestroyInstance();
    }
    // Separate from SetUp because the save test needs a second game over the same properties. It
    // makes no map and sets no diplomacy: SetUp adds them, and a load has to bring them back.
    void MakeLogic() {
        GGL::SGameLogicInitData init;
        init.entitiesProps = m_props.get();
        init.effectTypeProps = &m_effects;
        init.callbackScriptState = m_script;
        init.secondScriptState = m_script;
        m_logic = GGL::CGLGameLogic::Create(init);
        ASSERT_NE(m_logic, nullptr);
    }
    // Each player holds an own view of the other, so both sides are set.
    void SetHostile(int a, int b) {
        m_logic->GetPlayerManager().GetPlayer(a)->GetDiplomacy().SetState(b, GGL::DiplomacyHostile);
        m_logic->GetPlayerManager().GetPlayer(b)->GetDiplomacy().SetState(a, GGL::DiplomacyHostile);
    }
    uint32_t Create(EGL::C2DVector at, int player) {
        EGL::CGLEEntityCreator creator;
        creator.type = m_types->GetIDByName("PU_Target");
        creator.playerId = player;
        creator.position = at;
        return m_logic->GetEngine().CreateEntity(creator, true);
    }
    EGL::CGLEEntity* Entity(uint32_t id) { return EGL::GetEntityByID(id); }
    // A unit that no longer exists gives -1, which the tables below use as the expected health of
    // a dead target.
    int32_t Health(uint32_t id) { return Entity(id) ? Entity(id)->GetHealth() : -1; }
    // The answer 0 stands for a unit that was never told of an attack as well as for one that is
    // gone.
    uint32_t LastAttacker(uint32_t id) {
        EGL::CGLEEntity* entity = Entity(id);
        for (size_t i = 0; entity && i < entity->GetBehaviorCount(); ++i) {
            if (auto* target = dynamic_cast<CTargetBehavior*>(entity->GetBehavior(i)))
                return target->lastAttacker;
        }
        return 0;
    }
    // The position and the start of the flight are the same point. Target entity, shooter and
    // overrides keep the creator's defaults, and the tests set the ones they need.
    CProjectileEffectCreator Shot(uint32_t type, EGL::C2DVector from, EGL::C2DVector to) {
        CProjectileEffectCreator shot;
        shot.effectType = type;
        shot.position = from;
        shot.startPosition = from;
        shot.targetPosition = to;
        return shot;
    }
    uint32_t Fire(const CProjectileEffectCreator& shot) { return m_logic->GetEngine().CreateEffect(shot); }
    // The live effects of a type.
    int Count(uint32_t type) {
        int count = 0;
        EGL::CGLEEffectIterator all;
        while (all.Next()) {
            if (EGL::GetEffectByIDChecked(all.Current())->GetType() == type)
                ++count;
        }
        return count;
    }
    void Ticks(int turns) {
        for (int i = 0; i < turns; ++i)
            m_logic->Tick();
    }
    uint32_t Checksum() {
        uint32_t checksum = 0;
        m_logic->GetSyncChecksum(&checksum);
        return checksum;
    }

    QNTest::TempDir m_dir;
    QN::TReleasePtr<QN::CIDManagerEx> m_types;
    QN::TReleasePtr<QN::CIDManagerEx> m_categories;
    std::unique_ptr<EGL::CGLEEntitiesProps> m_props;
    EGL::CGLEEffectsProps m_effects;
    EScr::CLuaState* m_script = nullptr;
    GGL::CGLGameLogic* m_logic = nullptr;
};

TEST_F(ProjectileWorld, ProjectileLandsInTheTickWhoseStepReachesTheTarget) {
    // 500 units at 100 a turn: four steps, and the fifth, of exactly one step, lands.
    for (uint32_t type : {Arrow, Ball}) {
        const uint32_t id = Fire(Shot(type, {1000.0f, 1000.0f}, {1500.0f, 1000.0f}));
        ASSERT_NE(id, 0u);
        Ticks(4);
        auto* flying = dynamic_cast<EGL::CFlyingEffect*>(EGL::GetEffectByIDChecked(id));
        ASSERT_NE(flying, nullptr) << type;
        // The flight data and the effect itself each report a position, and both must have moved.
        // Four steps of 100 from 1000 give 1400, which leaves exactly one step to go.
        EXPECT_FLOAT_EQ(flying->GetFlightPosition().x, 1400.0f);
        EXPECT_FLOAT_EQ(flying->GetPosition().x, 1400.0f);
        Ticks(1);
        EXPECT_EQ(EGL::GetEffectByIDChecked(id), nullptr) << type;
    }
}

// With start and target in one place there is no flight time from which to work out a climb, so
// the flight values must stay zero. The hit still happens, in the first tick.
TEST_F(ProjectileWorld, StartOnTheTargetArrivesAtOnceWithoutFlightData) {
    const uint32_t target = Create({1000.0f, 1000.0f}, 2);
    for (uint32_t type : {Arrow, Ball}) {
        CProjectileEffectCreator shot = Shot(type, {1000.0f, 1000.0f}, {1000.0f, 1000.0f});
        shot.targetEntityId = target;
        shot.shooterPlayerId = 1;
        const uint32_t id = Fire(shot);
        auto* flying = dynamic_cast<EGL::CFlyingEffect*>(EGL::GetEffectByIDChecked(id));
        ASSERT_NE(flying, nullptr);
        EXPECT_EQ(flying->GetFlight().gravity, 0.0f);
        EXPECT_EQ(flying->GetFlight().verticalSpeed, 0.0f);
        EXPECT_EQ(flying->GetFlight().startHeight, 0.0f);
        Ticks(1);
        EXPECT_EQ(EGL::GetEffectByIDChecked(id), nullptr) << type;
    }
    // One unit takes both shots: 10 from the arrow and then the full 30 from the ball, as it
    // stands at the centre of the blast.
    EXPECT_EQ(Health(target), 100 - 10 - 30);
}

// An override of -1 keeps the damage of the properties, while 0 is a real value for arrows: no
// damage, but still an impact. A miss or a dead target shows no impact at all. A dead shooter does
// not stop the damage, but nobody is named as attacker.
TEST_F(ProjectileWorld, ArrowImpacts) {
    const struct {
        const char* name;
        int32_t overrideDamage;
        bool misses;
        bool targetDies;
        bool shooterDies;
        int32_t health;
        bool impact;
    } rows[] = {
        {"props damage", -1, false, false, false, 90, true},
        {"override 0 hurts nobody but shows the impact", 0, false, false, false, 100, true},
        {"override", 25, false, false, false, 75, true},
        {"miss", -1, true, false, false, 100, false},
        {"target died in flight", -1, false, true, false, -1, false},
        {"shooter died in flight", -1, false, false, true, 90, true},
    };
    for (const auto& row : rows) {
        const uint32_t shooter = Create({500.0f, 1000.0f}, 1);
        const uint32_t target = Create({1500.0f, 1000.0f}, 2);
        CProjectileEffectCreator shot = Shot(Arrow, {1000.0f, 1000.0f}, {1500.0f, 1000.0f});
        shot.firingEntityId = shooter;
        shot.targetEntityId = target;
        shot.overrideDamage = row.overrideDamage;
        shot.misses = row.misses;
        const uint32_t id = Fire(shot);
        // Taken as a starting value so that the check looks at the impacts of this row alone.
        const int impactsBefore = Count(Impact);
        Ticks(2);
        if (row.targetDies)
            Entity(target)->Kill(false);
        if (row.shooterDies)
            Entity(shooter)->Kill(false);
        // The target is hurt where it stands now.
        if (Entity(target))
            Entity(target)->SetPosition({1800.0f, 1300.0f});
        Ticks(3);
        EXPECT_EQ(EGL::GetEffectByIDChecked(id), nullptr) << row.name;
        EXPECT_EQ(Health(target), row.health) << row.name;
        EXPECT_EQ(Count(Impact) - impactsBefore, row.impact ? 1 : 0) << row.name;
        const bool hurt = row.health >= 0 && row.health < 100;
        // The attacker is reported only when damage was done and the shooter still exists; in the
        // other rows 0 must remain.
        EXPECT_EQ(LastAttacker(target), hurt && !row.shooterDies ? shooter : 0u) << row.name;
        for (uint32_t id : {shooter, target}) {
            if (Entity(id))
                Entity(id)->Kill(false);
        }
        // An impact lasts 20 turns, so 25 clear the previous one. Otherwise it could expire during
        // the next row and spoil the difference.
        Ticks(25);
    }
}

// Unlike an arrow, a ball is given no target entity: it hurts hostile units around the place where
// it lands. Here an override of 0 means the same as -1, for damage as well as for range. The row
// with a range of 100 leaves a victim at 200 untouched.
TEST_F(ProjectileWorld, CannonBallImpacts) {
    const struct {
        const char* name;
        int32_t overrideDamage;
        float overrideRange;
        bool shooterDies;
        float victimOffset;
        int32_t health;
    } rows[] = {
        {"props damage", -1, -1.0f, false, 0.0f, 70},
        {"override 0 keeps the props' damage", 0, -1.0f, false, 0.0f, 70},
        {"override", 50, -1.0f, false, 0.0f, 50},
        {"fall-off within the props' radius", -1, -1.0f, false, 200.0f, 84},
        {"range override", -1, 100.0f, false, 200.0f, 100},
        {"range 0 keeps the props' radius", -1, 0.0f, false, 200.0f, 84},
        {"shooter died in flight", -1, -1.0f, true, 0.0f, 70},
    };
    for (const auto& row : rows) {
        const uint32_t shooter = Create({500.0f, 1000.0f}, 1);
        const uint32_t victim = Create({1500.0f + row.victimOffset, 1000.0f}, 2);
        // Stands 50 from the impact, inside the radius of every row, so only its owner keeps it
        // from harm.
        const uint32_t friendly = Create({1500.0f, 1050.0f}, 1);
        CProjectileEffectCreator shot = Shot(Ball, {1000.0f, 1000.0f}, {1500.0f, 1000.0f});
        shot.firingEntityId = shooter;
        // Names the side to spare separately from the shooter entity, which may be dead when the
        // ball lands.
        shot.shooterPlayerId = 1;
        shot.overrideDamage = row.overrideDamage;
        shot.overrideDamageRange = row.overrideRange;
        const uint32_t id = Fire(shot);
        const int impactsBefore = Count(Impact);
        Ticks(2);
        if (row.shooterDies)
            Entity(shooter)->Kill(false);
        Ticks(3);
        EXPECT_EQ(EGL::GetEffectByIDChecked(id), nullptr) << row.name;
        EXPECT_EQ(Health(victim), row.health) << row.name;
        EXPECT_EQ(Health(friendly), 100) << row.name;
        EXPECT_EQ(Count(Impact) - impactsBefore, 1) << row.name;
        EXPECT_EQ(LastAttacker(victim), row.health < 100 && !row.shooterDies ? shooter : 0u) << row.name;
        for (uint32_t id : {shooter, victim, friendly}) {
            if (Entity(id))
                Entity(id)->Kill(false);
        }
        Ticks(25);
    }
}

TEST_F(ProjectileWorld, ArcStartsAndEndsAtTheOffsetHeights) {
    auto* props = dynamic_cast<EGL::CFlyingEffectProps*>(m_effects.GetProps(SlowArrow));
    // Changed before firing, because the launch works out the arc from these offsets. Each test
    // has its own fixture, so the change does not reach the others.
    props->heightOffsetStart = 150.0f;
    props->heightOffsetTarget = 50.0f;
    const uint32_t id = Fire(Shot(SlowArrow, {1000.0f, 1000.0f}, {1000.0f, 1400.0f}));
    auto* flying = dynamic_cast<EGL::CFlyingEffect*>(EGL::GetEffectByIDChecked(id));
    ASSERT_NE(flying, nullptr);
    EGL::SSlotArgsFlyingEffect args;
    flying->GetSlot().GetArgs(&args);
    // 400 units at 500 a second take 0.8 s. Gravity pulls down 300 * 0.64 = 192 in that time, and
    // the arc must drop 100 overall, from 150 to 50. The vertical speed therefore has to be (192 -
    // 100) / 0.8 = 115.
    const float flight = 400.0f / 500.0f;
    // The gravity term has no factor of one half, so the slot's value is already the full
    // coefficient of t squared.
    const auto height = [&](float t) { return args.startHeight + args.verticalSpeed * t - args.gravity * t * t; };
    const float ground = EGL::GetEntityLandscape().GetTerrainHeight(10, 10);
    // Both ends must be equally high, or one ground value could not serve for the two checks
    // below. Positions are divided by 100 to get these grid points.
    ASSERT_EQ(EGL::GetEntityLandscape().GetTerrainHeight(10, 14), ground);
    EXPECT_FLOAT_EQ(height(0.0f), ground + 150.0f);
    // Compared with a tolerance because the end height is a small difference of larger rounded
    // terms; the start has no such sum.
    EXPECT_NEAR(height(flight), ground + 50.0f, 1e-2f);
    EXPECT_FLOAT_EQ(args.gravity, 300.0f);
    // The shot goes straight along the y axis, which is a quarter turn.
    EXPECT_FLOAT_EQ(args.orientation, 3.14159265f / 2.0f);
    EXPECT_FLOAT_EQ(args.speed, 500.0f);
    EXPECT_FLOAT_EQ(args.targetY, 1400.0f);
}

// Volleys of arrows and balls at units that stand and die: per turn the
// healths, the live effects with their places, and the checksum.
class ProjectileVolleys : public ProjectileWorld {
protected:
    // Has to be called after SetUp. It appends to the lists, so they must be cleared before a
    // second start on the same fixture.
    void Start() {
        for (int i = 0; i < 4; ++i) {
            m_targets.push_back(Create({1500.0f + 200.0f * static_cast<float>(i), 1800.0f}, 2));
            m_shooters.push_back(Create({800.0f, 600.0f + 300.0f * static_cast<float>(i)}, 1));
        }
    }
    // Shooters keep their places in the list while the targets shift with the turn: at turn 3
    // shooter 0 aims at target 3 and shooter 1 at target 0. A pair with a dead member is skipped,
    // which makes later volleys depend on earlier hits.
    void Volley(int turn) {
        for (size_t i = 0; i < m_targets.size(); ++i) {
            const EGL::CGLEEntity* shooter = Entity(m_shooters[i]);
            const EGL::CGLEEntity* target = Entity(m_targets[(i + static_cast<size_t>(turn)) % m_targets.size()]);
            if (!shooter || !target)
                continue;
            // Run fires on multiples of 3, so the turn drops out of the remainder. Shooters 0 and
            // 3 send balls, 1 a slow arrow and 2 a fast one.
            const uint32_t type = (turn + static_cast<int>(i)) % 3 == 0 ? Ball : (i % 2 ? SlowArrow : Arrow);
            CProjectileEffectCreator shot = Shot(type, shooter->GetPosition(), target->GetPosition());
            shot.firingEntityId = shooter->GetID();
            shot.targetEntityId = target->GetID();
            shot.shooterPlayerId = 1;
            // Of the volleys Run fires, at turns 0, 3, 6 and so on up to 21, only the one at turn
            // 9 misses.
            shot.misses = turn % 5 == 4;
            Fire(shot);
        }
    }
    // The turn numbers come from the caller and not from the game, so a run can be split, as 0 to
    // 7 and then 7 to 45, without changing which volleys are fired. The upper bound is left out.
    std::vector<int64_t> Run(int from, int to) {
        std::vector<int64_t> trace;
        for (int turn = from; turn < to; ++turn) {
            if (turn % 3 == 0 && turn < 24)
                Volley(turn);
            Ticks(1);
            for (uint32_t id : m_targets)
                trace.push_back(Health(id));
            EGL::CGLEEffectIterator all;
            while (all.Next()) {
                const EGL::CEffect* effect = EGL::GetEffectByIDChecked(all.Current());
                trace.push_back(all.Current());
                trace.push_back(effect->GetType());
                // Positions are stored as whole thousandths, so the trace holds integers and can
                // be compared exactly.
                trace.push_back(static_cast<int64_t>(effect->GetPosition().x * 1000.0f));
                trace.push_back(static_cast<int64_t>(effect->GetPosition().y * 1000.0f));
            }
            // The checksum covers state that the health and effect entries do not show.
            trace.push_back(Checksum());
        }
        return trace;
    }
    std::vector<uint32_t> m_targets;
    std::vector<uint32_t> m_shooters;
};

TEST_F(ProjectileVolleys, SavedMidFlightLandsOnTheSameTurnWithTheSameChecksum) {
    Start();
    Run(0, 7);
    QNTest::TempDir dir;
    const std::string folder = (dir.Path() / "Save").string();
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(m_logic->Save(folder.c_str()));
    const int flying = Count(Arrow) + Count(Ball) + Count(SlowArrow);
    // Without a projectile in the air the save would not test what the name promises.
    ASSERT_GT(flying, 0);
    // The game that was saved simply plays on, and its trace is the standard for the loaded one.
    const std::vector<int64_t> straight = Run(7, 45);
    // Lookups such as EGL::GetEntityByID name no game, so the first one is released before another
    // is made.
    m_logic->Release();
    m_logic = nullptr;
    MakeLogic();
    ASSERT_TRUE(m_logic->Load(folder.c_str()));
    EXPECT_EQ(Count(Arrow) + Count(Ball) + Count(SlowArrow), flying);
    // The unit ids in the lists come from the first game. The traces can agree only if the load
    // restores the units under the same ids, along with the diplomacy and the flights.
    EXPECT_EQ(Run(7, 45), straight);
}

TEST_F(ProjectileVolleys, SameVolleysTwiceGiveTheSameTrace) {
    Start();
    const std::vector<int64_t> first = Run(0, 40);
    // Ends the first game by hand so that the second starts from nothing. The framework calls
    // TearDown once more when the test is over.
    TearDown();
    m_targets.clear();
    m_shooters.clear();
    SetUp();
    Start();
    EXPECT_EQ(Run(0, 40), first);
}

}  // namespace
}  // namespace ProjectileTest
