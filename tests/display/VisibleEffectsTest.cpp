// The visible-effect manager over fake logic effects (which effects get an
// entry, which a display effect, which updates), and the display effects over
// models written here: the animated, the flying and the particle-system effect.
#include "ModelTestEngine.h"

#include "core/ClassFactory.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "display/GlobalsBase.h"
#include "display/GlobalsLogic.h"
#include "display/Landscape.h"
#include "display/ModelClumpExtension.h"
#include "display/RenderSettings.h"
#include "display/ResourceManager.h"
#include "display/VisibleRegionGrid.h"
#include "display/World.h"
#include "display/effects/DebugVisualization.h"
#include "display/effects/DisplayOnlyEffect.h"
#include "display/effects/EffectParticleSystem.h"
#include "display/effects/FlyingEffect.h"
#include "display/effects/HAnimEffect.h"
#include "display/effects/VisibleEffectManager.h"
#include "logic/engine/C2DBitArray.h"
#include "logic/engine/FlyingEffect.h"
#include "logic/engine/GLEEffectsDisplay.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Grid.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/glue/EffectsPropsMgr.h"
#include "render/core/RwFrame.h"
#include "render/core/RwImage.h"
#include "render/ext/AtomicEffectData.h"
#include "render/world/anim/RtAnim.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/sectors/RpWorld.h"
#include "logic/world/AsciiWorld.h"
#include "tools/assetc/AnimationDescription.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using ED::CDEVisibleEffectManager;
using ED::SVisibleEffectSources;

// A logic effect as the display reads it.
class CFakeEffect final : public EGL::IEffectDisplay {
public:
    CFakeEffect(uint32_t effectType, float x, float y) : type(effectType) {
        position.x = x;
        position.y = y;
    }
    uint32_t GetDisplayEffectType() const override { return type; }
    void GetDisplayTypeAndID(uint32_t& outType, uint32_t& id) const override {
        outType = type;
        id = 0;
    }
    // The start turn can be set by a test, while the duration is fixed at -1.
    void GetDisplayTimeAndPosition(uint32_t& turn, int32_t& duration, EGL::C2DVector& place) const override {
        turn = startTurn;
        duration = -1;
        place = position;
    }
    int32_t GetDisplayPlayer() const override { return player; }

    uint32_t type;
    uint32_t startTurn = 0;
    // A value other than 0, so that a test can tell a player taken from the effect from one left
    // at 0.
    int32_t player = 3;
    EGL::C2DVector position;
};

// Hands out every effect it holds, whatever the rectangle.
class CFakeEffects final : public EGL::IGLEEffectsDisplay {
public:
    class CIterator final : public EGL::IGLEEffectIDIterator {
    public:
        // Takes a copy of the ids, so effects can be added or erased while an iterator is still in
        // use.
        explicit CIterator(std::vector<uint32_t> ids) : m_ids(std::move(ids)) {}
        bool Next() override { return ++m_index < m_ids.size(); }
        // Gives 0 before the first Next and after the last id, since the index is then not below
        // the size.
        uint32_t Current() const override { return m_index < m_ids.size() ? m_ids[m_index] : 0; }

    private:
        std::vector<uint32_t> m_ids;
        // Stands before the first id: the first Next wraps the index round to 0. Next must
        // therefore be called once before Current gives an id.
        size_t m_index = static_cast<size_t>(-1);
    };

    // Since the rectangle is ignored, an effect missing from the manager was turned down by the
    // manager's own checks and not by the area search. The map hands the ids out in ascending
    // order.
    std::unique_ptr<EGL::IGLEEffectIDIterator> CreateAreaIterator(float, float, float, float) override {
        std::vector<uint32_t> ids;
        for (const auto& [id, effect] : effects)
            ids.push_back(id);
        return std::make_unique<CIterator>(std::move(ids));
    }
    // An id that was erased gives null, which is how the manager can find that a logic effect has
    // gone.
    EGL::IEffectDisplay* GetEffectDisplay(uint32_t id) override {
        const auto found = effects.find(id);
        return found == effects.end() ? nullptr : found->second.get();
    }
    std::unique_ptr<EGL::IGLEEffectIDIterator> CreateAreaIteratorFromCorners(const EGL::C2DVector& a,
                                                                             const EGL::C2DVector& b) override {
        return CreateAreaIterator(a.x, a.y, b.x, b.y);
    }

    // An id that is already in use gets a new effect and the old one is destroyed. The returned
    // reference stays valid while others are added, because the map holds pointers.
    CFakeEffect& Add(uint32_t id, uint32_t type, float x, float y) {
        effects[id] = std::make_unique<CFakeEffect>(type, x, y);
        return *effects[id];
    }

    std::map<uint32_t, std::unique_ptr<CFakeEffect>> effects;
};

// What the recording effects saw.
struct SRecord {
    int inits = 0;
    int destroyed = 0;
    std::vector<float> updates;
    int renders = 0;
};
// The class factory makes the recording effects and the manager owns them, so they report here
// instead of to the test. The record lives across tests and has to be cleared at the start of each
// test that reads it.
SRecord& Record() {
    static SRecord record;
    return record;
}

class CRecordingEffect final : public ED::IEffect {
public:
    static constexpr uint32_t ClassId = 0x7E57EF60;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // Counting in the destructor lets a test see the destruction after the object itself is gone.
    ~CRecordingEffect() override { ++Record().destroyed; }
    void Init(EGL::IEffectDisplay*, const ED::CEffectProps&) override { ++Record().inits; }
    void Update(int32_t, float time) override { Record().updates.push_back(time); }
    void Render(float) override { ++Record().renders; }
};

// Runs during static initialisation, so the class is known to the factory before the first test
// starts. The bool exists to give the call an initialiser to run in.
const bool s_registered = [] {
    // The cast makes the lambda return a QN::IObject pointer, the type in which the factory hands
    // out objects of any class.
    QN::GetClassFactory()->AddClass(CRecordingEffect::ClassId, "VisibleEffectsTest::CRecordingEffect",
                                    [] { return static_cast<QN::IObject*>(new CRecordingEffect()); }, nullptr);
    return true;
}();

// Display globals without services.
class CNoDisplayServices final : public ED::IDisplayServiceMaker {
public:
    // Both do nothing, so the globals keep just the values given to their constructor.
    void Make(ED::EDisplayService, ED::CGlobalsBaseEx&) override {}
    void Destroy(ED::EDisplayService, ED::CGlobalsBaseEx&) override {}
};

// Effect types: 0 and 2 without a display class, 1 the recording effect,
// 3 a class that is no display effect.
enum EType : uint32_t { TypeNone, TypeRecording, TypeClassZero, TypeNoEffect };

class VisibleEffectManager : public testing::Test {
protected:
    void SetUp() override {
        Record() = {};
        // The index in props is the effect type, so this list must stay in the order of EType. The
        // last entry names a class that the factory knows but that makes props, not an effect.
        for (uint32_t effectClass : {0u, CRecordingEffect::ClassId, 0u, ED::CEffectProps::ClassId}) {
            auto props = std::make_unique<ED::CEffectProps>();
            props->effectClass = effectClass;
            types.props.push_back(std::move(props));
        }
        // Four regions of 32 cells each way. A cell is 100 units wide and a region 3200, the two
        // divisors used in Show.
        seen.Resize(4 * 32, 4 * 32);
        regions.Reset();
        sources.effects = &effects;
        sources.types = &types;
        sources.regions = &regions;
        sources.regionsAcross = 4;
        sources.regionsDown = 4;
        // Taken after Resize, so that the view describes the array at its final size. Cells set
        // later through seen are meant to show up in it.
        sources.seenNow = seen.View();
    }

    // The rectangle spans the 32 by 32 cells of a region, so a marked region counts as drawn in
    // full.
    void MarkRegion(int32_t x, int32_t y) { regions.Mark(x, y, {0, 0, 32, 32}, 0xFFFF); }
    // Marks the effect's region and cell as drawn and seen.
    void Show(float x, float y) {
        // For the place (3300, 100) this marks region (1, 0) and the next line sets cell (33, 1).
        MarkRegion(static_cast<int32_t>(x / 3200.0f), static_cast<int32_t>(y / 3200.0f));
        seen.Set(static_cast<uint32_t>(x / 100.0f), static_cast<uint32_t>(y / 100.0f), 1);
    }

    CFakeEffects effects;
    GGlue::CEffectsDisplayTable types;
    ED::CVisibleRegionGrid regions;
    EGL::C2DArray1Bit seen;
    SVisibleEffectSources sources;
    // Declared last and so destroyed first, while the effects, types and grids it was given still
    // exist.
    CDEVisibleEffectManager manager;
};

// Which effects are worth an entry.
struct SShownCase {
    const char* name;
    float x;
    float y;
    bool regionDrawn;
    bool cellSeen;
    // Switch bits as the manager receives them; 0 leaves both the fog of war and the effects on.
    uint32_t switches;
    bool shown;
};

// WithParamInterface adds the case without bringing in a second testing::Test base, so SetUp and
// the members of VisibleEffectManager are used as they are.
class VisibleEffectPlaces : public VisibleEffectManager, public testing::WithParamInterface<SShownCase> {};

TEST_P(VisibleEffectPlaces, AnEffectIsKeptWhereItsRegionIsDrawnAndItsCellSeen) {
    const SShownCase& row = GetParam();
    effects.Add(7, TypeRecording, row.x, row.y);
    // Places outside the 24 regions of the table become -1 and are not marked. The range is tested
    // before the cast because converting a float like 1.0e30 to an integer that cannot hold it is
    // undefined.
    const int32_t regionX = row.x >= 0.0f && row.x < 24 * 3200.0f ? static_cast<int32_t>(row.x / 3200.0f) : -1;
    const int32_t regionY = row.y >= 0.0f && row.y < 24 * 3200.0f ? static_cast<int32_t>(row.y / 3200.0f) : -1;
    if (row.regionDrawn && regionX >= 0 && regionY >= 0)
        MarkRegion(regionX, regionY);
    // The upper bound keeps 1.0e30 away from the cast to a cell index, for the same reason as
    // above.
    if (row.cellSeen && row.x >= 0.0f && row.y >= 0.0f && row.x < 1.0e6f)
        seen.Set(static_cast<uint32_t>(row.x / 100.0f), static_cast<uint32_t>(row.y / 100.0f), 1);
    sources.switches = row.switches;
    manager.Update(5, 1.0f, sources);
    EXPECT_EQ(manager.HasEntry(7), row.shown);
    // The type has a valid class in each case, so an entry and its display effect must appear or
    // be absent together.
    EXPECT_EQ(manager.GetEffect(7) != nullptr, row.shown);
}

// The origin needs no drawn region but still needs a seen cell, while other places need both
// unless the fog of war is off. The place 4 * 3200 + 50 falls in region 4: the region table has
// room for it and it is marked, but the landscape has just regions 0 to 3, so the effect is left
// out.
INSTANTIATE_TEST_SUITE_P(
    Places, VisibleEffectPlaces,
    testing::Values(SShownCase{"AtTheOriginWithoutADrawnRegion", 0.0f, 0.0f, false, true, 0, true},
                    SShownCase{"AtTheOriginOnAnUnseenCell", 0.0f, 0.0f, true, false, 0, false},
                    SShownCase{"InADrawnRegionOnASeenCell", 3300.0f, 6450.0f, true, true, 0, true},
                    SShownCase{"InARegionNotDrawn", 3300.0f, 6450.0f, false, true, 0, false},
                    SShownCase{"OnAnUnseenCell", 3300.0f, 6450.0f, true, false, 0, false},
                    SShownCase{"OnAnUnseenCellWithTheFogOfWarOff", 3300.0f, 6450.0f, true, false,
                               ED::SwitchFogOfWarOff, true},
                    SShownCase{"BeyondTheLandscapesRegions", 4 * 3200.0f + 50.0f, 100.0f, true, true, 0, false},
                    SShownCase{"BeyondTheRegionTable", 30 * 3200.0f, 100.0f, true, true, 0, false},
                    SShownCase{"AtANegativePlace", -50.0f, 100.0f, true, true, 0, false},
                    SShownCase{"FarOutOfRange", 1.0e30f, 100.0f, true, true, 0, false}),
    [](const testing::TestParamInfo<SShownCase>& info) { return std::string(info.param.name); });

// Three ways to end without a display effect: the class is 0, the class makes something that is no
// effect, or the type has no props at all. The logic effect is valid in each case, so the entry
// stays and the missing effect shows as null.
TEST_F(VisibleEffectManager, AClassOfZeroKeepsTheEntryWithoutADisplayEffect) {
    effects.Add(1, TypeClassZero, 0.0f, 0.0f);
    effects.Add(2, TypeNoEffect, 0.0f, 0.0f);
    effects.Add(3, 99, 0.0f, 0.0f);  // a type without props
    // At the origin the seen cell alone is enough; no region has to be marked.
    seen.Set(0, 0, 1);
    manager.Update(1, 0.1f, sources);
    // The second round meets entries that exist already and must neither drop them nor add to
    // them.
    manager.Update(2, 0.2f, sources);
    EXPECT_EQ(manager.GetEntryCount(), 3u);
    for (uint32_t id : {1u, 2u, 3u}) {
        EXPECT_TRUE(manager.HasEntry(id));
        EXPECT_EQ(manager.GetEffect(id), nullptr);
    }
}

// The switch stops updates, not the making of effects, so an effect is ready at once when the
// switch goes back. The time spent switched off is not made up for: the one recorded update is
// 0.3.
TEST_F(VisibleEffectManager, WithEffectsSwitchedOffEffectsAreMadeAndKeptButNotUpdated) {
    effects.Add(4, TypeRecording, 3300.0f, 100.0f);
    Show(3300.0f, 100.0f);
    sources.switches = ED::SwitchEffectsOff;
    manager.Update(1, 0.1f, sources);
    manager.Update(2, 0.2f, sources);
    // One Init for two rounds: an entry found again keeps the display effect it has.
    EXPECT_EQ(Record().inits, 1);
    EXPECT_NE(manager.GetEffect(4), nullptr);
    EXPECT_TRUE(Record().updates.empty());
    sources.switches = 0;
    manager.Update(3, 0.3f, sources);
    EXPECT_EQ(Record().updates, std::vector<float>{0.3f});
    manager.Render(0.3f);
    EXPECT_EQ(Record().renders, 1);
}

// An entry lasts while the manager finds its effect in view in each update. Nothing of a display
// effect is kept for later: leaving destroys it, and coming back calls Init on a new one.
TEST_F(VisibleEffectManager, AnEffectThatLeavesTheViewIsDestroyedAndMadeAnewWhenItComesBack) {
    effects.Add(4, TypeRecording, 3300.0f, 100.0f);
    Show(3300.0f, 100.0f);
    manager.Update(1, 0.1f, sources);
    ASSERT_EQ(Record().inits, 1);

    regions.Reset();  // the next frame draws no region
    manager.Update(2, 0.2f, sources);
    EXPECT_FALSE(manager.HasEntry(4));
    EXPECT_EQ(Record().destroyed, 1);

    // Resetting the grid cleared the mark, so the region has to be marked again; the cell was
    // still seen.
    Show(3300.0f, 100.0f);
    manager.Update(3, 0.3f, sources);
    EXPECT_EQ(Record().inits, 2);

    // The logic effect dies before its display effect, which lasts until the next update. A
    // display effect's destructor must therefore not touch its logic effect.
    effects.effects.erase(4);  // the logic effect is gone
    // The region and the cell still qualify, so the missing logic effect is the sole cause of the
    // removal.
    manager.Update(4, 0.4f, sources);
    EXPECT_EQ(manager.GetEntryCount(), 0u);
    EXPECT_EQ(Record().destroyed, 2);
}

TEST_F(VisibleEffectManager, IsTheOneManagerWhileItLivesAndDestroysItsEffectsWithIt) {
    EXPECT_EQ(ED::GetVisibleEffectManager(), &manager);
    {
        // The constructor makes this the current manager in place of the fixture's one.
        CDEVisibleEffectManager second;
        EXPECT_EQ(ED::GetVisibleEffectManager(), &second);
        effects.Add(1, TypeRecording, 0.0f, 0.0f);
        seen.Set(0, 0, 1);
        second.Update(1, 0.1f, sources);
        EXPECT_EQ(Record().inits, 1);
    }
    // Both the effect and the current manager are given up by the destructor, so they are checked
    // after the block.
    EXPECT_EQ(Record().destroyed, 1);
    // The pointer is cleared and not handed back to the fixture's manager, although that one still
    // exists.
    EXPECT_EQ(ED::GetVisibleEffectManager(), nullptr);
}

TEST_F(VisibleEffectManager, WithoutSourcesNothingIsKept) {
    effects.Add(1, TypeRecording, 0.0f, 0.0f);
    // Default sources carry no effects, types or landscape; the manager has to accept them, as
    // there may be no game running.
    manager.Update(1, 0.1f, SVisibleEffectSources{});
    EXPECT_EQ(manager.GetEntryCount(), 0u);
    sources.regionsAcross = 0;  // no landscape
    manager.Update(2, 0.2f, sources);
    EXPECT_EQ(manager.GetEntryCount(), 0u);
}

// The rain and the snow cover the whole view through the game display's
// global effects; the manager must not draw them a second time.
TEST_F(VisibleEffectManager, TheGlobalWeatherTypesGetNoEntry) {
    // The four types from SetUp take the ids 0 to 3, so the props appended below get 4.
    constexpr uint32_t TypeWeather = 4;
    auto weather = std::make_unique<ED::CEffectProps>();
    // The weather type has a class that could be made, so its missing entry can come just from
    // globalTypes.
    weather->effectClass = CRecordingEffect::ClassId;
    types.props.push_back(std::move(weather));
    effects.Add(1, TypeWeather, 0.0f, 0.0f);
    effects.Add(2, TypeRecording, 0.0f, 0.0f);
    // With the fog off and both effects at the origin, neither a seen cell nor a drawn region is
    // needed.
    sources.switches = ED::SwitchFogOfWarOff;
    // 0 marks an unused place in this pair and must not be compared with an effect's type, as type
    // 0 is a real type here.
    sources.globalTypes = {TypeWeather, 0};
    manager.Update(1, 0.1f, sources);
    EXPECT_FALSE(manager.HasEntry(1));
    EXPECT_NE(manager.GetEffect(2), nullptr);
    EXPECT_EQ(Record().inits, 1);
    // A type id of 0 among them leaves type 0 alone.
    effects.Add(3, TypeNone, 0.0f, 0.0f);
    manager.Update(2, 0.2f, sources);
    EXPECT_TRUE(manager.HasEntry(3));
}

// The logic's rain (a "Global" effect at (0, 0), found in every area) with
// the fog of war off: the display globals' effect types name the weather
// types, and the manager keeps only the other effect.
TEST(VisibleEffectGlobals, TheLogicsRainIsLeftToTheGlobalEffects) {
    const std::string wall(34, '#');
    LogicTest::CAsciiWorld world({wall, "#A" + std::string(31, '.') + "#", wall});
    auto global = std::make_unique<EGL::CGLEEffectProps>();
    global->global = true;
    const uint32_t rainType = world.AddEffectType("FXRain", std::move(global));
    const uint32_t testType = world.AddEffectType("FX_Test", std::make_unique<EGL::CGLEEffectProps>());
    EGL::CGLEEffectCreator creator;
    creator.effectType = rainType;
    const uint32_t rain = EGL::CGLEGameLogic::GetCurrent()->CreateEffect(creator);
    // The creator is reused: the rain was made with the position it has by default, the second
    // effect gets the place of the letter A in the map.
    creator.effectType = testType;
    creator.position = world.Place('A');
    const uint32_t test = EGL::CGLEGameLogic::GetCurrent()->CreateEffect(creator);
    ASSERT_NE(rain, 0u);
    ASSERT_NE(test, 0u);

    std::unique_ptr<QN::CIDManagerEx, QN::CReleaseDeleter> ids{QN::CIDManagerEx::Create()};
    // The logic's own type ids are repeated here, because the display table is indexed by the type
    // that a logic effect reports.
    ids->AddID("FXRain", rainType);
    ids->AddID("FX_Test", testType);
    GGlue::CEffectsDisplayTable table;
    table.ids = ids.get();
    // The larger id plus 1 gives both types a slot, whichever was handed out first.
    table.props.resize(std::max(rainType, testType) + 1);
    // Every slot gets the recording class, the rain's too. A rain without an entry is then due to
    // its type being found as a global one, not to missing props.
    for (auto& props : table.props) {
        props = std::make_unique<ED::CEffectProps>();
        props->effectClass = CRecordingEffect::ClassId;
    }
    CNoDisplayServices none;
    ED::CGlobalsBase values;
    values.effectTypesView = &table;
    // Has to exist before the sources are asked for, since the effect types and their names reach
    // the manager through it.
    ED::CGlobalsBaseEx displayGlobals(values, none);
    // This test has no fixture, so it clears the shared record itself.
    Record() = {};
    {
        ED::CGlobalsLogicEx globals(*EGL::CGLEGameLogic::GetCurrent());
        const SVisibleEffectSources sources = ED::VisibleEffectSourcesFromGlobals();
        EXPECT_EQ(sources.globalTypes[0], rainType);
        // A weather name that the id table lacks gives 0, the value that marks an unused place.
        EXPECT_EQ(sources.globalTypes[1], 0u);  // no "FXSnow" here
        // This form of Update takes no sources, so they have to come from the globals.
        globals.visibleEffects->Update(1, 0.1f);
        EXPECT_FALSE(globals.visibleEffects->HasEntry(rain));
        EXPECT_NE(globals.visibleEffects->GetEffect(test), nullptr);
        EXPECT_EQ(Record().inits, 1);
    }
}

TEST(VisibleEffectGlobals, TheLogicGlobalsOwnTheManagerWhichReadsTheLogicsEffects) {
    // Wider than a region, so that the landscape has one whole region.
    const std::string wall(34, '#');
    LogicTest::CAsciiWorld world({wall, "#A" + std::string(31, '.') + "#", wall});
    const uint32_t type = world.AddEffectType("FX_Test", std::make_unique<EGL::CGLEEffectProps>());
    EGL::CGLEEffectCreator creator;
    creator.effectType = type;
    creator.position = world.Place('A');
    const uint32_t id = EGL::CGLEGameLogic::GetCurrent()->CreateEffect(creator);
    ASSERT_NE(id, 0u);
    {
        ED::CGlobalsLogicEx globals(*EGL::CGLEGameLogic::GetCurrent());
        // The manager belongs to the logic globals: it is made with them and goes when the block
        // ends.
        ASSERT_NE(globals.visibleEffects, nullptr);
        EXPECT_EQ(ED::GetVisibleEffectManager(), globals.visibleEffects);
        // Without the display globals: no region marks, no fog, no display props.
        globals.visibleEffects->Update(1, 0.1f);
        // Without region marks and fog data there is nothing to hold against the effect, so it is
        // kept. Its display class is unknown, so no display effect is made.
        EXPECT_TRUE(globals.visibleEffects->HasEntry(id));
        EXPECT_EQ(globals.visibleEffects->GetEffect(id), nullptr);
    }
    EXPECT_EQ(ED::GetVisibleEffectManager(), nullptr);
}

TEST(EffectDisplay, AnswersItsTypeAndRecordAndNoPlayer) {
    ED::CEffectDisplay effect(12);
    effect.SetTime(40, 25);
    effect.SetPosition(300.0f, 500.0f);
    uint32_t type = 0;
    // Starts at 7 so that the 0 expected below must have been written by the call.
    uint32_t id = 7;
    effect.GetDisplayTypeAndID(type, id);
    EXPECT_EQ(type, 12u);
    EXPECT_EQ(id, 0u);
    uint32_t turn = 0;
    int32_t duration = 0;
    EGL::C2DVector position;
    effect.GetDisplayTimeAndPosition(turn, duration, position);
    EXPECT_EQ(turn, 40u);
    EXPECT_EQ(duration, 25);
    EXPECT_EQ(position.x, 300.0f);
    EXPECT_EQ(position.y, 500.0f);
    EXPECT_EQ(effect.GetDisplayPlayer(), 0);
    EXPECT_EQ(effect.GetDisplayEffectType(), 12u);
}

// Where a flight stands: height c + b t - a t^2 along the line to the target.
struct SFlightCase {
    const char* name;
    EGL::SSlotArgsFlyingEffect flight;
    float t;
    ED::SFlightPose pose;
};

// Spells out which letter of the height formula goes to which field. The factor a is used as it
// stands, not halved, so the slope is b - 2 a t and the top is reached at t = b / 2a.
EGL::SSlotArgsFlyingEffect Flight(float sx, float sy, float tx, float ty, float a, float b, float c, float speed) {
    EGL::SSlotArgsFlyingEffect flight;
    flight.startX = sx;
    flight.startY = sy;
    flight.targetX = tx;
    flight.targetY = ty;
    flight.gravity = a;
    flight.verticalSpeed = b;
    flight.startHeight = c;
    flight.speed = speed;
    return flight;
}

class FlightPose : public testing::TestWithParam<SFlightCase> {};

// The pitch is the arc tangent of the climb rate over the ground speed, in radians. Its tolerance
// is tighter than that of the places, because the angles stay below 1 while places run into the
// thousands.
TEST_P(FlightPose, FollowsTheBallisticPath) {
    const SFlightCase& row = GetParam();
    const ED::SFlightPose pose = ED::ComputeFlightPose(row.flight, row.t);
    EXPECT_NEAR(pose.x, row.pose.x, 1e-3f);
    EXPECT_NEAR(pose.y, row.pose.y, 1e-3f);
    EXPECT_NEAR(pose.z, row.pose.z, 1e-3f);
    EXPECT_NEAR(pose.pitch, row.pose.pitch, 1e-5f);
    EXPECT_FALSE(std::isnan(pose.x) || std::isnan(pose.pitch));
}

// AtTheTopOfTheArc: 500 * 1 units on from x 1000 give 1500, and the height is 50 + 200 - 100 =
// 150. FallingAfterTheTop: the way (3000, 4000) has length 5000, so 1000 units along it end at
// (600, 800); the height is 50 + 400 - 400 = 50 and the climb rate 200 - 400 = -200. In the last
// two cases the effect stays in place and level, yet the height still follows the time: 50 + 100 -
// 25 = 125.
INSTANTIATE_TEST_SUITE_P(
    Flights, FlightPose,
    testing::Values(
        // t = b / 2a = 1: the top of the arc, level.
        SFlightCase{"AtTheTopOfTheArc", Flight(1000, 1000, 2000, 1000, 100, 200, 50, 500), 1.0f,
                    {1500, 1000, 150, 0}},
        SFlightCase{"AtTheStart", Flight(1000, 1000, 1000, 3000, 100, 200, 50, 500), 0.0f,
                    {1000, 1000, 50, std::atan(200.0f / 500.0f)}},
        SFlightCase{"FallingAfterTheTop", Flight(0, 0, 3000, 4000, 100, 200, 50, 500), 2.0f,
                    {600, 800, 50, std::atan(-200.0f / 500.0f)}},
        // The faults: no direction to normalise, no speed to divide by.
        SFlightCase{"WhoseTargetIsItsStart", Flight(700, 900, 700, 900, 100, 200, 50, 500), 0.5f,
                    {700, 900, 125, 0}},
        SFlightCase{"WithoutSpeed", Flight(700, 900, 1700, 900, 100, 200, 50, 0), 0.5f, {700, 900, 125, 0}}),
    [](const testing::TestParamInfo<SFlightCase>& info) { return std::string(info.param.name); });

// Bit 2 is looked at first and gives red, darker when bit 4 is set too. Next comes bit 1 with
// white, whatever bit 4 says, and bit 4 alone gives green. Without any of the three, as for 0 and
// 8, the tile is not drawn.
TEST(DebugTileColour, FollowsTheBlockingFlagsInOrder) {
    struct SRow {
        uint8_t flags;
        bool drawn;
        RwRGBA colour;
    };
    const SRow rows[] = {
        {0, false, {}},
        {2, true, {255, 0, 0, 255}},
        {2 | 4, true, {155, 0, 0, 255}},
        {2 | 1, true, {255, 0, 0, 255}},
        {1, true, {255, 255, 255, 255}},
        {1 | 4, true, {255, 255, 255, 255}},
        {4, true, {0, 255, 0, 255}},
        {8, false, {}},
    };
    for (const SRow& row : rows) {
        RwRGBA colour{1, 2, 3, 4};
        EXPECT_EQ(ED::DebugTileColour(row.flags, colour), row.drawn) << int(row.flags);
        // For a tile that is not drawn the colour has no meaning, so just the return value is
        // checked.
        if (row.drawn) {
            EXPECT_EQ(colour.red, row.colour.red) << int(row.flags);
            EXPECT_EQ(colour.green, row.colour.green) << int(row.flags);
            EXPECT_EQ(colour.blue, row.colour.blue) << int(row.flags);
        }
    }
}

// Heights: ground 10, surface (water over it) 30.
class CFlatLandscape final : public ED::ILandscape {
public:
    // The landscape is a plain member of the fixture, so releasing it must not delete it.
    void Release() override {}
    // Ground and surface differ, so the height at which an effect ends up tells which of the two
    // it asked for.
    float GetTerrainHeight(float, float) const override { return 10.0f; }
    float GetWaterHeight(float, float) const override { return 30.0f; }
    float GetSurfaceHeight(float, float) const override { return 30.0f; }
    bool PickSurface(const RwCamera*, const RwV2d&, RwV3d&, uint32_t) const override { return false; }
    float Reserved(float, float) const override { return 0.0f; }
};

// A spinning part on a hierarchy of two bones.
const char* const Spinner = "frame Root\nframe Spin parent Root bone 100 hierarchy\n"
                            "frame Tip parent Spin position 0 0 1 bone 101\n"
                            "material M\ngeometry G\nbox G M 0.2 0.2 0.2\natomic Tip G\n";
// The box's centre lies above its frame, but the tests read the frame's position, so the offset
// does not enter into the expected places.
const char* const Box = "frame F\nmaterial M\ngeometry G\nbox G M 1 1 2 centre 0 0 2\natomic F G\n";

// Models: 1 Spinner, 2 Arrow, 3 Smoke, 4 Missing (no file). Animation 1 spins.
class DisplayEffects : public DisplayTest::ModelEngine {
protected:
    // The models and the animation are written and named before the resource manager is made. The
    // model called Missing gets an id but no file, which gives the tests a model that fails to
    // load.
    void SetUp() override {
        StartEngine();
        SetModels("<root><Model id=\"Spinner\"/><Model id=\"Arrow\"/><Model id=\"Smoke\"/><Model id=\"Missing\"/>"
                  "</root>");
        WriteModel("Spinner", Spinner);
        WriteModel("Arrow", Box);
        WriteSampleModel("Smoke");
        // Two seconds in which node 100 turns by 180 degrees about z while node 101 keeps its
        // offset. The node numbers must match the bone numbers in Spinner, because they tie the
        // animation's tracks to the hierarchy.
        QNTools::CAnimationDescription spin;
        std::string error;
        ASSERT_TRUE(QNTools::ParseAnimationDescription(
            "duration 2\nnode 100\nkey 0\nkey 2 rotate 0 0 1 180\nnode 101 position 0 0 1\nkey 0\nkey 2\n", spin,
            error))
            << error;
        const std::string bytes = QNTools::WriteAnimation(spin, QNTools::CAnimationDescription::Scheme::Float, error);
        // A failed write gives no bytes, with the reason in error.
        ASSERT_FALSE(bytes.empty()) << error;
        dir.WriteFile("data/graphics/animations/Spin.anm", bytes);
        // With 0 as the wanted id the table picks a free one; the tests count on it being 1.
        animationIds->AddID("Spin", 0);
        resources = std::make_unique<ED::CResourceManager>(globals);
        world = std::make_unique<ED::CWorld>();
        world->SetSize(64, 64);
        // Takes plain pointers out of the owners, so the context must not be used once TearDown
        // has reset them.
        context.resources = resources.get();
        context.world = world->GetEngineWorld();
        context.landscape = &landscape;
    }
    void TearDown() override {
        // Effects go before the world and the models.
        hanim.reset();
        particles.reset();
        flying.reset();
        world.reset();
        resources.reset();
    }

    // The context has to be set before Init, as Init takes the model, the world and the landscape
    // from it. The logic effect is passed as a pointer and must outlive the display effect made
    // here.
    template <class T>
    std::unique_ptr<T> Make(EGL::IEffectDisplay* logic, const ED::CEffectProps& props) {
        auto effect = std::make_unique<T>();
        effect->SetContext(context);
        effect->Init(logic, props);
        return effect;
    }

    // Reads the world matrix, so the answer includes the parents of the clump's frame.
    static RwV3d Position(RpClump* clump) { return RwFrameGetWorldMatrix(RpClumpGetFrame(clump))->pos; }

    CFlatLandscape landscape;
    std::unique_ptr<ED::CResourceManager> resources;
    std::unique_ptr<ED::CWorld> world;
    ED::SEffectContext context;
    CFakeEffect logic{1, 250.0f, 420.0f};
    std::unique_ptr<ED::CHAnimEffect> hanim;
    std::unique_ptr<ED::CEffectParticleSystem> particles;
    std::unique_ptr<ED::CFlyingEffect> flying;
};

// The height 30 is the water surface, not the ground at 10. The turn about z is not fixed by the
// test; it is read back from the right vector and must be a whole number of degrees.
TEST_F(DisplayEffects, AnAnimatedEffectStandsOnTheSurfaceTurnedByWholeDegrees) {
    ED::CHAnimEffectProps props;
    props.model = 1;
    props.animation = 1;
    props.usePlayerId = true;
    hanim = Make<ED::CHAnimEffect>(&logic, props);
    RpClump* clump = hanim->GetClump();
    ASSERT_NE(clump, nullptr);
    EXPECT_EQ(RpClumpGetWorld(clump), world->GetEngineWorld());
    const RwV3d at = Position(clump);
    EXPECT_FLOAT_EQ(at.x, 250.0f);
    EXPECT_FLOAT_EQ(at.y, 420.0f);
    EXPECT_FLOAT_EQ(at.z, 30.0f);
    const RwMatrix* matrix = RwFrameGetWorldMatrix(RpClumpGetFrame(clump));
    const double degrees = std::atan2(matrix->right.y, matrix->right.x) * 180.0 / M_PI;
    EXPECT_NEAR(degrees, std::round(degrees), 1e-3);
    // The callback stores the first atomic it meets here; the pointer stays null if the clump has
    // none.
    RpAtomic* atomic = nullptr;
    RpClumpForAllAtomics(clump, QNRw::GetFirstAtomicCallBack, &atomic);
    ASSERT_NE(atomic, nullptr);
    // The player 3 comes from the logic effect and reaches the atomic because usePlayerId is set.
    EXPECT_EQ(QNRw::GetAtomicEffectData(atomic)->player, 3);
    ASSERT_NE(hanim->GetHierarchy(), nullptr);
    // Comparing pointers shows that the effect plays the resource manager's animation and not a
    // copy.
    EXPECT_EQ(hanim->GetHierarchy()->currentAnim->pCurrentAnim, resources->GetAnimation(1));
}

// The animation moves on by the difference between two update times, here 1.25 - 1.0 = 0.25. A
// difference of zero or below adds nothing, so a paused game or a time that goes back leaves the
// pose as it is.
TEST_F(DisplayEffects, AnAnimatedEffectUpdatedTwiceAtOneTimeDoesNotAdvance) {
    ED::CHAnimEffectProps props;
    props.model = 1;
    props.animation = 1;
    hanim = Make<ED::CHAnimEffect>(&logic, props);
    ASSERT_NE(hanim->GetHierarchy(), nullptr);
    RtAnimInterpolator* interpolator = hanim->GetHierarchy()->currentAnim;
    hanim->Update(10, 1.0f);  // the first update only takes the time
    EXPECT_FLOAT_EQ(interpolator->currentTime, 0.0f);
    hanim->Update(12, 1.25f);
    EXPECT_FLOAT_EQ(interpolator->currentTime, 0.25f);
    hanim->Update(12, 1.25f);
    EXPECT_FLOAT_EQ(interpolator->currentTime, 0.25f);
    hanim->Update(11, 1.1f);  // going back
    EXPECT_FLOAT_EQ(interpolator->currentTime, 0.25f);
}

// Four causes for having no clump: props of another class, no model named, a model that cannot be
// loaded, and a logic effect of the wrong kind. None of them may make Update or Render fail, since
// the manager calls these without asking for a clump.
TEST_F(DisplayEffects, EffectsWithoutTheirPropsOrModelHaveNoClumpAndLiveQuietly) {
    ED::CEffectProps plain;
    ED::CHAnimEffectProps noModel;
    ED::CEffectParticleSystemProps missing;
    missing.model = 4;
    hanim = Make<ED::CHAnimEffect>(&logic, plain);
    EXPECT_EQ(hanim->GetClump(), nullptr);
    hanim = Make<ED::CHAnimEffect>(&logic, noModel);
    EXPECT_EQ(hanim->GetClump(), nullptr);
    hanim->Update(1, 0.1f);
    hanim->Render(0.1f);
    particles = Make<ED::CEffectParticleSystem>(&logic, missing);
    EXPECT_EQ(particles->GetClump(), nullptr);
    EXPECT_EQ(particles->GetFrame(), nullptr);
    // The source is recorded even when no clump could be made.
    EXPECT_EQ(particles->GetSource(), &logic);
    particles = Make<ED::CEffectParticleSystem>(&logic, ED::CEffectParticleSystemProps{});
    EXPECT_EQ(particles->GetClump(), nullptr);
    particles->Update(1, 0.1f);
    particles->Render(0.1f);
    particles = Make<ED::CEffectParticleSystem>(&logic, plain);
    EXPECT_EQ(particles->GetClump(), nullptr);
    EXPECT_EQ(particles->GetSource(), &logic);
    // A fake logic effect does not fly.
    ED::CFlyingEffectProps arrow;
    // The model is valid here, so the missing clump comes from the logic effect, which is not an
    // EGL::CFlyingEffect and has no flight to follow.
    arrow.model = 2;
    flying = Make<ED::CFlyingEffect>(&logic, arrow);
    EXPECT_EQ(flying->GetClump(), nullptr);
    flying->Update(1, 0.1f);
}

// A particle system takes the ground height 10 where the animated effect takes the surface at 30.
TEST_F(DisplayEffects, AParticleSystemStandsOnTheGroundAndHandsOutItsFrame) {
    ED::CEffectParticleSystemProps props;
    props.model = 3;
    particles = Make<ED::CEffectParticleSystem>(&logic, props);
    RpClump* clump = particles->GetClump();
    ASSERT_NE(clump, nullptr);
    EXPECT_EQ(particles->GetFrame(), RpClumpGetFrame(clump));
    EXPECT_EQ(RpClumpGetWorld(clump), world->GetEngineWorld());
    const RwV3d at = Position(clump);
    EXPECT_FLOAT_EQ(at.x, 250.0f);
    EXPECT_FLOAT_EQ(at.y, 420.0f);
    EXPECT_FLOAT_EQ(at.z, 10.0f);

    // This constructor has no logic effect behind it: the place is used as given, including the
    // height 7, and the source stays null.
    ED::CEffectParticleSystem placed(3, RwV3d{5.0f, 6.0f, 7.0f}, context);
    ASSERT_NE(placed.GetClump(), nullptr);
    const RwV3d there = Position(placed.GetClump());
    EXPECT_FLOAT_EQ(there.x, 5.0f);
    EXPECT_FLOAT_EQ(there.z, 7.0f);
    EXPECT_EQ(placed.GetSource(), nullptr);
}

TEST_F(DisplayEffects, OneDestroyedBeforeTheWorldHoldsItsClumpDestroysTheClump) {
    // With no world in the context the clump belongs to nobody else, so the effect's destructor
    // has to destroy it itself. The fixture is made anew for each test, so the change does not
    // reach the others.
    context.world = nullptr;
    ED::CEffectParticleSystem placed(3, RwV3d{5.0f, 6.0f, 7.0f}, context);
    ASSERT_NE(placed.GetClump(), nullptr);
    EXPECT_EQ(RpClumpGetWorld(placed.GetClump()), nullptr);
    // The leak checker sees the clump go with the effect.
}

// A logic flying effect standing alone, its flight written through its saved fields.
class CStandingFlight : public EGL::CFlyingEffect {
public:
    // The record and the target go straight to the offsets that the field table gives. Both names
    // have to be in that table, as the results are used unchecked, and the types cast to must be
    // the types of the fields.
    CStandingFlight(const EGL::CFlyingEffect::CFlightRecord& record, EGL::C2DVector target) {
        const QN::CFieldInfo* table = EGL::CFlyingEffect::GetFieldTable();
        *reinterpret_cast<CFlightRecord*>(reinterpret_cast<char*>(this) +
                                          QN::FindFieldInfo(table, "FlyingEffectSlot")->offset) = record;
        *reinterpret_cast<EGL::C2DVector*>(reinterpret_cast<char*>(this) +
                                           QN::FindFieldInfo(table, "TargetPosition")->offset) = target;
        // The effect itself holds a place and a start turn besides those in the record, so both
        // are set to the same values.
        SetPosition(record.startPosition);
        SetStartTurn(record.startTurn);  // the flight's start turn is the effect's
    }
};

TEST_F(DisplayEffects, AFlyingEffectIsHighestAndLevelAtTheTopOfItsArc) {
    EGL::CFlyingEffect::CFlightRecord record;
    // Turn 10 corresponds to time 1.0, ten turns to the second, so the updates below stand at t =
    // 0.5 and t = 1.
    record.startTurn = 10;
    record.flight = {100.0f, 200.0f, 50.0f};
    record.startPosition.x = 1000.0f;
    record.startPosition.y = 1000.0f;
    record.speed = 500.0f;
    EGL::C2DVector target;
    target.x = 2000.0f;
    target.y = 1000.0f;
    // Declared as a local, so it dies before TearDown resets the flying effect; that effect must
    // not use it when destroyed.
    CStandingFlight arrow(record, target);
    ED::CFlyingEffectProps props;
    props.model = 2;
    flying = Make<ED::CFlyingEffect>(&arrow, props);
    RpClump* clump = flying->GetClump();
    ASSERT_NE(clump, nullptr);
    EXPECT_EQ(RpClumpGetWorld(clump), world->GetEngineWorld());

    flying->Update(12, 1.0f + 0.5f);  // rising
    const RwMatrix* matrix = RwFrameGetWorldMatrix(RpClumpGetFrame(clump));
    // The right axis points along the flight, so its z part is the sine of the pitch. At t = 0.5
    // the climb rate is 200 - 100 = 100 over a speed of 500, which gives about 0.196, and the
    // height is 125.
    EXPECT_GT(matrix->right.z, 0.1f);
    EXPECT_LT(Position(clump).z, 150.0f);

    flying->Update(20, 1.0f + 1.0f);  // t = b / 2a
    matrix = RwFrameGetWorldMatrix(RpClumpGetFrame(clump));
    EXPECT_NEAR(matrix->pos.x, 1500.0f, 1e-2f);
    EXPECT_NEAR(matrix->pos.y, 1000.0f, 1e-2f);
    EXPECT_NEAR(matrix->pos.z, 150.0f, 1e-2f);
    EXPECT_NEAR(matrix->right.x, 1.0f, 1e-5f);
    EXPECT_NEAR(matrix->right.z, 0.0f, 1e-5f);
    // Besides its own place the clump carries the height of the ground below it, 10 and not the
    // surface's 30, with a flag that says the value is set.
    const ED::SClumpDisplayData* data = ED::GetClumpDisplayData(clump);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->flags & ED::SClumpDisplayData::FlagGroundHeight);
    EXPECT_FLOAT_EQ(data->groundHeight, 10.0f);
}

TEST_F(DisplayEffects, AFlyingEffectWhoseTargetIsItsStartFliesLevelWhereItStarted) {
    EGL::CFlyingEffect::CFlightRecord record;
    record.flight = {100.0f, 200.0f, 50.0f};
    record.startPosition.x = 700.0f;
    record.startPosition.y = 900.0f;
    record.speed = 500.0f;
    // Start and target are equal, so there is no direction to normalise: the effect keeps its
    // place while the height goes on to 50 + 100 - 25 = 125 at t = 0.5.
    CStandingFlight stuck(record, record.startPosition);
    ED::CFlyingEffectProps props;
    props.model = 2;
    flying = Make<ED::CFlyingEffect>(&stuck, props);
    ASSERT_NE(flying->GetClump(), nullptr);
    flying->Update(5, 0.5f);
    const RwMatrix* matrix = RwFrameGetWorldMatrix(RpClumpGetFrame(flying->GetClump()));
    EXPECT_FLOAT_EQ(matrix->pos.x, 700.0f);
    EXPECT_FLOAT_EQ(matrix->pos.y, 900.0f);
    EXPECT_FLOAT_EQ(matrix->pos.z, 125.0f);
    EXPECT_NEAR(matrix->right.z, 0.0f, 1e-6f);
}

TEST_F(DisplayEffects, TheManagerMakesTheDisplayEffectOfTheTypesClass) {
    GGlue::CEffectsDisplayTable types;
    // Fills slot 0, so that the particle system's props get type 1, the type given to the effect
    // below.
    types.props.push_back(std::make_unique<ED::CEffectProps>());
    auto props = std::make_unique<ED::CEffectParticleSystemProps>();
    props->effectClass = ED::CEffectParticleSystem::ClassId;
    props->model = 3;
    types.props.push_back(std::move(props));
    CFakeEffects effects;
    effects.Add(9, 1, 0.0f, 0.0f);
    // Region marks and seen cells are left out: at the origin no drawn region is needed, and
    // without fog data no cell is tested. One region each way is enough for a landscape.
    SVisibleEffectSources sources;
    sources.effects = &effects;
    sources.types = &types;
    sources.regionsAcross = sources.regionsDown = 1;
    // Passed on by the manager to the effects it makes; without it there would be no resources to
    // load the model from.
    sources.context = context;
    {
        CDEVisibleEffectManager manager;
        manager.Update(1, 0.1f, sources);
        auto* effect = dynamic_cast<ED::CEffectParticleSystem*>(manager.GetEffect(9));
        ASSERT_NE(effect, nullptr);
        ASSERT_NE(effect->GetClump(), nullptr);
        EXPECT_EQ(RpClumpGetWorld(effect->GetClump()), world->GetEngineWorld());
    }
    // The manager's destructor destroys the effect, which takes its clump out of the world; hence
    // the count after the block.
    EXPECT_EQ(world->GetEngineWorld()->numClumpsInWorld, 0u);
}

TEST_F(DisplayEffects, TheDerivedPropsAreMadeByTheirClassNames) {
    for (const char* name : {"ED::CHAnimEffectProps", "ED::CFlyingEffectProps", "ED::CEffectParticleSystemProps"}) {
        const uint32_t id = QN::GetClassFactory()->GetIdentifierByName(name);
        ASSERT_NE(id, 0u) << name;
        // The factory hands over ownership, and the object is deleted through its IObject base.
        std::unique_ptr<QN::IObject> object(QN::GetClassFactory()->CreateObject(id));
        // A dynamic cast of null is null, so a class that cannot be made fails the check instead
        // of crashing.
        EXPECT_NE(dynamic_cast<ED::CEffectProps*>(object.get()), nullptr) << name;
        // The fields are looked up by the names used in the XML, so renaming one in the member
        // description would break existing files.
        EXPECT_NE(QN::FindFieldInfo(QN::GetClassFactory()->GetMemberDescription(id), "Model"), nullptr) << name;
        EXPECT_NE(QN::FindFieldInfo(QN::GetClassFactory()->GetMemberDescription(id), "Texture"), nullptr) << name;
    }
    for (const char* name : {"ED::CHAnimEffect", "ED::CFlyingEffect", "ED::CEffectParticleSystem"}) {
        const uint32_t id = QN::GetClassFactory()->GetIdentifierByName(name);
        std::unique_ptr<QN::IObject> object(QN::GetClassFactory()->CreateObject(id));
        EXPECT_NE(dynamic_cast<ED::IEffect*>(object.get()), nullptr) << name;
    }
}

TEST_F(DisplayEffects, TheDebugViewMarksTheTilesOfTheDrawnRegionsItHasColoursFor) {
    WriteModel("ZXDebugSphere", Box);
    ED::CDebugVisualizationObjectModel sphere("ZXDebugSphere");
    ASSERT_NE(sphere.GetClump(), nullptr);
    sphere.SetPosition(100.0f, 200.0f, 300.0f);
    EXPECT_FLOAT_EQ(Position(sphere.GetClump()).y, 200.0f);

    EGL::CGrid blocking(64);
    // A tile with flags 0 has no colour, so cell 0 does not add to the count of drawn tiles.
    blocking.GetCells()[0] = 0;
    EGL::CGLETerrainHiRes heights(64, 64);
    // The height for tile (2, 1) is read one step further on in both directions, at (3, 2), so the
    // value is stored there.
    heights.SetHeight(3, 2, 1234);
    // Tiles (2, 1) and (40, 1): only the first lies in a drawn region.
    auto set = [&](int32_t x, int32_t y, uint8_t flags) { blocking.GetCells()[y * 64 + x] = flags; };
    set(2, 1, 1);
    set(40, 1, 4);
    ED::CVisibleRegionGrid regions;
    regions.Reset();
    regions.Mark(0, 0, {0, 0, 32, 32}, 0xFFFF);
    // Tile 40 lies in region 40 / 32 = 1, which is not marked, so it is left out although its flag
    // 4 has a colour. That leaves one tile.
    EXPECT_EQ(sphere.RenderLandscape(regions, blocking.GetView(), heights.GetView()), 1u);
    const RwV3d at = Position(sphere.GetClump());
    // The single model is moved from tile to tile, so it still stands at the last one drawn: tile
    // 2 times 100 units gives 200.
    EXPECT_FLOAT_EQ(at.x, 200.0f);
    EXPECT_FLOAT_EQ(at.y, 100.0f);
    EXPECT_FLOAT_EQ(at.z, 1234.0f);

    ED::CDebugVisualizationObjectModel none("NoSuchModel");
    EXPECT_EQ(none.GetClump(), nullptr);
    // Without a clump nothing can be drawn, so the count is 0 even though a coloured tile lies in
    // view, and Render has to cope with the null clump too.
    EXPECT_EQ(none.RenderLandscape(regions, blocking.GetView(), heights.GetView()), 0u);
    none.Render();
}

}  // namespace
