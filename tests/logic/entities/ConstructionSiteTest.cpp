/*
 * Drives construction sites by hand and checks how they create, advance and finish their building,
 * and how builder slots are given out and freed. Creating a building of a type that names a site
 * type yields the site, which in turn owns the link to the unfinished building. Serfs attached to
 * the site set the speed of each ConstructionStep, and completion is observed through the script
 * counter "completed". A slot is first reserved by assignment, then marked as worked at on
 * arrival, and emptied on release; a damaged building uses the same slot calls for its repairers.
 */
#include "GameBuildingWorld.h"

#include "logic/engine/EntityManager.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/NearestEntities.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/ConstructionSite.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

#include <vector>

// Construction sites, the creation of buildings and the builder slots.
namespace EntitiesTest {

namespace {

// Fixture with a site type and a building type that has two opposite builder slots. The site type
// is registered first, as the building type stores its id.
class Sites : public GameBuildings {
protected:
    void SetUp() override {
        GameBuildings::SetUp();
        GGL::CGLBuildingProps& site = NewBuildingType(m_siteType);
        site.entityClass = GGL::CConstructionSite::ClassId;
        site.maxHealth = 100;
        GGL::CGLBuildingProps& props = NewBuildingType(m_type);
        props.constructionInfo.time = 30;
        props.constructionInfo.constructionSite = m_siteType;
        props.constructionInfo.builderSlots = {{{-500.0f, 0.0f}, 0.0f}, {{500.0f, 0.0f}, 0.0f}};
        m_serf = 1;
    }
    // The lookup returns const props, so the cast lets a test change the shared type data, for
    // instance the build time, before it creates a site.
    GGL::CGLBuildingProps& Props() {
        return *const_cast<GGL::CGLBuildingProps*>(GGL::GetBuildingPropsOfType(m_type));
    }
    GGL::CConstructionSite& Site(uint32_t id) {
        auto* site = dynamic_cast<GGL::CConstructionSite*>(EGL::GetEntityByID(id));
        if (!site) {
            ADD_FAILURE() << "no site " << id;
            // A reference cannot express failure, and ADD_FAILURE alone would let the code run on
            // into a null pointer, so the run ends here.
            std::abort();
        }
        return *site;
    }
    uint32_t Serf(EGL::C2DVector position = {1000.0f, 1000.0f}) { return Create(m_serf, position); }

    uint32_t m_siteType = 0;
    uint32_t m_type = 0;
    uint32_t m_serf = 0;
};

TEST_F(Sites, ASiteMakesItsUnfinishedBuildingAndCannotBeHurt) {
    const uint32_t id = GGL::CreateBuildingEntity({3000.0f, 3000.0f}, 0.0f, m_type, 1);
    GGL::CConstructionSite& site = Site(id);
    EXPECT_EQ(site.GetType(), m_siteType);
    EXPECT_EQ(site.buildingType, m_type);
    GGL::CBuilding* building = site.GetBuilding();
    ASSERT_NE(building, nullptr);
    EXPECT_EQ(building->GetType(), m_type);
    EXPECT_EQ(building->GetConstructionProgress(), 0.0f);
    // Site and building have to refer to each other, as the two look-ups start from different
    // ends.
    EXPECT_EQ(building->GetConstructionSite(), &site);
    EXPECT_EQ(site.GetNumberOfBuilderSlots(), 2);
    // The site has no slots in its own props; the offset comes from the building type, where index
    // 1 is (500, 0).
    EXPECT_EQ(site.GetBuilderSlotOffset(1).x, 500.0f);
    EXPECT_FALSE(site.IsBuildingFinished());
    EXPECT_EQ(ScriptInt("completed"), 0);
    // The question is put as an event that carries its answer, and the site has to write false
    // into it.
    EGL::CEventGetValueBool hurt(GGL::KindQueries::CanBeHurt);
    site.DispatchEvent(hurt);
    EXPECT_FALSE(hurt.GetValue());
}

TEST_F(Sites, EachStepAddsTheRateForEverySerfAtTheSite) {
    struct Row {
        int32_t time;
        int serfs;
        float perStep;
    };
    // Each serf adds 1 / (10 * time) per step: time 30 with two serfs gives 2/300. The row with
    // time 0 expects no progress, so the division must not take place there.
    const Row rows[] = {{30, 2, 2.0f / 300.0f}, {30, 0, 0.0f}, {0, 2, 0.0f}, {30, 1, 1.0f / 300.0f}};
    for (const Row& row : rows) {
        Props().constructionInfo.time = row.time;
        GGL::CConstructionSite& site = Site(GGL::CreateBuildingEntity({3000.0f, 3000.0f}, 0.0f, m_type, 1));
        // Serfs are attached directly without taking a slot, because the rate depends on the
        // attachments to the site.
        for (int i = 0; i < row.serfs; ++i)
            EGL::AttachEntity(&EGL::GetEntityByID(Serf())->GetAttachable(), GGL::ATTACHMENT_SERF_CONSTRUCTION_SITE,
                              site.GetID(), 0, 0);
        GGL::CBuilding& building = *site.GetBuilding();
        site.ConstructionStep();
        EXPECT_FLOAT_EQ(building.GetConstructionProgress(), row.perStep) << row.time << " " << row.serfs;
        site.ConstructionStep();
        EXPECT_FLOAT_EQ(building.GetConstructionProgress(), 2.0f * row.perStep) << row.time << " " << row.serfs;
        // The next row builds on the same spot, so site and building are both killed and a turn is
        // run before it starts.
        site.Kill(false);
        building.Kill(false);
        Ticks(1);
    }
}

TEST_F(Sites, StepsFinishTheBuildingOnce) {
    // At time 1 a single serf adds a tenth per step, so about ten steps finish the building. The
    // loop runs twelve to show that surplus steps do not complete it again.
    Props().constructionInfo.time = 1;
    GGL::CConstructionSite& site = Site(GGL::CreateBuildingEntity({3000.0f, 3000.0f}, 0.0f, m_type, 1));
    EGL::AttachEntity(&EGL::GetEntityByID(Serf())->GetAttachable(), GGL::ATTACHMENT_SERF_CONSTRUCTION_SITE,
                      site.GetID(), 0, 0);
    for (int i = 0; i < 12; ++i)
        site.ConstructionStep();
    EXPECT_TRUE(site.IsBuildingFinished());
    EXPECT_TRUE(site.GetBuilding()->IsConstructionFinished());
    EXPECT_EQ(ScriptInt("completed"), 1);
    // Nothing here steps a site on its own.
    Ticks(3);
    EXPECT_EQ(ScriptInt("completed"), 1);
}

TEST_F(Sites, ATypeWithoutASiteIsFinishedAtCreationWithItsCallback) {
    uint32_t plain = 0;
    NewBuildingType(plain);
    EXPECT_EQ(GGL::CreateBuildingEntity({3000.0f, 3000.0f}, 0.0f, plain, 1), 0u);  // no placeholder made it
    EXPECT_EQ(ScriptInt("completed"), 1);
    // Creation returned 0, so the building has to be found by position, type and player.
    uint32_t ids[1] = {};
    ASSERT_EQ(EGL::FindNearestEntitiesOfType(ids, {3000.0f, 3000.0f}, 0.0f, plain, 1, nullptr, false), 1);
    EXPECT_TRUE(Building(ids[0]).IsConstructionFinished());
}

TEST_F(Sites, SerfsTakeFreeSlotsApproachThenWorkAndAreReleased) {
    GGL::CConstructionSite& site = Site(GGL::CreateBuildingEntity({3000.0f, 3000.0f}, 0.0f, m_type, 1));
    const uint32_t serf = Serf({3900.0f, 3000.0f});
    // The serf stands right of the building, nearest to slot 1 at (3500, 3000).
    EXPECT_EQ(site.FindNearestFreeSlot({3900.0f, 3000.0f}), 1);
    site.AssignSerfToSlot(serf, 1);
    // Assignment already blocks the slot while the serf is still on its way, so two serfs cannot
    // head for the same place.
    EXPECT_FALSE(site.IsSlotFree(1));
    EXPECT_TRUE(site.IsSerfApproaching(serf));
    // From the same position the answer is now slot 0, although it lies on the far side.
    EXPECT_EQ(site.FindNearestFreeSlot({3900.0f, 3000.0f}), 0);
    site.AssignSerfToSlot(Serf(), 1);  // taken: nothing
    EXPECT_EQ(site.slots.slots.at(1), static_cast<int32_t>(serf));

    // Arrival ends the approach and makes the serf count as working, which the building reports
    // rather than the site.
    site.SerfArrivedAtSlot(serf, 1);
    EXPECT_FALSE(site.IsSerfApproaching(serf));
    GGL::CBuilding& building = *site.GetBuilding();
    EXPECT_TRUE(building.IsSerfAtConstructionSite(serf));
    EXPECT_TRUE(building.HasSerfsWorkingAtSite());

    site.ReleaseBuilders();
    EXPECT_TRUE(site.slots.slots.empty());
    EXPECT_FALSE(building.HasSerfsWorkingAtSite());
    // A released serf can be assigned again, and removing it alone frees the slot without a full
    // release.
    site.AssignSerfToSlot(serf, 0);
    site.RemoveSerfFromSlot(serf);
    EXPECT_TRUE(site.IsSlotFree(0));
}

// Notes the id of the building that sends 0x13002.
class CReleaseRecorder : public EGL::IEventHandler {
public:
    explicit CReleaseRecorder(std::vector<uint32_t>& from) : m_from(from) {}
    // The cast expects an event that names one entity; the id it carries is that of the workplace
    // letting go.
    void Handle(QN::CEvent* event) override { m_from.push_back(static_cast<EGL::CEvent1Entity*>(event)->GetEntityID()); }

private:
    std::vector<uint32_t>& m_from;
};

TEST_F(Sites, RepairersAreReleasedOnceTheBuildingIsWholeAgain) {
    uint32_t plain = 0;
    NewBuildingType(plain).constructionInfo.builderSlots = {{{-500.0f, 0.0f}, 0.0f}};
    GGL::CBuilding& building = Building(Create(plain, {3000.0f, 3000.0f}));
    // Five points are missing. At a tenth per turn that takes about 50 turns, so the 100 run below
    // leave plenty of room and also show that health stops at 1000.
    building.Hurt(5);
    const uint32_t serf = Serf({2400.0f, 3000.0f});
    std::vector<uint32_t> releasedBy;
    EGL::GetEntityByID(serf)->AddEventHandler(GGL::WorkerEvents::WorkplaceLost, new CReleaseRecorder(releasedBy));
    building.AssignSerfToSlot(serf, building.FindNearestFreeSlot({2400.0f, 3000.0f}));
    building.SerfArrivedAtSlot(serf, 0);
    ASSERT_TRUE(building.IsSerfAtConstructionSite(serf));
    Ticks(100);  // a tenth of a point per turn
    EXPECT_EQ(building.GetHealth(), 1000);
    // A single entry means the release was sent once, even though turns go on after the repair is
    // done.
    EXPECT_EQ(releasedBy, std::vector<uint32_t>{building.GetID()});
    EXPECT_TRUE(building.slots.slots.empty());
    EXPECT_FALSE(building.IsSerfAtConstructionSite(serf));
}

TEST_F(Sites, NoReachableSlotAnswersMinusOne) {
    GGL::CConstructionSite& site = Site(GGL::CreateBuildingEntity({3000.0f, 3000.0f}, 0.0f, m_type, 1));
    EGL::CGLELandscape& landscape = *m_world->GetLandscape();
    // A walled cell far from the building.
    landscape.SetBlockingRect({1000.0f, 1000.0f}, {-300.0f, -300.0f}, {300.0f, 300.0f}, 0.0f, EGL::CGrid::Blocked);
    // The blocked square is reopened at its centre, so the starting point itself is free but
    // enclosed by blocked ground. That tests reachability, not a blocked start.
    landscape.ClearBlockingRect({1000.0f, 1000.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, 0.0f, EGL::CGrid::Blocked);
    EXPECT_EQ(site.FindNearestFreeSlot({1000.0f, 1000.0f}), -1);
    EXPECT_EQ(site.FindNearestFreeSlot({2000.0f, 3000.0f}), 0);
}

}  // namespace

}  // namespace EntitiesTest
