// The weather the display shows: the global effects follow the gfx-set
// transitions and make their display effect once the weather starts; the
// snow keeps its flakes and its wind within their rules; the rain's lines
// start with their first update.
#include "DisplayEngine.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "display/GlobalEffects.h"
#include "display/RenderSettings.h"
#include "display/effects/DisplayOnlyEffect.h"
#include "display/props/WeatherEffectProps.h"
#include "display/weather/DisplayEffectLightning.h"
#include "display/weather/DisplayEffectRain.h"
#include "display/weather/EffectSnow.h"
#include "display/weather/SnowWind.h"
#include "display/weather/WeatherRandom.h"
#include "logic/glue/EffectsPropsMgr.h"
#include "platform/devices/d3d9/Types.h"
#include "platform/devices/d3d9/recording/CallLog.h"
#include "render/core/RwCamera.h"
#include "render/core/RwEngineAccessors.h"
#include "render/core/d3d9/RwD3D9RenderState.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/world/ptank/RpPTank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

namespace {

using GD::CEffectSnow;
using GD::CGlobalEffect;
using GD::SGfxSetEffectStatus;

// Both the registered id and the slot in the props table; the two have to agree.
constexpr uint32_t RainType = 1;

// An effect-type table with "FXRain" (type 1) whose display is the rain.
struct STypes {
    STypes() {
        ids->AddID("FXRain", RainType);
        table.ids = ids.get();
        // Slot 0 stays null, as id 0 stands for no type.
        table.props.resize(2);
        auto rain = std::make_unique<GD::CDisplayEffectRainProps>();
        // The class id decides which display effect is made. A test sets it to 0 to get a type
        // without one.
        rain->effectClass = GD::CDisplayEffectRain::ClassId;
        table.props[RainType] = std::move(rain);
    }
    // The table holds only a plain pointer to these ids, so this struct has to outlive the effects
    // that use it.
    std::unique_ptr<QN::CIDManagerEx, QN::CReleaseDeleter> ids{QN::CIDManagerEx::Create()};
    GGlue::CEffectsDisplayTable table;
};

// The status in the new and the old set, and the start turn and duration that the transition
// should leave in the effect's source.
struct STransitionCase {
    const char* name;
    float newStatus;
    float oldStatus;
    uint32_t startTurn;
    int32_t duration;
};

class GlobalEffectTransition : public testing::TestWithParam<STransitionCase> {};

// New set 2 {begin 0.25, end 0.75}, old set 1; a transition of 40 turns from turn 100.
TEST_P(GlobalEffectTransition, SetsTheSourcesStartAndDuration) {
    const STransitionCase& c = GetParam();
    // No table and no settings: only the times in the source matter here, so nothing needs to be
    // displayed.
    CGlobalEffect effect("FXRain", {});
    effect.SetStatus(1, {{0.0f, 0.0f, c.oldStatus}});
    effect.SetStatus(2, {{0.25f, 0.75f, c.newStatus}});
    effect.OnTransition({2, 1, 100, 40, 0.5f});
    // Preset to a value that no row expects, so an output left unwritten is noticed.
    uint32_t start = 99;
    int32_t duration = 99;
    EGL::C2DVector position;
    effect.GetSource().GetDisplayTimeAndPosition(start, duration, position);
    EXPECT_EQ(start, c.startTurn);
    EXPECT_EQ(duration, c.duration);
}

// Starting takes the begin share: 100 + 0.25 x 40 = 110, with -1 for no end. Ending takes the end
// share: 100 + 0.75 x 40 = 130, which is 129 turns after turn 1. Weather that was already on
// counts from turn 1, and a status of zero or below on both sides gives 0 and 0.
INSTANTIATE_TEST_SUITE_P(Rows, GlobalEffectTransition,
                         testing::Values(STransitionCase{"Starts", 1.0f, 0.0f, 110, -1},
                                         STransitionCase{"GoesOn", 1.0f, 0.5f, 1, -1},
                                         STransitionCase{"StaysOff", 0.0f, -1.0f, 0, 0},
                                         STransitionCase{"Ends", 0.0f, 1.0f, 1, 129}),
                         [](const testing::TestParamInfo<STransitionCase>& info) {
                             return std::string(info.param.name);
                         });

// The transition begins at turn 0 with no length, which would give a start of 0. That value is the
// mark of weather that is off, so the start is raised to 1.
TEST(GlobalEffect, AStartBeforeTurnOneIsMovedToTurnOne) {
    CGlobalEffect effect("FXRain", {});
    effect.SetStatus(2, {{0.0f, 0.0f, 1.0f}});
    effect.OnTransition({2, 0, 0, 0, 0.0f});
    uint32_t start = 0;
    int32_t duration = 0;
    EGL::C2DVector position;
    effect.GetSource().GetDisplayTimeAndPosition(start, duration, position);
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(duration, -1);
}

TEST(GlobalEffect, WithBothStatusesAtZeroNoWeatherIsEverMade) {
    STypes types;
    ED::CRenderSettingsEx settings;
    CGlobalEffect rain("FXRain", {&types.table, &settings, {}});
    EXPECT_EQ(rain.GetTypeId(), RainType);
    // Only the snow status is set, so the rain stays at zero in both sets and must not react to
    // the transition.
    settings.GfxSetSetSnowStatus(2, 0.0f, 1.0f, 0.0f);
    settings.SetGfxSetTransition(2, 1, 10, 20);
    for (int32_t turn = 1; turn < 60; ++turn) {
        // The settings advance before the effect, which then sees the transition as it is on this
        // turn. The loop runs from before turn 10 to well after the end at turn 30.
        settings.UpdateGfxSets(0.1f * static_cast<float>(turn), 0.1f);
        rain.Update(turn, 0.1f * static_cast<float>(turn), 0.0);
        uint32_t start = 99;
        int32_t duration = 99;
        EGL::C2DVector position;
        rain.GetSource().GetDisplayTimeAndPosition(start, duration, position);
        ASSERT_EQ(start, 0u);
        ASSERT_EQ(rain.GetDisplayEffect(), nullptr);
    }
}

TEST(GlobalEffect, TheWeatherIsMadeOnTheFirstUpdateAfterItStartsAndKept) {
    STypes types;
    ED::CRenderSettingsEx settings;
    CGlobalEffect rain("FXRain", {&types.table, &settings, {}});
    // A begin share of 0 puts the start at turn 50 itself. Turn 40 is too early, and turn 55 is
    // the first update after it.
    rain.SetStatus(1, {{0.0f, 1.0f, 1.0f}});
    settings.SetGfxSetTransition(1, 0, 50, 10);
    settings.UpdateGfxSets(4.0f, 0.1f);  // before the start: the old set on both sides
    rain.Update(40, 4.0f, 0.0);
    EXPECT_EQ(rain.GetDisplayEffect(), nullptr);
    settings.UpdateGfxSets(5.5f, 0.1f);
    rain.Update(55, 5.5f, 0.0);
    ASSERT_NE(rain.GetDisplayEffect(), nullptr);
    EXPECT_EQ(rain.GetDisplayEffect()->GetClassIdentifier(), GD::CDisplayEffectRain::ClassId);
    ED::IEffect* made = rain.GetDisplayEffect();
    rain.Update(56, 5.6f, 0.0);
    // The same pointer shows that the effect was kept and not made anew on every update.
    EXPECT_EQ(rain.GetDisplayEffect(), made);
}

TEST(GlobalEffect, AnUnknownTypeOrATypeWithoutDisplayMakesNothing) {
    STypes types;
    types.table.props[RainType]->effectClass = 0;
    CGlobalEffect rain("FXRain", {&types.table, nullptr, {}});
    CGlobalEffect snow("FXSnow", {&types.table, nullptr, {}});
    EXPECT_EQ(snow.GetTypeId(), 0u);
    for (CGlobalEffect* effect : {&rain, &snow}) {
        effect->SetStatus(1, {{0.0f, 0.0f, 1.0f}});
        // Starts the weather at turn 1, so that at turn 5 only the missing type or display can be
        // the reason for making nothing.
        effect->OnTransition({1, 0, 0, 0, 0.0f});
        effect->Update(5, 0.5f, 0.0);
        EXPECT_EQ(effect->GetDisplayEffect(), nullptr) << effect->GetName();
    }
}

// A snow over a camera that stands still at (x, y, 1000) looking along +y.
class Snow : public testing::Test {
protected:
    void SetUp() override { Make(m_snow); }
    // The view is read through the fixture, so moving m_camera takes effect at the next update.
    // Tests that need other props change them and then make a snow of their own, because SetUp()
    // has already initialised m_snow.
    void Make(CEffectSnow& snow) {
        snow.SetViewSource([this](GD::SWeatherView& view) {
            view.position = m_camera;
            view.at = {0.0f, 1.0f, -1.0f};
            return true;
        });
        snow.Init(&m_source, m_props);
    }
    // Ten turns to the second, which keeps the turn in step with the time.
    void Update(float time) { m_snow.Update(static_cast<int32_t>(time * 10.0f), time); }

    GD::CEffectSnowProps m_props;
    ED::CEffectDisplay m_source{2};
    RwV3d m_camera{5000.0f, 5000.0f, 1000.0f};
    CEffectSnow m_snow;
};

// There is no earlier time to measure a step from, so the first update stores the time and the
// centre and neither makes flakes nor draws random numbers.
TEST_F(Snow, TheFirstUpdateOnlyKeepsTheTime) {
    m_source.SetTime(1, -1);
    Update(10.0f);
    EXPECT_EQ(m_snow.GetLastTime(), 10.0f);
    EXPECT_TRUE(m_snow.GetFlakes().empty());
    EXPECT_EQ(m_snow.GetSeed(), 0u) << "nothing drawn at random yet";
    EXPECT_FLOAT_EQ(m_snow.GetCentre().y, 6000.0f) << "the centre lies half a radius ahead";
}

TEST_F(Snow, AFrameOfThreeSecondsMovesTheFlakesByOneSecond) {
    m_source.SetTime(1, -1);
    Update(10.0f);
    Update(10.5f);
    ASSERT_FALSE(m_snow.GetFlakes().empty());
    // A copy, because the next update changes the flakes in place.
    const std::vector<CEffectSnow::SFlake> before = m_snow.GetFlakes();
    Update(13.5f);
    const std::vector<CEffectSnow::SFlake>& after = m_snow.GetFlakes();
    int moved = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        // The step is limited to one second, so a flake moves by its speed once, not three times,
        // however long the frame was.
        const float expected = before[i].z + before[i].zSpeed;
        if (expected < m_props.cylinderZMin)
            continue;  // started again at the top
        EXPECT_FLOAT_EQ(after[i].z, expected) << i;
        ++moved;
    }
    // Flakes restarted at the top are skipped above; this makes sure that some were really
    // compared.
    EXPECT_GT(moved, 0);
}

TEST_F(Snow, ACameraJumpOfMoreThanARadiusMovesNoFlakeAgainstTheNewCentre) {
    m_source.SetTime(1, -1);
    Update(10.0f);
    Update(10.05f);  // the wind has not been solved yet: no drift
    ASSERT_FALSE(m_snow.GetFlakes().empty());
    const std::vector<CEffectSnow::SFlake> before = m_snow.GetFlakes();
    // Flakes are stored relative to the centre. After a jump this long they keep their offsets and
    // travel with the camera instead of being shifted by the distance.
    m_camera.x += 2.5f * m_props.cylinderRadius;
    Update(10.08f);
    EXPECT_FLOAT_EQ(m_snow.GetCentre().x, m_camera.x);
    const std::vector<CEffectSnow::SFlake>& after = m_snow.GetFlakes();
    // The count may have grown in this step, but the earlier flakes keep their places at the
    // front, so the indices still match.
    ASSERT_GE(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_FLOAT_EQ(after[i].x, before[i].x) << i;
        EXPECT_FLOAT_EQ(after[i].y, before[i].y) << i;
    }
}

TEST_F(Snow, ANearMoveShiftsTheFlakesAgainstTheCamerasMove) {
    m_source.SetTime(1, -1);
    Update(10.0f);
    Update(10.05f);
    const std::vector<CEffectSnow::SFlake> before = m_snow.GetFlakes();
    ASSERT_FALSE(before.empty());
    m_camera.x += 10.0f;
    Update(10.08f);
    for (size_t i = 0; i < before.size(); ++i) {
        const float x = before[i].x - 10.0f, y = before[i].y;
        // Flakes close to the rim may leave the cylinder through the shift and be placed again, so
        // only those well inside are compared.
        if (x * x + y * y < m_props.cylinderRadius * m_props.cylinderRadius * 0.9f)
            EXPECT_NEAR(m_snow.GetFlakes()[i].x, x, 1e-3f) << i;
    }
}

TEST_F(Snow, AfterItsDurationTheSnowLosesBoundedCountsUntilNoneRemain) {
    m_props.maxParticles = 600;
    m_props.newParticlesPerSecond = 400;
    m_props.deletedParticlesPerSecond = 30;
    m_props.flowDeltaTime = 1000.0f;  // no wind: the count alone matters here
    CEffectSnow snow;
    Make(snow);
    // 100 turns from turn 1 end at turn 101, about 10.1 seconds. The loop below runs to 11
    // seconds, so the snow is already past its end when the losses are counted.
    m_source.SetTime(1, 100);  // ten seconds from turn 1
    const auto update = [&snow](float time) { snow.Update(static_cast<int32_t>(time * 10.0f), time); };
    update(0.1f);
    float time = 0.1f;
    while (time < 11.0f) {
        time += 0.25f;
        update(time);
    }
    size_t count = snow.GetFlakes().size();
    ASSERT_GT(count, 0u);
    const float dt = 0.25f;
    // At 30 a second a step of 0.25 gives 7.5, cut to 7, plus one: at most 8 flakes may go. The
    // extra one lets the snow end even when the product is below 1.
    const size_t bound = static_cast<size_t>(std::trunc(30.0f * dt)) + 1;
    int updates = 0;
    while (count > 0) {
        time += dt;
        update(time);
        const size_t now = snow.GetFlakes().size();
        ASSERT_LE(now, count);
        EXPECT_LE(count - now, bound);
        count = now;
        // Turns a snow that stops losing flakes into a failure instead of an endless loop.
        ASSERT_LT(++updates, 10000) << "the snow never ends";
    }
}

// With no flakes left the update does no work: 50 more steps change neither the wind field nor the
// random seed.
TEST_F(Snow, OnceEndedWithNoFlakeLeftTheWindRestsUntilTheWeatherChanges) {
    m_props.maxParticles = 200;
    m_props.deletedParticlesPerSecond = 400;
    m_source.SetTime(1, 20);  // two seconds from turn 1
    float time = 0.1f;
    for (; time < 6.0f; time += 0.2f)
        Update(time);
    ASSERT_TRUE(m_snow.GetFlakes().empty());
    // Copied, so that it can be compared with the field after the later updates.
    const std::vector<float> wind = m_snow.GetWind()->U();
    const uint32_t seed = m_snow.GetSeed();
    for (int i = 0; i < 50; ++i, time += 0.2f)
        Update(time);
    EXPECT_EQ(m_snow.GetWind()->U(), wind);
    EXPECT_EQ(m_snow.GetSeed(), seed);
    // Snowing again: flakes and wind come back.
    m_source.SetTime(static_cast<uint32_t>(time * 10.0f), -1);
    for (int i = 0; i < 10; ++i, time += 0.2f)
        Update(time);
    EXPECT_FALSE(m_snow.GetFlakes().empty());
    EXPECT_NE(m_snow.GetWind()->U(), wind);
}

TEST_F(Snow, TheCountGrowsByBoundedStepsUpToItsMaximum) {
    m_props.maxParticles = 50;
    m_props.newParticlesPerSecond = 1000;
    m_props.flowDeltaTime = 1000.0f;
    CEffectSnow snow;
    Make(snow);
    m_source.SetTime(1, -1);
    snow.Update(10, 1.0f);
    snow.Update(10, 1.01f);
    // Written with the same float steps as the times passed in: 1.01f - 1.0f is slightly below
    // 0.01, so the product is cut to 9 and the result is 10.
    EXPECT_EQ(snow.GetFlakes().size(), static_cast<size_t>(std::trunc(1000.0f * (1.01f - 1.0f))) + 1);
    for (int i = 0; i < 100; ++i)
        snow.Update(10, 1.1f + 0.1f * static_cast<float>(i));
    EXPECT_EQ(snow.GetFlakes().size(), 50u);
}

// Both snows start from the same seed and see the same times. The random state belongs to each
// snow, so updating them by turns does not mix their numbers.
TEST_F(Snow, TwoRunsWithOneSeedGiveTheSameFlakes) {
    m_props.maxParticles = 500;
    m_source.SetTime(1, -1);
    CEffectSnow one, two;
    Make(one);
    Make(two);
    for (int i = 0; i < 25; ++i) {
        const float time = 1.0f + 0.2f * static_cast<float>(i);
        one.Update(i, time);
        two.Update(i, time);
    }
    ASSERT_FALSE(one.GetFlakes().empty());
    // A changed seed proves that random numbers were used; otherwise two equal results would say
    // little.
    EXPECT_NE(one.GetSeed(), 0u);
    EXPECT_EQ(one.GetFlakes(), two.GetFlakes());
    EXPECT_EQ(one.GetWind()->U(), two.GetWind()->U());
}

// Goes through the whole range of 16 to 63 for both arguments and gathers the cells they reach.
// Indices 0 and 65 are the border, which a push must leave alone.
TEST(SnowWind, ForcesNeverTouchTheBorderCells) {
    std::set<int32_t> touched;
    for (int32_t c = 16; c <= 63; ++c)
        for (int32_t r = 16; r <= 63; ++r)
            for (const int32_t cell : GD::CSnowWind::ForceCells(c, r))
                touched.insert(cell);
    for (const int32_t cell : touched) {
        // Cells are stored row by row, so the remainder is the column and the quotient the row.
        const int32_t i = cell % GD::CSnowWind::Size, j = cell / GD::CSnowWind::Size;
        EXPECT_TRUE(i >= 1 && i <= GD::CSnowWind::N && j >= 1 && j <= GD::CSnowWind::N) << i << ", " << j;
    }
    GD::CSnowWind wind;
    // The mirrored positions add up to 65: column 16 gives 17 and 48, row 63 gives 64 and 1.
    wind.AddForce(16, 63, 2.0f, -1.0f);
    for (int32_t k = 0; k < GD::CSnowWind::Size; ++k)
        for (const int32_t cell : {GD::CSnowWind::Index(0, k), GD::CSnowWind::Index(65, k), GD::CSnowWind::Index(k, 0),
                                   GD::CSnowWind::Index(k, 65)}) {
            EXPECT_EQ(wind.U()[static_cast<size_t>(cell)], 0.0f);
            EXPECT_EQ(wind.V()[static_cast<size_t>(cell)], 0.0f);
        }
    // The four mirrored cells: (17, 64), (48, 64), (17, 1), (48, 1).
    EXPECT_EQ(wind.U()[GD::CSnowWind::Index(17, 64)], 2.0f);
    EXPECT_EQ(wind.V()[GD::CSnowWind::Index(48, 1)], -1.0f);
}

TEST(SnowWind, TheBordersFollowTheirFieldsRules) {
    GD::CSnowWind wind;
    wind.AddForce(20, 30, 5.0f, 3.0f);
    wind.Step(0.15f, 0.025f);
    const auto& u = wind.U();
    const auto& v = wind.V();
    using W = GD::CSnowWind;
    // Leaves out the corners, which have a rule of their own: the mean of their two border
    // neighbours, checked below.
    for (int32_t k = 1; k <= W::N; ++k) {
        // u: the columns wrap, the rows copy.
        EXPECT_EQ(u[W::Index(0, k)], u[W::Index(W::N, k)]);
        EXPECT_EQ(u[W::Index(k, 0)], u[W::Index(k, 1)]);
        // v: the rows wrap, the columns copy.
        EXPECT_EQ(v[W::Index(k, 0)], v[W::Index(k, W::N)]);
        EXPECT_EQ(v[W::Index(0, k)], v[W::Index(1, k)]);
    }
    EXPECT_EQ(u[W::Index(0, 0)], 0.5f * (u[W::Index(1, 0)] + u[W::Index(0, 1)]));
    // A field of zeros would pass the border checks too, so this shows that there was movement to
    // test.
    float moving = 0.0f;
    for (const float value : u)
        moving += std::fabs(value);
    EXPECT_GT(moving, 0.0f) << "the push spreads";
}

// Init() with props that are not the snow's leaves the effect idle. Even the time stays 0, which
// the first update of a working snow would have stored.
TEST(SnowProps, OfAnotherClassLeaveTheSnowDoingNothing) {
    ED::CEffectProps plain;
    ED::CEffectDisplay source(2);
    source.SetTime(1, -1);
    CEffectSnow snow;
    snow.SetViewSource({});
    snow.Init(&source, plain);
    snow.Update(1, 1.0f);
    snow.Update(2, 2.0f);
    EXPECT_TRUE(snow.GetFlakes().empty());
    EXPECT_EQ(snow.GetLastTime(), 0.0f);
}

class Rain : public testing::Test {
protected:
    void SetUp() override {
        // The random state is shared by the whole program, so it is seeded here to keep the result
        // independent of earlier tests.
        GD::SeedWeatherRandom(1);
        m_rain.SetViewSource([](GD::SWeatherView& view) {
            view.position = {1000.0f, 1000.0f, 500.0f};
            view.at = {1.0f, 0.0f, -1.0f};
            return true;
        });
        m_rain.Init(&m_source, m_props);
    }

    GD::CDisplayEffectRainProps m_props;
    ED::CEffectDisplay m_source{1};
    GD::CDisplayEffectRain m_rain;
};

TEST_F(Rain, TheFirstUpdateOnlyKeepsTheTimeThenDropsFallInsideTheCylinder) {
    m_source.SetTime(1, -1);
    m_rain.Update(20, 2.0f);
    EXPECT_EQ(m_rain.GetCount(), 0);
    EXPECT_EQ(m_rain.GetLastTime(), 2.0f);
    m_rain.Update(21, 2.1f);
    // The count follows the time since the start at turn 1, which is 0.1 seconds, and not the
    // length of the frame: about 2 seconds x 200. The same float expression is used so that the
    // truncation agrees.
    EXPECT_EQ(m_rain.GetCount(), static_cast<int32_t>(std::trunc((2.1f - 0.1f) * 200.0f)));
    const float r2 = m_props.cylinderRadius * m_props.cylinderRadius;
    for (int32_t i = 0; i < m_rain.GetCount(); ++i) {
        // A drop is a line of two vertices, the tail at 2i and the head at 2i + 1. The head is
        // lower because the drop falls.
        const RwIm3DVertex& tail = m_rain.GetVertices()[2 * static_cast<size_t>(i)];
        const RwIm3DVertex& head = m_rain.GetVertices()[2 * static_cast<size_t>(i) + 1];
        EXPECT_LE(tail.objVertex.x * tail.objVertex.x + tail.objVertex.y * tail.objVertex.y, r2 * 1.0001f);
        EXPECT_LE(tail.objVertex.z, m_props.cylinderHeightUp);
        EXPECT_GE(tail.objVertex.z, -m_props.cylinderHeightDown);
        EXPECT_LT(head.objVertex.z, tail.objVertex.z);
        // Alpha is the top byte: 0x20 is 32 over 170, 170, 218, and the head's 0x60 is 96 over
        // 172, 172, 220.
        EXPECT_EQ(tail.color, 0x20AAAADAu);
        EXPECT_EQ(head.color, 0x60ACACDCu);
    }
    EXPECT_EQ(m_rain.GetIndices()[5], 5);
}

TEST_F(Rain, AfterItsEndTheDropsRunOut) {
    // Ten turns from turn 1 end at turn 11, where the loop starts. From then on fallen drops are
    // not replaced, so the count reaches zero.
    m_source.SetTime(1, 10);
    m_rain.Update(5, 0.5f);
    m_rain.Update(6, 0.6f);
    const int32_t count = m_rain.GetCount();
    ASSERT_GT(count, 0);
    int32_t turn = 11;
    for (float time = 1.1f; time < 3.0f; time += 0.05f)
        m_rain.Update(turn++, time);
    EXPECT_EQ(m_rain.GetCount(), 0);
}

// Snow and rain drawn on the recording back end inside a camera update.
class WeatherOnTheDevice : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_engine.Start());
        m_source.SetTime(1, -1);
    }
    // Adds up the four kinds of draw call since the log was last cleared. Tests compare the sum
    // before and after a Render().
    uint64_t Draws() {
        const D3D9::CCallLog& log = m_engine.Device().Log();
        return log.CountOf(D3D9::Call::DrawPrimitive) + log.CountOf(D3D9::Call::DrawIndexedPrimitive) +
               log.CountOf(D3D9::Call::DrawPrimitiveUP) + log.CountOf(D3D9::Call::DrawIndexedPrimitiveUP);
    }
    // Static, so that its address can serve as the view source without capturing a fixture.
    static bool View(GD::SWeatherView& view) {
        view.position = {5000.0f, 5000.0f, 1000.0f};
        view.at = {0.0f, 1.0f, -1.0f};
        return true;
    }

    DisplayTest::CDisplayEngine m_engine{D3D9::BackEnd::Recording, 64, 48};
    ED::CEffectDisplay m_source{1};
};

TEST_F(WeatherOnTheDevice, TheSnowsTankHoldsItsFlakesAndIsDrawn) {
    GD::CEffectSnowProps props;
    props.maxParticles = 200;
    CEffectSnow snow;
    snow.SetViewSource(&WeatherOnTheDevice::View);
    snow.Init(&m_source, props);
    ASSERT_NE(snow.GetTank(), nullptr);
    const uint64_t before = Draws();
    snow.Render(1.0f);
    EXPECT_EQ(Draws(), before) << "no flakes yet";
    snow.Update(10, 1.0f);
    snow.Update(11, 1.5f);
    ASSERT_FALSE(snow.GetFlakes().empty());
    // The particle tank's own count must follow the flakes, as it decides how many are drawn.
    EXPECT_EQ(RpPTankAtomicGetData(snow.GetTank())->inUse, static_cast<int32_t>(snow.GetFlakes().size()));
    snow.Render(1.5f);
    EXPECT_GT(Draws(), before);
}

TEST_F(WeatherOnTheDevice, TheRainIsDrawnOnceItHasDrops) {
    GD::CDisplayEffectRainProps props;
    GD::CDisplayEffectRain rain;
    rain.SetViewSource(&WeatherOnTheDevice::View);
    rain.Init(&m_source, props);
    rain.Update(10, 1.0f);
    rain.Update(11, 1.1f);
    ASSERT_GT(rain.GetCount(), 0);
    uint64_t before = Draws();
    rain.Render(1.1f);
    EXPECT_GT(Draws(), before);
    // Initialised but not updated, so it has no drops to draw.
    GD::CDisplayEffectRain dry;
    dry.SetViewSource(&WeatherOnTheDevice::View);
    dry.Init(&m_source, props);
    before = Draws();
    dry.Render(1.1f);
    EXPECT_EQ(Draws(), before) << "no drops, nothing drawn";
}

// Seen from behind, a bolt drawn with back faces culled would vanish: each
// of its draws runs with culling off, and the cull mode found is kept.
TEST_F(WeatherOnTheDevice, TheBoltIsDrawnFromEitherSideAndLeavesTheCullModeAsItWas) {
    constexpr uint32_t CullBack = 3;
    // Culling is set beforehand to a mode other than none, so the strike has to change it for its
    // draws and put it back.
    RwRenderStateSet(rwRENDERSTATECULLMODE, reinterpret_cast<void*>(uintptr_t(CullBack)));
    ED::CEffectProps props;
    GD::CDisplayEffectLightning strike;
    strike.SetViewSource(&WeatherOnTheDevice::View);
    strike.SetLight(nullptr);
    // The pieces are given before Init(), after which the bolt already has its quads.
    strike.SetPieces(std::vector<GD::CLightningBolt::SPiece>(5, {64.0f, 256.0f}));
    strike.Init(&m_source, props);
    ASSERT_GT(strike.GetQuadCount(), 0u);
    strike.Update(1, 0.1f);
    m_engine.Device().Log().Clear();
    strike.Render(0.1f);

    // The log is replayed in order to know the cull mode at each draw. It starts at 0, which is
    // not a Direct3D cull mode, so a draw issued before any mode was set fails the check.
    uint32_t cull = 0;  // none set yet
    size_t draws = 0;
    for (const D3D9::CallEntry& entry : m_engine.Device().Log().Entries()) {
        if (entry.call == D3D9::Call::SetRenderState && entry.args[0] == D3D9::D3DRS_CULLMODE)
            cull = entry.args[1];
        if (entry.call == D3D9::Call::DrawPrimitive || entry.call == D3D9::Call::DrawIndexedPrimitive ||
            entry.call == D3D9::Call::DrawPrimitiveUP || entry.call == D3D9::Call::DrawIndexedPrimitiveUP) {
            EXPECT_EQ(cull, uint32_t(D3D9::D3DCULL_NONE)) << "draw " << draws;
            ++draws;
        }
    }
    EXPECT_GE(draws, strike.GetQuadCount());
    uint32_t after = 0;
    RwRenderStateGet(rwRENDERSTATECULLMODE, &after);
    EXPECT_EQ(after, CullBack);
}

// An earlier pass may leave alpha testing on with a high reference, which
// would drop the faint drops whole: they are drawn blended, untested, and
// the states found are put back.
TEST_F(WeatherOnTheDevice, TheRainIsBlendedWithoutAlphaTestingAndLeavesTheStatesAsTheyWere) {
    RwD3D9SetRenderStateCached(D3D9::D3DRS_ALPHATESTENABLE, 1);
    RwD3D9SetRenderStateCached(D3D9::D3DRS_ALPHAREF, 160);
    RwD3D9SetRenderStateCached(D3D9::D3DRS_ALPHABLENDENABLE, 0);
    GD::CDisplayEffectRainProps props;
    GD::CDisplayEffectRain rain;
    rain.SetViewSource(&WeatherOnTheDevice::View);
    rain.Init(&m_source, props);
    rain.Update(10, 1.0f);
    rain.Update(11, 1.1f);
    ASSERT_GT(rain.GetCount(), 0);
    m_engine.Device().Log().Clear();
    rain.Render(1.1f);
    // Follows the device's render states while replaying the log. The array has 256 entries, so
    // higher state numbers are skipped.
    uint32_t states[256] = {};
    // Begins as the test left it, so a rain that does not turn alpha testing off is caught at its
    // first draw.
    states[D3D9::D3DRS_ALPHATESTENABLE] = 1;
    size_t draws = 0;
    for (const D3D9::CallEntry& entry : m_engine.Device().Log().Entries()) {
        if (entry.call == D3D9::Call::SetRenderState && entry.args[0] < 256)
            states[entry.args[0]] = entry.args[1];
        if (entry.call == D3D9::Call::DrawIndexedPrimitive || entry.call == D3D9::Call::DrawIndexedPrimitiveUP) {
            EXPECT_EQ(states[D3D9::D3DRS_ALPHATESTENABLE], 0u);
            EXPECT_EQ(states[D3D9::D3DRS_ALPHABLENDENABLE], 1u);
            ++draws;
        }
    }
    EXPECT_GT(draws, 0u);
    // Preset to the opposite of what is expected, so that a read which writes nothing fails.
    uint32_t test = 0, blend = 1;
    RwD3D9GetRenderStateCached(D3D9::D3DRS_ALPHATESTENABLE, &test);
    RwD3D9GetRenderStateCached(D3D9::D3DRS_ALPHABLENDENABLE, &blend);
    EXPECT_EQ(test, 1u);
    EXPECT_EQ(blend, 0u);
}

TEST(WeatherRandom, StaysInFifteenBitsAndRepeatsFromOneSeed) {
    GD::SeedWeatherRandom(7);
    std::vector<uint32_t> first;
    for (int i = 0; i < 200; ++i) {
        first.push_back(GD::WeatherRandom());
        // 32767 is the largest value of fifteen bits.
        ASSERT_LE(first.back(), 32767u);
    }
    GD::SeedWeatherRandom(7);
    for (const uint32_t value : first)
        EXPECT_EQ(GD::WeatherRandom(), value);
    // A range without width returns its bound, and a reversed one, 5 to 2, returns the second
    // argument.
    EXPECT_EQ(GD::WeatherRandomIn(3.0f, 3.0f), 3.0f);
    EXPECT_EQ(GD::WeatherRandomIn(5.0f, 2.0f), 2.0f);
}

}  // namespace
