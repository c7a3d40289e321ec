/*
 * Runs rain, snow, lightning and fire effects in small game worlds and checks their turns, ids,
 * checksums and sound events. Some tests use an ASCII world holding the effect types, others a
 * bare game logic whose sound events go to a recording sink. In both setups the straw type carries
 * a test behavior that answers the ready-to-burn event, and that answer decides what can catch
 * fire. Effects are started through global functions or the effect manager and then looked up by
 * id, so a world must exist before anything is started.
 */
#include "core/ClassFactory.h"
#include "core/Event.h"
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/behaviours/effects/EffectFire.h"
#include "logic/behaviours/effects/EffectLightning.h"
#include "logic/behaviours/effects/EffectRain.h"
#include "logic/behaviours/effects/ReadyToBurnPredicate.h"
#include "logic/behaviours/effects/WeatherEffects.h"
#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/engine/EffectProps.h"
#include "logic/engine/EffectStore.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/EffectEventIds.h"
#include "logic/world/AsciiWorld.h"
#include "logic/world/TestTypes.h"
#include "script/LuaState.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace WeatherTest {

// Answers that its entity is ready to burn.
class CBurnable : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x7E57AC11;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // The base class adds its own handlers first; the extra one makes the entity answer
    // ReadyToBurn. An entity without this behavior, such as the stone, has no such answer.
    void AddHandlers(uint32_t id) override {
        CGLEBehavior::AddHandlers(id);
        GetEntity()->AddEventHandler(GGL::EffectEvents::ReadyToBurn,
                                     new EGL::TEventHandler<0, QN::CEvent, CBurnable>(this, &CBurnable::OnAsked));
    }
    static const QN::CFieldInfo* GetFieldTable() { return CGLEBehavior::GetFieldTable(); }

private:
    // The answer travels back inside the event: the asker reads the bool after the handlers have
    // run. An event of another class is left untouched.
    void OnAsked(QN::CEvent* event) {
        if (auto* query = dynamic_cast<EGL::CEventGetValueBool*>(event))
            query->SetValue(true);
    }
};

}  // namespace WeatherTest

// Makes the class known to the class factory, so that properties can name it through ClassId in
// their behaviorClass field.
QN_REGISTER_CLASS(WeatherTest::CBurnable);

namespace WeatherTest {

namespace {

constexpr uint32_t BurningSound = 7;

// Builds a square map of 32 rows with 32 characters each: a border of '#' around 30 by 30 open
// cells.
std::vector<std::string> Rows() {
    std::vector<std::string> rows(32, "#" + std::string(30, '.') + "#");
    rows.front() = rows.back() = std::string(32, '#');
    return rows;
}

// The weather types on an ASCII world: "FXRain" and "FXSnow" (global),
// "FXFire" (5 s, its burning sound 7), "FXLightning" (the defaults, or the
// given spawn radius); "XD_Straw" is ready to burn, "XD_Stone" is not.
struct CWeatherWorld {
    // A negative radius means "leave the property's default alone", so 0 stays usable as a real
    // radius that reaches nothing beside the strike.
    explicit CWeatherWorld(float spawnRadius = -1.0f) : world(Rows()) {
        // Rain and snow share one effect class and differ only in their type id, so a fresh
        // property object is made for each call.
        auto precipitation = [] {
            auto props = std::make_unique<EGL::CGLEEffectProps>();
            props->effectClass = GGL::CEffectRain::ClassId;
            props->global = true;
            return props;
        };
        rain = world.AddEffectType("FXRain", precipitation());
        snow = world.AddEffectType("FXSnow", precipitation());
        auto fireProps = std::make_unique<GGL::CGLEffectFireProps>();
        fireProps->effectClass = GGL::CEffectFire::ClassId;
        fireProps->duration = 5.0f;
        fireProps->burningSoundId = BurningSound;
        fire = world.AddEffectType("FXFire", std::move(fireProps));
        auto lightningProps = std::make_unique<GGL::CGLEffectLightningProps>();
        lightningProps->effectClass = GGL::CEffectLightning::ClassId;
        if (spawnRadius >= 0.0f)
            lightningProps->spawnRadius = spawnRadius;
        lightning = world.AddEffectType("FXLightning", std::move(lightningProps));
        // The lambda is called on the spot, because the burnable behavior has to be added before
        // the properties are handed over to the world.
        straw = world.AddType("XD_Straw", [] {
            auto props = EntitiesTest::TestObjectProps();
            auto burnable = std::make_unique<EGL::CGLEBehaviorProps>();
            burnable->behaviorClass = CBurnable::ClassId;
            props->AddBehaviorProps(std::move(burnable));
            return props;
        }());
        stone = world.AddType("XD_Stone", EntitiesTest::TestObjectProps());
    }

    // Walks the live effects of the current world and counts those of one type. Next() has to be
    // called before the first Current().
    int Count(uint32_t type) const {
        int count = 0;
        EGL::CGLEEffectIterator all;
        while (all.Next())
            if (EGL::GetEffectByIDChecked(all.Current())->GetType() == type)
                ++count;
        return count;
    }
    // Looks the effect up by the global weather id on every call, so no pointer is kept across
    // ticks, replacement or loading. The result is null when the effect found is not of the rain
    // class.
    GGL::CEffectRain* Weather() const {
        return dynamic_cast<GGL::CEffectRain*>(EGL::GetEffectByIDChecked(GGL::GetWeatherEffectID()));
    }
    uint32_t Turn() { return world.Engine().GetCurrentTurn(); }

    LogicTest::CAsciiWorld world;
    uint32_t rain = 0;
    uint32_t snow = 0;
    uint32_t fire = 0;
    uint32_t lightning = 0;
    uint32_t straw = 0;
    uint32_t stone = 0;
};

}  // namespace

// A second start of the running type must keep the id, while a different type takes the old effect
// away within the same call, with no tick in between.
TEST(WeatherEffect, RainTwiceKeepsOneEffectAndSnowReplacesItAtOnce) {
    CWeatherWorld w;
    GGL::StartWeatherEffect(static_cast<int32_t>(w.rain));
    const uint32_t first = GGL::GetWeatherEffectID();
    ASSERT_NE(first, 0u);
    // -1 is the endless duration; ending the weather later replaces it with a number of turns.
    EXPECT_EQ(w.Weather()->GetDuration(), -1);
    EXPECT_EQ(w.Weather()->GetPosition().x, 0.0f);
    EXPECT_EQ(w.Weather()->GetPlayer(), 0);
    w.world.Ticks(3);
    GGL::StartWeatherEffect(static_cast<int32_t>(w.rain));
    EXPECT_EQ(GGL::GetWeatherEffectID(), first);
    EXPECT_EQ(w.Count(w.rain), 1);

    GGL::StartWeatherEffect(static_cast<int32_t>(w.snow));
    EXPECT_EQ(w.Count(w.rain), 0);
    EXPECT_EQ(w.Count(w.snow), 1);
    EXPECT_NE(GGL::GetWeatherEffectID(), first);
    EXPECT_EQ(w.Weather()->GetType(), w.snow);

    // Zero and negative types are ignored: the snow already running is neither replaced nor
    // doubled.
    GGL::StartWeatherEffect(0);
    GGL::StartWeatherEffect(-3);
    EXPECT_EQ(w.Count(w.snow), 1);
}

// Ending the weather does not delete the effect but fixes its duration at the turns passed since
// its start. Starting the same type again revives that effect under the same id.
TEST(WeatherEffect, StopTwiceChangesNothingTheSecondTimeAndRainAgainIsEndlessFromNow) {
    CWeatherWorld w;
    GGL::StartWeatherEffect(static_cast<int32_t>(w.rain));
    const uint32_t id = GGL::GetWeatherEffectID();
    const uint32_t started = w.Weather()->GetStartTurn();
    w.world.Ticks(12);
    GGL::EndWeatherEffect();
    // Started, then 12 ticks, then ended: the duration is 12.
    EXPECT_EQ(w.Weather()->GetDuration(), 12);
    w.world.Ticks(4);
    GGL::EndWeatherEffect();
    // 16 turns have passed by now, but the second end must not stretch the duration from 12 to 16.
    EXPECT_EQ(w.Weather()->GetDuration(), 12);
    EXPECT_EQ(w.Weather()->GetStartTurn(), started);
    EXPECT_EQ(GGL::GetWeatherEffectID(), id) << "the effect stays after it ended";

    GGL::StartWeatherEffect(static_cast<int32_t>(w.rain));
    EXPECT_EQ(GGL::GetWeatherEffectID(), id);
    EXPECT_EQ(w.Weather()->GetDuration(), -1);
    // The start moves to the present turn, 16 turns after the first one. The start turn slot is
    // checked as well, since it must agree with the effect's own value.
    EXPECT_EQ(w.Weather()->GetStartTurn(), w.Turn());
    EXPECT_EQ(w.Weather()->GetStartTurnSlot().GetStartTurn(), w.Turn());
    EXPECT_EQ(w.Count(w.rain), 1);
}

// The global weather id has to be restored along with the effect. If it were lost, the next start
// would create a second snow effect beside the loaded one.
TEST(WeatherEffect, AfterSaveAndLoadTheEffectIsTheWeatherEffectAgain) {
    CWeatherWorld w;
    GGL::StartWeatherEffect(static_cast<int32_t>(w.snow));
    w.world.Ticks(5);
    GGL::EndWeatherEffect();
    const uint32_t id = GGL::GetWeatherEffectID();
    const uint32_t before = w.world.Checksum();
    std::string log;
    ASSERT_TRUE(w.world.SaveAndLoad(&log)) << log;
    EXPECT_EQ(w.world.Checksum(), before);
    EXPECT_EQ(GGL::GetWeatherEffectID(), id);
    ASSERT_NE(w.Weather(), nullptr);
    // Ended after 5 ticks, so the loaded effect must still carry that duration and not be endless
    // again.
    EXPECT_EQ(w.Weather()->GetDuration(), 5);
    GGL::StartWeatherEffect(static_cast<int32_t>(w.snow));
    EXPECT_EQ(GGL::GetWeatherEffectID(), id);
    EXPECT_EQ(w.Count(w.snow), 1);
}

// The weather id is global, so it must go back to 0 with the world; otherwise the next world would
// begin with the id of an effect it does not own.
TEST(WeatherEffect, TheWeatherEffectEndsWithItsWorld) {
    {
        CWeatherWorld w;
        GGL::StartWeatherEffect(static_cast<int32_t>(w.rain));
        EXPECT_NE(GGL::GetWeatherEffectID(), 0u);
    }
    EXPECT_EQ(GGL::GetWeatherEffectID(), 0u);
}

// Follows one strike turn by turn, with the default radius and with radius 0. The fires appear 2
// turns after the strike and the lightning is gone at 7, five turns later.
TEST(Lightning, FiresStartInTheSecondTurnAfterTheStrikeWhichEndsInTheSeventh) {
    struct Row {
        float radius;  // -1: the defaults (3 world units)
        int burning;
    };
    for (const Row row : {Row{-1.0f, 1}, Row{0.0f, 0}}) {
        CWeatherWorld w(row.radius);
        const EGL::C2DVector at{1500.0f, 1500.0f};
        const EGL::C2DVector beside{1510.0f, 1500.0f};
        // Straw on the very spot (only the default radius takes it), straw just beside, a stone on the spot.
        const uint32_t onSpot = w.world.Create(w.straw, row.radius < 0.0f ? at : beside, 0);
        // This straw lies 20 units from the strike, outside both radii, so it must never burn. The
        // stone in the strike's centre shows that being in range is not enough.
        w.world.Create(w.straw, {1520.0f, 1500.0f}, 0);
        w.world.Create(w.stone, at, 0);
        const uint32_t strike = GGL::StartLightning(at);
        auto* lightning = dynamic_cast<GGL::CEffectLightning*>(EGL::GetEffectByIDChecked(strike));
        ASSERT_NE(lightning, nullptr);
        const uint32_t struck = lightning->GetStartTurn();
        int gone = -1;
        for (int turn = 1; turn <= 9; ++turn) {
            w.world.Ticks(1);
            // Turns are counted from the strike's own start turn, not from the loop counter, so
            // the expectations do not depend on when the world began.
            const uint32_t after = w.Turn() - struck;
            EXPECT_EQ(w.Count(w.fire), after >= 2 ? row.burning : 0) << row.radius << " turn " << after;
            // The raw pointer may be read only while the id still finds the effect, because the
            // lightning is destroyed during the loop. The first turn without it is kept in gone.
            if (EGL::GetEffectByIDChecked(strike)) {
                EXPECT_EQ(lightning->hasSpawnedFire, after >= 2) << row.radius << " turn " << after;
            } else if (gone < 0) {
                gone = static_cast<int>(after);
            }
        }
        EXPECT_EQ(gone, 7) << row.radius;
        EGL::CGLEEffectIterator all;
        while (all.Next()) {
            if (auto* fire = dynamic_cast<GGL::CEffectFire*>(EGL::GetEffectByIDChecked(all.Current()))) {
                // Ties the fire to the right straw: its x must be 1500 and not the 1520 of the
                // neighbour. With radius 0 there is no fire to compare.
                EXPECT_EQ(fire->GetPosition().x, w.world.Entity(onSpot)->GetPosition().x);
            }
        }
    }
}

TEST(Lightning, DefaultsAndAStrikeOnNothingFinite) {
    const GGL::CGLEffectLightningProps props;
    EXPECT_EQ(props.igniteDelay, 1);
    EXPECT_EQ(props.destructionDelay, 5);
    EXPECT_FLOAT_EQ(props.spawnRadius, 3.0f);
    CWeatherWorld w;
    // A NaN coordinate is refused: no effect is made and the returned id is 0.
    EXPECT_EQ(GGL::StartLightning({std::nanf(""), 100.0f}), 0u);
}

// Plays the same script three times and compares the checksum after every one of the 80 turns. Two
// plain runs must agree, which also shows that nothing carries over from one world to the next;
// the third run must not be disturbed by a save and load.
TEST(WeatherEffect, TwoRunsAndASaveAndLoadGiveTheSameChecksums) {
    auto run = [](bool saveHalfway) {
        // The strike at x 1200 with radius 400 reaches the straws at 900, 1200 and 1500. Those at
        // 600 and 1800 are 600 units away and stay out.
        CWeatherWorld w(400.0f);
        for (int i = 0; i < 5; ++i)
            w.world.Create(w.straw, {600.0f + 300.0f * static_cast<float>(i), 1200.0f}, 0);
        std::vector<uint32_t> sums;
        for (int turn = 0; turn < 80; ++turn) {
            if (turn == 3)
                GGL::StartWeatherEffect(static_cast<int32_t>(w.rain));
            if (turn == 10)
                GGL::StartLightning({1200.0f, 1200.0f});
            if (turn == 20)
                GGL::EndWeatherEffect();
            if (turn == 30)
                GGL::StartWeatherEffect(static_cast<int32_t>(w.snow));
            // Two ticks after the strike of turn 10 the fires have just started and the lightning
            // still exists, with the rain running too, so the saved state holds all three kinds of
            // effect.
            if (saveHalfway && turn == 12) {
                std::string log;
                EXPECT_TRUE(w.world.SaveAndLoad(&log)) << log;
            }
            w.world.Ticks(1);
            sums.push_back(w.world.Checksum());
        }
        EXPECT_EQ(w.Count(w.snow), 1);
        EXPECT_EQ(w.Count(w.rain), 0);
        return sums;
    };
    const std::vector<uint32_t> straight = run(false);
    EXPECT_EQ(run(false), straight);
    EXPECT_EQ(run(true), straight);
}

// Fires with and without a sound system: a world of its own with a recording sound sink.
class CSounds : public QN::IPostEvent {
public:
    // Keeps only sound events that carry a position and an id; other events pass unrecorded. The
    // fields are copied out, since the event belongs to the caller.
    void PostEvent(const QN::CEvent& event) override {
        const auto* sound = dynamic_cast<const EGL::CEventSoundPositionAndID*>(&event);
        if (sound)
            heard.push_back({event.GetEventType(), sound->GetSound().soundId, sound->GetSound().looped});
    }
    struct CHeard {
        uint32_t eventId;
        uint32_t soundId;
        bool looped;
        // Lets whole lists of heard sounds be compared in one expectation, including their order.
        bool operator==(const CHeard&) const = default;
    };
    std::vector<CHeard> heard;
};

// Each test calls Make first, choosing whether a sound sink is connected, and TearDown undoes the
// global state that Make sets up.
class FireSound : public testing::Test {
protected:
    void Make(bool withSound) {
        // The configuration file must exist before the directory is searched; an empty root
        // element leaves it without settings.
        m_dir.WriteFile("Data/Config/Logic.xml", "<root/>");
        QN::CFileSystemMgr::DestroyInstance();
        QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.Path().string().c_str(), false, {});
        m_props = std::make_unique<EGL::CGLEEntitiesProps>(m_types.get(), m_categories.get());
        auto straw = EntitiesTest::TestObjectProps();
        auto burnable = std::make_unique<EGL::CGLEBehaviorProps>();
        burnable->behaviorClass = CBurnable::ClassId;
        straw->AddBehaviorProps(std::move(burnable));
        m_props->SetProps(m_types->AddID("XD_Straw", 0), std::move(straw));
        auto fire = std::make_unique<GGL::CGLEffectFireProps>();
        fire->effectClass = GGL::CEffectFire::ClassId;
        fire->burningSoundId = BurningSound;
        m_fire = m_effectTypes->AddID("FXFire", 0);
        m_effects.SetProps(m_fire, std::move(fire));
        // This table is global and only borrows the pointer, so TearDown clears it before the
        // fixture's id manager goes away.
        EGL::SetIDTable(EGL::EIDTable::EffectTypes, m_effectTypes.get());
        m_script = EScr::CreateLuaState(nullptr, true);
        GGL::SGameLogicInitData init;
        init.entitiesProps = m_props.get();
        init.effectTypeProps = &m_effects;
        init.callbackScriptState = m_script;
        init.secondScriptState = m_script;
        // This field takes the sink that sound events are posted to; null stands for a game
        // without a sound system.
        init.gameModeWord = withSound ? &m_sounds : nullptr;
        m_logic = GGL::CGLGameLogic::Create(init);
        ASSERT_NE(m_logic, nullptr);
        m_logic->GetEngine().NewMap(32, 32);
    }
    // The logic was given the script state, so it is released before that state is closed. Both
    // pointers are tested because Make may have stopped early or not run.
    void TearDown() override {
        if (m_logic)
            m_logic->Release();
        m_logic = nullptr;
        if (m_script)
            EScr::CloseLuaState(m_script);
        EGL::SetIDTable(EGL::EIDTable::EffectTypes, nullptr);
        QN::CFileSystemMgr::DestroyInstance();
    }
    uint32_t Straw(EGL::C2DVector at) {
        EGL::CGLEEntityCreator creator;
        creator.type = m_types->GetIDByName("XD_Straw");
        creator.position = at;
        return m_logic->GetEngine().CreateEntity(creator, true);
    }
    // Puts a fire on each entity within 100 units that answers the predicate. The predicate lives
    // on the stack and serves this one call.
    void Spawn(EGL::C2DVector at) {
        GGL::CReadyToBurnPredicate ready;
        EGL::GetEffectManager()->SpawnOnEntitiesInRange(at, 100.0f, &ready, m_fire);
    }
    // Returns ids instead of pointers, so a test can delete a fire after the iteration has ended
    // and ask again.
    std::vector<uint32_t> Fires() {
        std::vector<uint32_t> ids;
        EGL::CGLEEffectIterator all;
        while (all.Next())
            if (dynamic_cast<GGL::CEffectFire*>(EGL::GetEffectByIDChecked(all.Current())))
                ids.push_back(all.Current());
        return ids;
    }

    QNTest::TempDir m_dir;
    // The id managers are declared before the property tables built on them. Members are destroyed
    // in reverse order, so the tables go first.
    QN::TReleasePtr<QN::CIDManagerEx> m_types{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_categories{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_effectTypes{QN::CIDManagerEx::Create()};
    std::unique_ptr<EGL::CGLEEntitiesProps> m_props;
    EGL::CGLEEffectsProps m_effects{m_effectTypes.get()};
    EScr::CLuaState* m_script = nullptr;
    GGL::CGLGameLogic* m_logic = nullptr;
    CSounds m_sounds;
    uint32_t m_fire = 0;
};

// The start event is looped and the stop event is not, and both carry the sound id from the fire
// properties. Deleting the effect directly shows that its destructor posts the stop, without any
// tick.
TEST_F(FireSound, ASpawnedFireStartsItsLoopedSoundAndItsEndStopsIt) {
    Make(true);
    Straw({1000.0f, 1000.0f});
    Spawn({1000.0f, 1000.0f});
    const std::vector<uint32_t> fires = Fires();
    ASSERT_EQ(fires.size(), 1u);
    EXPECT_EQ(EGL::GetEffectByIDChecked(fires[0])->GetType(), m_fire);
    using H = CSounds::CHeard;
    EXPECT_EQ(m_sounds.heard, (std::vector<H>{{0x22001, BurningSound, true}}));
    delete EGL::GetEffectByIDChecked(fires[0]);
    EXPECT_EQ(m_sounds.heard, (std::vector<H>{{0x22001, BurningSound, true}, {0x22002, BurningSound, false}}));
}

// The fire is made by hand and attached to nothing. Neither an id without an entity nor id 0 may
// start a sound, yet the destructor still posts its stop event, so exactly one event is heard.
TEST_F(FireSound, AFireForAVanishedEntityStartsNothing) {
    Make(true);
    auto* fire = new GGL::CEffectFire();
    EXPECT_EQ(fire->GetType(), m_fire);
    fire->OnCreated();
    fire->StartSound(12345);
    fire->StartSound(0);
    EXPECT_TRUE(m_sounds.heard.empty());
    delete fire;
    ASSERT_EQ(m_sounds.heard.size(), 1u);
    EXPECT_EQ(m_sounds.heard[0].eventId, 0x22002u);
}

// With a null sink the fire must still be created and deleted normally. The empty list after the
// deletion shows that a deleted effect also leaves the iteration.
TEST_F(FireSound, WithoutASoundSystemFiresStartAndEndSilently) {
    Make(false);
    Straw({1000.0f, 1000.0f});
    Spawn({1000.0f, 1000.0f});
    const std::vector<uint32_t> fires = Fires();
    ASSERT_EQ(fires.size(), 1u);
    delete EGL::GetEffectByIDChecked(fires[0]);
    EXPECT_TRUE(Fires().empty());
    EXPECT_TRUE(m_sounds.heard.empty());
}

}  // namespace WeatherTest
