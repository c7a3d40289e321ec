// The weather, technology and goods functions of "Logic".
#include "LogicGameWorld.h"

#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/behaviours/effects/EffectLightning.h"
#include "logic/behaviours/effects/WeatherEffects.h"
#include "logic/engine/Effect.h"
#include "logic/engine/EffectStore.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/TechnologyStates.h"
#include "logic/game/WeatherHandler.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/scripting/WeatherEffectService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ScriptingTest;

using LogicWorld = LogicGameWorld;

// The seconds are kept as text because they are pasted straight into the script call, while turns
// is the count the element should then store.
struct SecondsRow {
    const char* name;
    const char* seconds;
    uint32_t turns;
};

// Ten turns make a second and what is left of a turn is cut, not rounded: 2.57 s is 25.7 turns and
// is stored as 25, 0.05 s is half a turn and is stored as 0. Negative seconds end at 0, which
// matters because the stored count is compared as unsigned.
const SecondsRow SecondsRows[] = {
    {"OneSecondIsTenTurns", "1", 10},
    {"AFifthOfATurnIsNone", "0.05", 0},
    {"FractionsOfATurnAreCut", "2.57", 25},
    {"NegativeIsNone", "-3", 0},
};

class LogicWeatherElement : public LogicWorld, public testing::WithParamInterface<SecondsRow> {};

TEST_P(LogicWeatherElement, TakesSecondsAsTurns) {
    // The same text serves as the duration and as the last two arguments, so a single row checks
    // the conversion of both the duration and the forerun.
    const std::string s = GetParam().seconds;
    Run("Logic.AddWeatherElement(2, " + s + ", 1, 3, " + s + ", " + s + ")");
    const auto& elements = m_logic->GetWeatherHandler()->GetElements();
    // This has to be fatal, as the next line dereferences begin(), which an empty container does
    // not allow.
    ASSERT_EQ(elements.size(), 1u);
    const GGL::SWeatherElement& element = elements.begin()->second;
    EXPECT_EQ(element.duration, GetParam().turns);
    EXPECT_EQ(element.transitionForeRun, GetParam().turns);
    EXPECT_EQ(element.weatherState, 2);
    EXPECT_TRUE(element.isPeriodic);
}

INSTANTIATE_TEST_SUITE_P(Rows, LogicWeatherElement, testing::ValuesIn(SecondsRows),
                         [](const testing::TestParamInfo<SecondsRow>& row) { return row.param.name; });

// With no element added there is no change to wait for. The answer -0.1 is what a count of -1 turn
// gives at ten turns to the second, so scripts see a negative time and not zero.
TEST_F(LogicWorld, WeatherWithoutChangeDueAnswersMinusATenth) {
    EXPECT_EQ(Eval("Logic.GetTimeToNextWeatherPeriod()"), "-0.1");
    EXPECT_EQ(Eval("Logic.GetWeatherState(), Logic.GetNextWeatherState(), Logic.IsWeatherChangeActive()"),
              "1,1,false");
}

TEST_F(LogicWorld, AWeatherCycleRunsFromTheScript) {
    // Two periodic elements of 5 seconds each give a cycle of 100 turns, state 1 in the first 50
    // and state 2 in the next 50.
    Run("Logic.AddWeatherElement(1, 5, 1, 1, 1, 1)\nLogic.AddWeatherElement(2, 5, 1, 2, 1, 1)");
    const int32_t turns = m_logic->GetWeatherHandler()->GetTurnsToNextChange();
    // A positive count rules out the answer for no change due, which would otherwise also satisfy
    // the comparison below.
    ASSERT_GT(turns, 0);
    EXPECT_EQ(Eval("Logic.GetTimeToNextWeatherPeriod() * 10, Logic.GetNextWeatherState()"),
              std::to_string(turns) + ",2");
    // Six seconds are turn 60, ten turns into the second element, so the state changes to 2
    // without a turn being run.
    Run("Logic.SetWeatherOffset(6)");
    EXPECT_EQ(m_logic->GetWeatherHandler()->GetPeriodTurn(), 60);
    EXPECT_EQ(Eval("Logic.GetWeatherState()"), "2");
}

// Stands in for the weather effect service and writes each call down as text, so that a test can
// compare kind, arguments and order in one go.
class CNotedWeatherEffects final : public GGL::IWeatherEffectService {
public:
    void StartGlobalWeatherEffect(uint32_t type) override { notes.push_back("start " + std::to_string(type)); }
    void StopGlobalWeatherEffect() override { notes.push_back("stop"); }
    void StartLightning(const EGL::C2DVector& at) override {
        notes.push_back("lightning " + std::to_string(static_cast<int>(at.x)) + "," +
                        std::to_string(static_cast<int>(at.y)));
    }
    std::vector<std::string> notes;
};

TEST_F(LogicWorld, PrecipitationAndLightningGoToTheWeatherEffects) {
    // The table and the service are both set as plain pointers to locals of this test, so they are
    // set back to null before the locals go. Snow and rain get unlike ids so that the notes show
    // which name was looked up.
    QN::TReleasePtr<QN::CIDManagerEx> effects{QN::CIDManagerEx::Create()};
    effects->AddID("FXSnow", 4);
    effects->AddID("FXRain", 9);
    EGL::SetIDTable(EGL::EIDTable::EffectTypes, effects.get());
    CNotedWeatherEffects noted;
    GGL::SetWeatherEffectService(&noted);
    Run("Logic.StartRain()\nLogic.StartSnow()\nLogic.StopPrecipitation()\nLogic.Lightning(1200, 3400)");
    GGL::SetWeatherEffectService(nullptr);
    EGL::SetIDTable(EGL::EIDTable::EffectTypes, nullptr);
    EXPECT_EQ(noted.notes, (std::vector<std::string>{"start 9", "start 4", "stop", "lightning 1200,3400"}));
    // With neither a service nor an effect table set, the call must still pass without a script
    // error, which Run checks.
    Run("Logic.StartRain()");
}

TEST_F(LogicWorld, TheScriptWeatherFunctionsDriveTheWorldsWeatherEffect) {
    QN::TReleasePtr<QN::CIDManagerEx> effects{QN::CIDManagerEx::Create()};
    effects->AddID("FXSnow", 4);
    effects->AddID("FXRain", 9);
    EGL::SetIDTable(EGL::EIDTable::EffectTypes, effects.get());
    // The effect is looked up afresh on each use, since a change from rain to snow replaces it and
    // a kept pointer would then be stale.
    auto weather = [] { return EGL::GetEffectByIDChecked(GGL::GetWeatherEffectID()); };
    // The second call comes while rain is already falling; a weather effect of the rain type must
    // still be there after it.
    Run("Logic.StartRain()\nLogic.StartRain()");
    ASSERT_NE(weather(), nullptr);
    const uint32_t rain = weather()->GetID();
    EXPECT_EQ(weather()->GetType(), 9u);
    // Running rain has the duration -1. Stopping does not remove the effect at once but gives it a
    // duration of zero or more, so it can still be looked up below.
    EXPECT_EQ(weather()->GetDuration(), -1);
    Run("Logic.StopPrecipitation()");
    EXPECT_GE(weather()->GetDuration(), 0);
    Run("Logic.StartSnow()");
    EXPECT_EQ(weather()->GetType(), 4u);
    // The id noted earlier no longer finds an effect, which shows that snow took the place of the
    // rain instead of joining it.
    EXPECT_EQ(EGL::GetEffectByIDChecked(rain), nullptr);
    Run("Logic.Lightning(500, 700)");
    bool struck = false;
    // The weather effect id does not lead to the lightning, so the whole effect store is walked
    // and each effect is tested for its class.
    EGL::CGLEEffectIterator all;
    while (all.Next())
        struck = struck || dynamic_cast<GGL::CEffectLightning*>(EGL::GetEffectByIDChecked(all.Current())) != nullptr;
    EXPECT_TRUE(struck);
    EGL::SetIDTable(EGL::EIDTable::EffectTypes, nullptr);
}

TEST_F(LogicWorld, DurationOfWeatherChangeForPlayerZeroReachesAll) {
    // Player 0 writes to players 1 to 8, so that call comes first, or it would overwrite the 4
    // seconds of player 3. Player 9 is out of range and must change nothing and raise no error.
    Run("Logic.SetDurationOfWeatherChange(0, 12.5)\nLogic.SetDurationOfWeatherChange(3, 4)\n"
        "Logic.SetDurationOfWeatherChange(9, 7)");
    for (int player = 1; player <= 8; ++player)
        EXPECT_EQ(Player(player).durationOfWeatherChange, player == 3 ? 4.0f : 12.5f) << player;
}

struct TechnologyStateRow {
    const char* name;
    const char* technology;
    const char* state;
    uint32_t stored;
    const char* researched;
};

// Script state 3 is stored as 4, and that row alone expects a notification. The rows that change
// nothing expect 2, the state technology 1 has before the call.
const TechnologyStateRow TechnologyStateRows[] = {
    {"ThreeResearchesAndNotifies", "1", "3", 4, "1,1;"},
    {"FourChangesNothing", "1", "4", 2, ""},
    {"ZeroIsStored", "1", "0", 0, ""},
    {"OneIsStored", "1", "1", 1, ""},
    {"FiveChangesNothing", "1", "5", 2, ""},
    {"AnUnknownTechnologyChangesNothing", "2", "3", 2, ""},
};

class LogicTechnologyState : public LogicWorld, public testing::WithParamInterface<TechnologyStateRow> {};

TEST_P(LogicTechnologyState, IsSetFromTheScript) {
    Run(std::string("Logic.SetTechnologyState(1, ") + GetParam().technology + ", " + GetParam().state + ")");
    EXPECT_EQ(Player(1).technologyStates.GetState(1), GetParam().stored);
    EXPECT_EQ(Eval("researched"), GetParam().researched);
    EXPECT_EQ(Eval("Logic.IsTechnologyResearched(1, 1)"), GetParam().stored == 4 ? "1" : "0");
    // An absent player and an unknown technology are answered with 0 and not with a script error.
    EXPECT_EQ(Eval("Logic.GetTechnologyState(9, 1), Logic.IsTechnologyResearched(1, 2)"), "0,0");
}

INSTANTIATE_TEST_SUITE_P(Rows, LogicTechnologyState, testing::ValuesIn(TechnologyStateRows),
                         [](const testing::TestParamInfo<TechnologyStateRow>& row) { return row.param.name; });

TEST_F(LogicWorld, TechnologyCostsAndProgress) {
    // Both tables get 17 entries, one for each good, even though no cost is expected for
    // technology 7.
    Run("t = {}\nLogic.FillTechnologyCostsTable(1, t)\nu = {}\nLogic.FillTechnologyCostsTable(7, u)");
    EXPECT_EQ(Eval("t[1], t[2], table.getn(t), u[1], table.getn(u)"), "5,0,17,0,17");
    EXPECT_EQ(Eval("Logic.GetTechnologyProgress(1, 1)"), "0");
    Run("Logic.SetTechnologyState(1, 1, 3)");
    EXPECT_EQ(Eval("Logic.GetTechnologyProgress(1, 1), Logic.GetTechnologyState(1, 1)"), "100,4");
}

TEST_F(LogicWorld, GoodsAreAddedAndTakenWhole) {
    GGL::CResourceRecord& goods = Player(1).resources;
    // Good 6 is the raw form of good 5, and the two count together when goods are taken. The 15 at
    // hand do not cover 16, so nothing is taken, not even a part.
    goods.Set(5, 10.0f);
    goods.Set(6, 5.0f);
    EXPECT_EQ(Eval("Logic.SubFromPlayersGlobalResource(1, 5, 16)"), "0");
    EXPECT_EQ(goods.Get(5), 10.0f);
    EXPECT_EQ(goods.Get(6), 5.0f);
    Run("Logic.AddToPlayersGlobalResource(1, 5, -16)");
    EXPECT_EQ(goods.Get(5), 10.0f);
    // Taking 12 uses up the 10 of good 5 first and then 2 of good 6, which leaves 0 and 3.
    EXPECT_EQ(Eval("Logic.SubFromPlayersGlobalResource(1, 5, 12), Logic.GetPlayersGlobalResource(1, 5)"), "1,0");
    EXPECT_EQ(goods.Get(6), 3.0f);
    Run("Logic.AddToPlayersGlobalResource(1, 17, 2.5)");
    EXPECT_EQ(Eval("Logic.GetPlayersGlobalResource(1, 17), Logic.GetPlayersGlobalResource(9, 17)"), "2.5,0");
    EXPECT_EQ(Eval("Logic.SubFromPlayersGlobalResource(9, 17, 1)"), "0");
}

TEST_F(LogicWorld, RawGoodsOfRefinedGoodsOnly) {
    // The index is the good. The odd goods from 1 to 13 answer with the number after their own;
    // the rest answer 0, as do 0 and 18, which lie outside the goods.
    const char* const expected[] = {"0", "2", "0", "4", "0", "6", "0", "8", "0", "10", "0",
                                    "12", "0", "14", "0", "0", "0", "0", "0"};
    for (int good = 0; good <= 18; ++good)
        EXPECT_EQ(Eval("Logic.GetRawResourceType(" + std::to_string(good) + ")"), expected[good]) << good;
    EXPECT_EQ(Eval("Logic.GetRawResourceType(-1)"), "0");
}

}  // namespace
