/*
 * Drives the weather handler turn by turn inside a real game logic and checks which weather is in
 * force, when a change starts, switches and finishes, and which events go out. Elements are either
 * periodic, laid end to end as a cycle, or one-offs that start on the turn after they are added
 * and override the cycle. A typical test adds elements, ticks, then reads the state, the current
 * element and the change record. The order of AddElement and Tick calls matters, because it fixes
 * the turn at which a one-off begins. The closing tests watch the weather towers through the game
 * logic.
 */
#include "logic/game/WeatherHandler.h"

#include "RulesFolder.h"
#include "core/BinarySerializer.h"
#include "core/IDManager.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/Players.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/WeatherEvents.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlobalEventPoster.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using GGL::CWeatherHandler;
using GGL::SWeatherChange;

// Held as int32_t so that the states fit the row tables and vectors below without casts.
constexpr int32_t Dry = GGL::WeatherStateDry;
constexpr int32_t Rain = GGL::WeatherStateRain;
constexpr int32_t Snow = GGL::WeatherStateSnow;

// Script events and global notifications, as "trigger <old>-><new>" and "posted <hex id> <value>".
class CWeatherRecorder : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent& event) override {
        char line[64];
        // The event kind is found by dynamic_cast, not by its type number. An event of neither
        // kind still leaves an "other" line, so an unexpected notification breaks an exact
        // comparison of the list.
        if (const auto* changed = dynamic_cast<const GGL::CEventWeatherStateChanged*>(&event))
            std::snprintf(line, sizeof line, "trigger %d->%d", changed->GetOldWeatherState(),
                          changed->GetNewWeatherState());
        else if (const auto* value = dynamic_cast<const EGL::CEventValueInt*>(&event))
            std::snprintf(line, sizeof line, "posted %X %d", static_cast<unsigned>(event.GetEventType()),
                          value->GetValue());
        else
            std::snprintf(line, sizeof line, "other %X", static_cast<unsigned>(event.GetEventType()));
        lines.push_back(line);
    }
    std::vector<std::string> lines;
};

// A weather tower that notes the events it receives.
class CTowerProbe : public EGL::CGLEEntity {
public:
    // Notes the event before passing it on, so that anything the base class sends back to this
    // entity while handling it would appear later in the list. The base call keeps the probe
    // behaving as a normal entity.
    void DispatchEvent(QN::CEvent& event) override {
        char line[64];
        if (const auto* value = dynamic_cast<const EGL::CEventValueInt*>(&event))
            std::snprintf(line, sizeof line, "%X %d", static_cast<unsigned>(event.GetEventType()), value->GetValue());
        else if (const auto* sub = dynamic_cast<const EGL::CEventSubAnim*>(&event))
            std::snprintf(line, sizeof line, "%X anim %u start %u %d %d", static_cast<unsigned>(event.GetEventType()),
                          sub->GetAnimationID(), sub->GetSlot(), sub->GetFlag1(), sub->GetFlag2());
        else
            std::snprintf(line, sizeof line, "%X", static_cast<unsigned>(event.GetEventType()));
        received.push_back(line);
        EGL::CGLEEntity::DispatchEvent(event);
    }
    std::vector<std::string> received;
};

// A game logic on a 16 x 16 map with published rules and a recorder on the
// trigger system and the global poster. Entity type 1 is "PB_WeatherTower1".
class Weather : public testing::Test {
protected:
    Weather() : m_entities(&m_entityTypes, &m_categories) {
        m_entityTypes.AddID("PB_WeatherTower1", 0);
        // The order of these two calls matters: the first name becomes type 1 and this one type 2,
        // and the tower tests pass those bare numbers.
        m_entityTypes.AddID("PB_Other", 0);
    }
    void SetUp() override {
        GGL::SGameLogicInitData init;
        init.entitiesProps = &m_entities;
        m_logic = GGL::CGLGameLogic::Create(init);
        ASSERT_NE(m_logic, nullptr);
        m_logic->GetEngine().NewMap(16, 16);
        GGL::CLogicProperties& rules = *GGL::GetLogicProperties();
        // The factors 0.75 and 0.5 are exact in binary floating point, which lets the speed test
        // compare with EXPECT_EQ instead of a tolerance.
        rules.weatherMoveSpeedRainFactor = 0.75f;
        rules.weatherMoveSpeedSnowFactor = 0.5f;
        // Must not be zero here: the machine test expects this 7 in the animation event and later
        // sets it to 0 to show that the event then stays away.
        rules.weatherTowerAnim = 7;
        // One recorder listens on both channels, so its list also shows the order between a script
        // event and a global notification.
        m_logic->GetEngine().SetTriggerSystem(&m_recorder);
        EGL::CGlobalEventPoster::GetInstance().AddListener(&m_recorder);
    }
    void TearDown() override {
        // The poster outlives the fixture. Left registered, it would hold a pointer to a recorder
        // that is destroyed with this test.
        EGL::CGlobalEventPoster::GetInstance().RemoveListener(&m_recorder);
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the pointer can still
        // be null when Create gave nothing.
        if (m_logic)
            m_logic->Release();
    }

    CWeatherHandler& Handler() { return *m_logic->GetWeatherHandler(); }
    // Advances the handler alone. Tests that need the game logic to react to the turn, such as the
    // end of the machine effect, call m_logic->Tick() instead.
    void Ticks(int count) {
        for (int i = 0; i < count; ++i)
            Handler().Tick();
    }
    // The state after each of `count` ticks.
    std::vector<int32_t> StatesOverTicks(int count) {
        std::vector<int32_t> states;
        for (int i = 0; i < count; ++i) {
            Handler().Tick();
            states.push_back(Handler().GetCurrentWeatherState());
        }
        return states;
    }
    // Makes an entity of the given type for the given player. Type and player go in through the
    // creator before the behaviours are created.
    CTowerProbe* Tower(uint32_t type, int player) {
        auto* tower = new CTowerProbe;
        EGL::CGLEEntityCreator creator;
        creator.type = type;
        creator.playerId = player;
        tower->InitFromCreator(creator);
        tower->CreateBehaviors();
        return tower;
    }

    GameLogicTest::CRulesFolder m_rulesFolder;
    // These managers must be declared before m_entities, which takes their addresses in the
    // constructor: members are built in declaration order and destroyed in reverse.
    QN::IIDManager m_entityTypes, m_categories;
    EGL::CGLEEntitiesProps m_entities;
    CWeatherRecorder m_recorder;
    GGL::CGLGameLogic* m_logic = nullptr;
};

// Writes a saved u32 member through the handler's field table.
void SetSavedWord(CWeatherHandler& handler, const char* name, uint32_t value) {
    const QN::CFieldInfo* row = QN::FindFieldInfo(CWeatherHandler::GetFieldTable(), name);
    ASSERT_NE(row, nullptr) << name;
    std::memcpy(reinterpret_cast<uint8_t*>(&handler) + row->offset, &value, sizeof value);
}

// Ticks on an empty handler do not advance the period turn, so the first element starts its cycle
// at turn 0.
TEST_F(Weather, TheFirstElementTakesEffectAtOnceAndNothingRunsBefore) {
    Ticks(3);
    EXPECT_EQ(Handler().GetPeriodTurn(), 0);
    EXPECT_EQ(Handler().GetCurrentElementID(), 0u);
    Handler().AddElement(Snow, 10, true, 2, 4, 5);
    EXPECT_EQ(Handler().GetCurrentWeatherState(), Snow);
    EXPECT_EQ(Handler().GetCurrentElementID(), 1u);
    EXPECT_EQ(Handler().GetChange().transitionManager.currentState, 4);
    // An element takes its duration plus its fore-run: 10 + 2 = 12 turns. The second adds 5 + 1 =
    // 6, so it starts at 12 and the period grows to 18.
    EXPECT_EQ(Handler().GetPeriodDuration(), 12u);
    EXPECT_FALSE(Handler().IsChangeActive());
    Handler().AddElement(Rain, 5, true, 1, 4, 0);
    EXPECT_EQ(Handler().GetCurrentWeatherState(), Snow);  // only the first
    EXPECT_EQ(Handler().GetElements().at(2).startTime, 12);
    EXPECT_EQ(Handler().GetPeriodDuration(), 18u);
}

TEST_F(Weather, SettingAStateReachesSpeedWaterScriptsAndGui) {
    EGL::CGLEGameLogic& world = m_logic->GetEngine();
    const struct {
        int32_t state;
        float speed;
        bool waterBlocks;
    } rows[] = {{Rain, 0.75f, true}, {Snow, 0.5f, false}, {Dry, 1.0f, true}, {Snow, 0.5f, false}, {9, 1.0f, true}};
    int32_t old = Dry;
    for (const auto& row : rows) {
        m_recorder.lines.clear();
        Handler().SetWeatherState(row.state);
        EXPECT_EQ(Handler().GetCurrentWeatherState(), row.state);
        EXPECT_EQ(world.GetGameTime().globalMoveSpeedModifier, row.speed) << row.state;
        EXPECT_EQ(world.GetLandscape()->GetWaterBlocks(), row.waterBlocks) << row.state;
        // Both the wording and the order are fixed: the script event with old and new state comes
        // before the global notification, which carries only the new one.
        const std::vector<std::string> expected = {"trigger " + std::to_string(old) + "->" + std::to_string(row.state),
                                                   "posted 13016 " + std::to_string(row.state)};
        EXPECT_EQ(m_recorder.lines, expected);
        old = row.state;
    }
}

TEST_F(Weather, OneOffIsActiveFromTheNextTurnForDurationAndForeRunAndALaterOneWins) {
    Handler().AddElement(Dry, 10, true, 0, 1, 0);  // the cycle: id 1
    Ticks(4);
    // Added after turn 4, so it starts at turn 5 and lasts duration plus fore-run, 5 + 2 = 7
    // turns, which makes 11 the last.
    Handler().AddElement(Rain, 5, false, 2, 1, 0);  // id 2, turns 5-11
    Ticks(2);
    Handler().AddElement(Snow, 3, false, 0, 1, 0);  // id 3, turns 7-9
    const struct {
        int64_t turn;
        uint32_t winner;
    } rows[] = {{4, 1}, {5, 2}, {6, 2}, {7, 3}, {9, 3}, {10, 2}, {11, 2}, {12, 1}, {25, 1}};
    for (const auto& row : rows) {
        const GGL::SWeatherElement* element = Handler().GetElementAtTurn(row.turn);
        ASSERT_NE(element, nullptr) << row.turn;
        EXPECT_EQ(element->id.id, row.winner) << row.turn;
    }
    // One-offs are numbered upwards in the order they are added, and the higher priority wins
    // where they overlap.
    EXPECT_EQ(Handler().GetElements().at(2).priority, 1);
    EXPECT_EQ(Handler().GetElements().at(3).priority, 2);
}

// A cycle of A (dry, set 1, 4 turns) and B (rain, set `set`, 4 turns, fore-run
// `foreRun`, blend `blend`): the change to B starts at turn 4.
struct SwitchRow {
    // Becomes the last part of the test's name, so GoogleTest needs it unique and made of letters,
    // digits or underscores.
    const char* name;
    int32_t set;
    uint32_t foreRun;
    uint32_t blend;
    std::vector<int32_t> statesFromTurn4;  // after the ticks of turns 4 to 10
    // The first turn whose tick leaves the change in the Finished state.
    int32_t finishedAtTurn;
};

class WeatherSwitch : public Weather, public testing::WithParamInterface<SwitchRow> {};

TEST_P(WeatherSwitch, StateSwitchesAsTheGraphicsSetsSay) {
    const SwitchRow& row = GetParam();
    Handler().AddElement(Dry, 4, true, 0, 1, 0);
    Handler().AddElement(Rain, 4, true, row.foreRun, row.set, row.blend);
    // Stops at turn 3, the last turn of A, so that the first tick in the loop below is the one
    // that starts the change.
    Ticks(3);
    EXPECT_FALSE(Handler().IsChangeActive());
    int32_t finished = -1;
    std::vector<int32_t> states;
    // Seven ticks, so each row must list seven states. Only the first Finished turn is kept, since
    // the change stays Finished on later ticks.
    for (int32_t turn = 4; turn <= 10; ++turn) {
        Handler().Tick();
        states.push_back(Handler().GetCurrentWeatherState());
        if (finished < 0 && Handler().GetChange().state == SWeatherChange::Finished)
            finished = turn;
    }
    EXPECT_EQ(states, row.statesFromTurn4);
    EXPECT_EQ(finished, row.finishedAtTurn);
    EXPECT_EQ(Handler().GetCurrentElementID(), 2u);
}

// The state switches at turn 4 + fore-run, but only while the change is still running, and the
// change ends once more turns than the blend have passed. With fore-run 2 and blend 5 the switch
// comes at turn 6 and the end at 10, as 10 - 4 > 5. With fore-run 3 and blend 1 the end comes at
// turn 6, before the switch due at 7, so the state stays dry.
INSTANTIATE_TEST_SUITE_P(
    Rows, WeatherSwitch,
    testing::Values(
        // Equal sets: the blend and the switch time stay as they were, so the change ends and switches at once.
        SwitchRow{"EqualSetsSwitchAtTheNextTurn", 1, 3, 6, {Dry, Rain, Rain, Rain, Rain, Rain, Rain}, 5},
        SwitchRow{"DifferentSetsSwitchAfterTheForeRun", 2, 2, 5, {Dry, Dry, Rain, Rain, Rain, Rain, Rain}, 10},
        SwitchRow{"NoBlendEndsTheChangeBeforeTheForeRun", 2, 3, 0, {Dry, Dry, Dry, Dry, Dry, Dry, Dry}, 5},
        SwitchRow{"BlendShorterThanTheForeRunKeepsTheOldState", 2, 3, 1, {Dry, Dry, Dry, Dry, Dry, Dry, Dry}, 6}),
    [](const testing::TestParamInfo<SwitchRow>& info) { return info.param.name; });

TEST_F(Weather, ChangeRecordsOldTargetAndBlend) {
    Handler().AddElement(Dry, 4, true, 0, 1, 0);
    Handler().AddElement(Snow, 4, true, 2, 3, 5);
    Ticks(4);
    // A reference into the handler, not a copy, so the checks after the later ticks read the
    // updated record.
    const SWeatherChange& change = Handler().GetChange();
    EXPECT_EQ(change.state, SWeatherChange::InProgress);
    EXPECT_EQ(change.oldState, Dry);
    EXPECT_EQ(change.targetState, Snow);
    EXPECT_EQ(change.targetId.id, 2u);
    // The change started at turn 4 and the snow has a fore-run of 2, hence 6.
    EXPECT_EQ(change.switchTimeStamp, 6);
    EXPECT_EQ(change.transitionManager.transition.prevState, 1);
    EXPECT_EQ(change.transitionManager.transition.startTurn, 4);
    EXPECT_EQ(change.transitionManager.transition.targetTransition.state, 3);
    EXPECT_TRUE(Handler().IsBlendPending());
    EXPECT_TRUE(Handler().IsChangeActive());
    // The display reads the same blend through the game logic's weather view.
    const GGL::IWeatherSystem* view = m_logic->GetWeatherSystem();
    ASSERT_EQ(view, &Handler());
    GGL::SGfxSetTransition seen;
    view->GetGfxSetTransition(seen);
    EXPECT_EQ(seen.oldSet, 1);
    EXPECT_EQ(seen.newSet, 3);
    EXPECT_EQ(seen.startTurn, 4);
    EXPECT_EQ(seen.duration, 5);
    Ticks(6);  // turn 10: 10 - 4 > 5
    EXPECT_EQ(change.transitionManager.currentState, 3);
    EXPECT_FALSE(Handler().IsBlendPending());
    EXPECT_EQ(change.state, SWeatherChange::Finished);
}

TEST_F(Weather, OneOffIsRemovedWhenTheChangeAfterItFinishes) {
    Handler().AddElement(Dry, 20, true, 0, 1, 0);
    Handler().AddElement(Rain, 2, false, 0, 1, 0);  // id 2, turns 1-2
    // The sets are equal, so each change takes one tick more to switch: it starts at turn 1 and
    // gives rain at 2, then the way back starts at turn 3 and gives dry at 4. The one-off may only
    // be erased then, as it is the element being left until that change finishes.
    EXPECT_EQ(StatesOverTicks(5), (std::vector<int32_t>{Dry, Rain, Rain, Dry, Dry}));
    EXPECT_EQ(Handler().GetElements().count(2), 0u);
    EXPECT_EQ(Handler().GetCurrentElementID(), 1u);
    EXPECT_EQ(Handler().GetElements().count(1), 1u);  // periodic elements stay
}

TEST_F(Weather, SetPeriodTurnLandsModuloThePeriodAndPutsTheElementInForce) {
    Handler().AddElement(Dry, 10, true, 0, 1, 0);
    Handler().AddElement(Snow, 10, true, 0, 2, 0);
    const struct {
        int32_t turn;
        int32_t stored;
        int32_t state;
        uint32_t element;
    } rows[] = {{15, 15, Snow, 2}, {47, 7, Dry, 1}, {20, 0, Dry, 1}, {-5, 0, Dry, 1}, {59, 19, Snow, 2}};
    for (const auto& row : rows) {
        Handler().SetPeriodTurn(row.turn);
        EXPECT_EQ(Handler().GetPeriodTurn(), row.stored) << row.turn;
        EXPECT_EQ(Handler().GetCurrentWeatherState(), row.state) << row.turn;
        EXPECT_EQ(Handler().GetCurrentElementID(), row.element) << row.turn;
        // The cast works because the elements were given graphics sets 1 and 2, equal to their
        // ids. The set is in place at once, without a blend.
        EXPECT_EQ(Handler().GetChange().transitionManager.currentState, static_cast<int32_t>(row.element));
        EXPECT_FALSE(Handler().IsChangeActive());
    }
}

TEST_F(Weather, IdsWrapFromTheLastToOne) {
    Handler().AddElement(Dry, 10, true, 0, 1, 0);
    // Puts the id counter on its last value, so the next element takes 0xFFFFFFFF and the one
    // after must step over 0 to 1.
    SetSavedWord(Handler(), "ElementUniqueID", 0xFFFFFFFFu);
    Handler().AddElement(Rain, 10, true, 0, 1, 0);
    Handler().AddElement(Snow, 10, true, 0, 1, 0);  // 1 is taken: it replaces that element
    EXPECT_EQ(Handler().GetElements().count(0xFFFFFFFFu), 1u);
    EXPECT_EQ(Handler().GetElements().at(1).weatherState, Snow);
    EXPECT_EQ(Handler().GetElements().count(0), 0u);
}

TEST_F(Weather, WithoutActiveElementTheFirstIdIsInForce) {
    Handler().AddElement(Rain, 3, false, 0, 1, 0);  // id 1, turns 1-3
    Handler().AddElement(Snow, 5, false, 0, 1, 0);  // id 2, turns 1-5
    // Both one-offs are long over at turn 40 and there is no cycle. The lowest id is the fallback,
    // so the result is not null while elements exist.
    const GGL::SWeatherElement* element = Handler().GetElementAtTurn(40);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->id.id, 1u);
}

TEST_F(Weather, WithoutACycleNothingHangsAndARemovedFirstIdKeepsTheCurrentElement) {
    Handler().AddElement(Rain, 3, false, 0, 1, 0);  // id 1, in force at once
    Handler().AddElement(Snow, 5, false, 0, 1, 0);  // id 2 wins from turn 1
    EXPECT_EQ(Handler().GetPeriodDuration(), 0u);
    // Id 1 is in force from the start, as the first element is. Turn 1 starts the change to id 2,
    // and with equal sets it finishes at turn 2, which brings the snow.
    EXPECT_EQ(StatesOverTicks(3), (std::vector<int32_t>{Rain, Snow, Snow}));
    EXPECT_EQ(Handler().GetElements().count(1), 0u);  // removed when the change to 2 finished
    // 2 ends at turn 6, but the winner there (id 1) is gone: 2 stays in force.
    EXPECT_EQ(Handler().GetTurnsToNextChange(), -1);
    EXPECT_EQ(Handler().GetNextWeatherState(), Snow);
    Ticks(100);
    EXPECT_EQ(Handler().GetCurrentElementID(), 2u);
    EXPECT_EQ(Handler().GetCurrentWeatherState(), Snow);
    // With a period of 0 there is nothing to take the remainder by, so the turn is stored as
    // given.
    Handler().SetPeriodTurn(1000000);
    EXPECT_EQ(Handler().GetPeriodTurn(), 1000000);
    EXPECT_EQ(Handler().GetCurrentElementID(), 2u);
    EXPECT_EQ(Handler().GetTurnsToNextChange(), -1);
    // Periodic elements of no length make no cycle either.
    Handler().AddElement(Dry, 0, true, 0, 1, 0);
    Ticks(10);
    EXPECT_EQ(Handler().GetCurrentWeatherState(), Snow);
}

TEST_F(Weather, TurnsToNextChangeAndNextState) {
    // With no elements there is no next change, which is reported as -1, and the next state is
    // Dry.
    EXPECT_EQ(Handler().GetTurnsToNextChange(), -1);
    EXPECT_EQ(Handler().GetNextWeatherState(), Dry);
    // Cycle: dry 0-11, rain 12-24, snow 25-29.
    Handler().AddElement(Dry, 10, true, 2, 1, 0);
    Handler().AddElement(Rain, 10, true, 3, 1, 0);
    Handler().AddElement(Snow, 5, true, 0, 1, 0);
    const struct {
        int32_t turn;
        int32_t turns;
        int32_t next;
    } rows[] = {{0, 12, Rain}, {11, 1, Rain}, {13, 12, Snow}, {27, 3, Dry}, {59, 1, Dry}, {65, 7, Rain}};
    for (const auto& row : rows) {
        Handler().SetPeriodTurn(row.turn);
        EXPECT_EQ(Handler().GetTurnsToNextChange(), row.turns) << row.turn;
        EXPECT_EQ(Handler().GetNextWeatherState(), row.next) << row.turn;
    }
}

TEST_F(Weather, TurnsToNextChangeOfAOneOff) {
    // Cycle: dry (set 1) 0-29. A one-off of set 1 ends into the cycle without a
    // blend, so the answer is the end of the cycle's element; one of set 2
    // ends into a blend back to set 1 only when the cycle's element has a blend.
    const struct {
        int32_t cycleSet;
        uint32_t cycleBlend;
        int32_t oneOffSet;
        int32_t turns;
    } rows[] = {{1, 0, 1, 29}, {1, 4, 2, 5}, {1, 0, 2, 29}, {0, 4, 2, 29}};
    for (const auto& row : rows) {
        // A separate handler for each row, so that no element or turn carries over from the row
        // before.
        CWeatherHandler handler;
        handler.AddElement(Dry, 30, true, 0, row.cycleSet, row.cycleBlend);
        handler.AddElement(Rain, 5, false, 0, row.oneOffSet, 0);  // turns 1-5
        handler.Tick();
        EXPECT_EQ(handler.GetTurnsToNextChange(), row.turns) << row.oneOffSet << " " << row.cycleBlend;
    }
}

TEST_F(Weather, HandlerFieldsSurviveTheirFieldTable) {
    Handler().AddElement(Dry, 6, true, 1, 1, 0);
    Handler().AddElement(Rain, 6, true, 2, 2, 4);
    // Dry takes turns 0 to 6, so at turn 8 the change to rain is one turn old. The snow one-off
    // then covers turns 9 to 12, and saving at turn 9 catches a running change together with a
    // waiting one-off.
    Ticks(8);
    Handler().AddElement(Snow, 3, false, 1, 3, 2);
    Ticks(1);
    ASSERT_TRUE(Handler().IsChangeActive());
    QN::CMemoryStream stream;
    QN::TReleasePtr<QN::CBinarySerializer> serializer(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
    serializer->SerializeStruct(&stream, &Handler(), CWeatherHandler::GetFieldTable(), 0);
    // Writing left the position at the end of the stream; reading has to start from the beginning.
    stream.SetPosition(0);
    CWeatherHandler loaded;
    ASSERT_TRUE(serializer->DeserializeStruct(&stream, &loaded, CWeatherHandler::GetFieldTable()));
    // Both go on alike, turn by turn.
    for (int turn = 0; turn < 40; ++turn) {
        ASSERT_EQ(loaded.GetCurrentWeatherState(), Handler().GetCurrentWeatherState()) << turn;
        ASSERT_EQ(loaded.GetCurrentElementID(), Handler().GetCurrentElementID()) << turn;
        ASSERT_EQ(loaded.GetPeriodTurn(), Handler().GetPeriodTurn()) << turn;
        ASSERT_EQ(loaded.GetElements().size(), Handler().GetElements().size()) << turn;
        // Compares the raw bytes of the whole change record, so a member left out of the saved
        // fields shows up as soon as its value differs.
        ASSERT_EQ(std::memcmp(&loaded.GetChange(), &Handler().GetChange(), sizeof(SWeatherChange)), 0) << turn;
        ASSERT_EQ(loaded.GetTurnsToNextChange(), Handler().GetTurnsToNextChange()) << turn;
        loaded.Tick();
        Handler().Tick();
    }
    loaded.AddElement(Rain, 1, false, 0, 0, 0);
    Handler().AddElement(Rain, 1, false, 0, 0, 0);
    EXPECT_EQ(loaded.GetElements().rbegin()->first, Handler().GetElements().rbegin()->first);
    // The snow one-off had priority 1. Getting 2 here shows that the counters for ids and
    // priorities were saved too, not only the elements.
    EXPECT_EQ(loaded.GetElements().rbegin()->second.priority, 2);
}

TEST_F(Weather, MachineEffectsSwitchEveryPresentPlayersTowers) {
    CTowerProbe* first = Tower(1, 1);
    CTowerProbe* other = Tower(2, 1);
    // Player 8 tests the far end of the player loop, and the type 2 entity above must be passed
    // over.
    CTowerProbe* second = Tower(1, 8);
    m_logic->ActivateWeatherMachineEffects();
    EXPECT_TRUE(m_logic->AreWeatherMachineEffectsActive());
    // Two effect events, with values 0 and 1, come first, then the animation from the rules.
    const std::vector<std::string> on = {"2001A 0", "2001A 1", "20004 anim 7 start 0 0 1"};
    EXPECT_EQ(first->received, on);
    EXPECT_EQ(second->received, on);
    EXPECT_TRUE(other->received.empty());
    first->received.clear();
    // The tower still exists after its player is removed, but the switch goes by the players
    // present, so it gets nothing more. Its list is cleared after the removal so that only events
    // of the deactivation could fill it.
    m_logic->GetEngine().GetPlayers()->RemovePlayer(8);
    second->received.clear();
    m_logic->DeactivateWeatherMachineEffects();
    EXPECT_FALSE(m_logic->AreWeatherMachineEffectsActive());
    EXPECT_EQ(first->received, (std::vector<std::string>{"2001B 0", "2001B 1", "20004 anim 0 start 0 0 1"}));
    EXPECT_TRUE(second->received.empty());
    // Without a tower animation in the rules only the effects switch.
    GGL::GetLogicProperties()->weatherTowerAnim = 0;
    first->received.clear();
    m_logic->ActivateWeatherMachineEffects();
    EXPECT_EQ(first->received, (std::vector<std::string>{"2001A 0", "2001A 1"}));
}

TEST_F(Weather, TurnEndsTheMachineEffectOnceTheBlendHasNoTarget) {
    CTowerProbe* tower = Tower(1, 2);
    Handler().AddElement(Dry, 100, true, 0, 1, 0);
    m_logic->Tick();
    m_logic->Tick();
    // As a bought weather change does: a one-off for the next turn, then the effect.
    Handler().AddElement(Rain, 10, false, 0, 2, 4);  // blend from turn 3 to 8
    m_logic->ActivateWeatherMachineEffects();
    tower->received.clear();
    for (int turn = 3; turn <= 7; ++turn) {
        m_logic->Tick();
        ASSERT_TRUE(m_logic->AreWeatherMachineEffectsActive()) << turn;
    }
    // The effect is not sent again on each turn: between activation and the end of the blend the
    // tower hears nothing.
    EXPECT_TRUE(tower->received.empty());
    m_logic->Tick();
    EXPECT_FALSE(m_logic->AreWeatherMachineEffectsActive());
    EXPECT_EQ(tower->received.front(), "2001B 0");
    EXPECT_EQ(Handler().GetPeriodTurn(), 8);
}

}  // namespace
