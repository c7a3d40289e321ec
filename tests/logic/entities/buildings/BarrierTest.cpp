/*
 * Tests that a barrier kills the units on blocked ground inside its blocking area, does so once,
 * and remembers it in isAreaCleared, also through a saved game. Each test places a barrier, puts
 * units on cells whose blocking it sets by hand, runs ticks and then checks who is still alive.
 * One test also listens to the feedback events to see what was reported about the dead unit.
 */
#include "../UnitMakerWorld.h"

#include "logic/engine/BehaviorProps.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/MovingEntity.h"
#include "logic/entities/buildings/BarrierBehavior.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"

#include <utility>
#include <vector>

namespace EntitiesTest {

namespace {

// The reasons of the entity feedback (0x23003) posted while it lives, by entity.
class CFeedbackReasons : public QN::IPostEvent {
public:
    // The constructor and destructor pair the registration, so the global poster is not left with
    // a pointer to a dead listener when a test ends.
    CFeedbackReasons() { EGL::CGlobalEventPoster::GetInstance().AddListener(this); }
    ~CFeedbackReasons() override { EGL::CGlobalEventPoster::GetInstance().RemoveListener(this); }
    void PostEvent(const QN::CEvent& event) override {
        // Filters by class alone and does not compare the event id, so any feedback event of this
        // class is noted.
        if (const auto* feedback = dynamic_cast<const EGL::CFeedbackEventSimple*>(&event))
            reasons.push_back({feedback->entityId, feedback->value1});
    }
    std::vector<std::pair<uint32_t, uint32_t>> reasons;
};

// A barrier type blocking (-200, -200)..(200, 200) around itself and one with
// no blocking area; units of 100 health.
class Barriers : public testing::Test {
protected:
    void SetUp() override {
        m_barrierType = w.AddType("XD_TestBarrier", BarrierProps(true));
        m_openType = w.AddType("XD_TestNoArea", BarrierProps(false));
        auto unit = std::make_unique<EGL::CGLEEntityProps>();
        unit->entityClass = EGL::CMovingEntity::ClassId;
        unit->accessCategory = 1;
        unit->maxHealth = 100;
        m_unitType = w.AddType("PU_TestUnit", std::move(unit));
    }
    // The two barrier types differ in nothing but the area, so a different outcome can be put down
    // to it.
    static std::unique_ptr<EGL::CGLEEntityProps> BarrierProps(bool withArea) {
        auto barrier = std::make_unique<EGL::CGLEEntityProps>();
        barrier->accessCategory = 5;
        if (withArea)
            barrier->blockingArea.push_back({{-200.0f, -200.0f}, {200.0f, 200.0f}});
        auto behavior = std::make_unique<EGL::CGLEBehaviorProps>();
        behavior->behaviorClass = GGL::CBarrierBehavior::ClassId;
        barrier->AddBehaviorProps(std::move(behavior));
        return barrier;
    }
    EGL::CGLELandscape& Landscape() { return *w.world->GetLandscape(); }
    GGL::CBarrierBehavior& Barrier(uint32_t id) { return *BehaviorOf<GGL::CBarrierBehavior>(w.Entity(id)); }
    // A unit at the position, on ground blocked for walking or not.
    uint32_t Unit(EGL::C2DVector at, bool blocked) {
        const uint32_t id = w.Create(m_unitType, at);
        // The free case clears the cell rather than leaving it alone, so the result does not
        // depend on what blocked the ground before.
        if (blocked)
            Landscape().SetCellBlockingAt(at, 1);
        else
            Landscape().ClearCellBlockingAt(at, 1);
        return id;
    }
    // A unit counts as dead when its health is gone or when its entity has been removed, so the
    // check holds whichever of the two a tick leaves behind.
    bool Alive(uint32_t id) { return w.Entity(id) && w.Entity(id)->GetHealth() > 0; }

    CUnitMakerWorld w;
    uint32_t m_barrierType = 0;
    uint32_t m_openType = 0;
    uint32_t m_unitType = 0;
};

TEST_F(Barriers, DrownOnceTheUnitsOnBlockedGroundInsideTheirArea) {
    const uint32_t barrier = w.Create(m_barrierType, {3000.0f, 3000.0f}, 0);
    EXPECT_EQ(w.Entity(barrier)->GetTaskState(), 0);
    // Its own blocking off, so that the ground of each cell is set by hand.
    w.Entity(barrier)->RemoveBlocking();
    // The area covers 2800 to 3200 on both axes, so this unit and the next stand inside it. The
    // third, at (3250, 3050), is about 255 from the centre and thus within the radius, yet its x
    // lies past 3200.
    const uint32_t inside = Unit({3100.0f, 2900.0f}, true);
    const uint32_t onFreeGround = Unit({2900.0f, 3100.0f}, false);
    // Within the search radius (about 283) but outside the rectangles.
    const uint32_t outside = Unit({3250.0f, 3050.0f}, true);
    CFeedbackReasons feedback;
    w.Ticks(1);
    EXPECT_FALSE(Alive(inside));
    EXPECT_TRUE(Alive(onFreeGround));
    EXPECT_TRUE(Alive(outside));
    EXPECT_TRUE(Barrier(barrier).isAreaCleared);
    // A single entry also proves that the two survivors were not reported.
    EXPECT_EQ(feedback.reasons, (std::vector<std::pair<uint32_t, uint32_t>>{{inside, 4}}));
    // Once only: a unit that comes later stays.
    const uint32_t later = Unit({3000.0f, 3000.0f}, true);
    w.Ticks(5);
    EXPECT_TRUE(Alive(later));
}

TEST_F(Barriers, WithoutABlockingAreaClearNothingAndSetTheFlag) {
    const uint32_t barrier = w.Create(m_openType, {3000.0f, 3000.0f}, 0);
    // The unit stands on blocked ground at the very centre, so only the lack of an area can save
    // it.
    const uint32_t unit = Unit({3000.0f, 3000.0f}, true);
    w.Ticks(1);
    EXPECT_TRUE(Alive(unit));
    EXPECT_TRUE(Barrier(barrier).isAreaCleared);
}

TEST_F(Barriers, SavedBeforeClearingClearOnceAfterLoading) {
    const uint32_t barrier = w.Create(m_barrierType, {3000.0f, 3000.0f}, 0);
    const uint32_t unit = Unit({3000.0f, 3000.0f}, true);
    // No tick has run yet, so the flag is saved as false and the clearing is still to come after
    // the load.
    ASSERT_TRUE(w.SaveAndReload());
    EXPECT_FALSE(Barrier(barrier).isAreaCleared);
    EXPECT_TRUE(Alive(unit));
    w.Ticks(1);
    EXPECT_FALSE(Alive(unit));
    EXPECT_TRUE(Barrier(barrier).isAreaCleared);
    // Saved after clearing: it never runs again.
    const uint32_t later = Unit({3000.0f, 3000.0f}, true);
    ASSERT_TRUE(w.SaveAndReload());
    EXPECT_TRUE(Barrier(barrier).isAreaCleared);
    // The later unit stands where the first one died, on blocked ground, so it is the loaded flag
    // alone that spares it.
    w.Ticks(3);
    EXPECT_TRUE(Alive(later));
}

}  // namespace

}  // namespace EntitiesTest
