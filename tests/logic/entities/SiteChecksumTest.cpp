/*
 * Plays a fixed thirty-turn sequence of building, staffing and upgrading, and compares the records
 * of separate runs for exact equality. RunSites sets up its own world on each call and notes one
 * checksum and one progress value per turn. The tests set two plain runs against each other, then
 * a plain run against runs that save and reload on the way.
 */
#include "BuildingTestSupport.h"

#include "logic/engine/EntityManager.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/ConstructionSite.h"
#include "support/TempDir.h"

#include <filesystem>
#include <vector>

// Sites, builder slots, departures and upgrades give the same checksums run
// twice and across a save.
namespace EntitiesTest {

namespace {

struct CSiteRun {
    // Taken after the turn's tick, while progress is noted before it, so equal indexes show two
    // moments of the same turn.
    std::vector<uint32_t> sums;
    std::vector<float> progress;  // of the first site's building, per turn
};

// The default of -1 matches no turn, so a plain run never saves.
CSiteRun RunSites(int reloadTurn = -1) {
    QNTest::TempDir dir;
    CBuildingWorld world;
    uint32_t siteType = 0;
    uint32_t next = 0;
    uint32_t type = 0;
    // The site type and the upgrade target come first because the main type's props refer to both
    // by number.
    world.NewBuildingType(siteType).entityClass = GGL::CConstructionSite::ClassId;
    world.NewBuildingType(next);
    GGL::CGLBuildingProps& props = world.NewBuildingType(type);
    props.constructionInfo.time = 2;
    props.constructionInfo.constructionSite = siteType;
    props.constructionInfo.builderSlots = {{{-500.0f, 0.0f}, 0.0f}, {{500.0f, 0.0f}, 0.0f}};
    props.upgrade.type = next;
    props.upgrade.time = 0.5f;
    props.maxWorkers = 3;
    const uint32_t unitType = world.UnitType();
    std::vector<uint32_t> serfs;
    for (int i = 0; i < 4; ++i)
        serfs.push_back(world.Create(1, {1500.0f + 100.0f * static_cast<float>(i), 1500.0f}));
    std::vector<uint32_t> sites;
    CSiteRun run;
    for (int turn = 0; turn < 30; ++turn) {
        // The second site stands 1500 further east, at x 4500, and becomes sites.back(), so the
        // serf of turn 6 goes there while those of turns 0, 2 and 4 go to the first.
        if (turn == 0 || turn == 6)
            sites.push_back(GGL::CreateBuildingEntity({3000.0f + 1500.0f * static_cast<float>(sites.size()), 3000.0f},
                                                      0.0f, type, 1));
        if (turn < 8 && turn % 2 == 0) {
            auto& site = dynamic_cast<GGL::CConstructionSite&>(world.Building(sites.back()));
            const uint32_t serf = serfs[static_cast<size_t>(turn / 2)];
            const int32_t slot = site.FindNearestFreeSlot(EGL::GetEntityByID(serf)->GetPosition());
            site.AssignSerfToSlot(serf, slot);
            site.SerfArrivedAtSlot(serf, slot);
        }
        for (uint32_t id : sites) {
            if (auto* site = dynamic_cast<GGL::CConstructionSite*>(EGL::GetEntityByID(id)))
                site->ConstructionStep();
        }
        // Looked up by id again each turn, since a reload replaces the game and its entities; only
        // ids may be kept across turns.
        auto* first = dynamic_cast<GGL::CConstructionSite*>(EGL::GetEntityByID(sites.front()));
        GGL::CBuilding* building = first ? first->GetBuilding() : nullptr;
        // The -1 marks a turn without a site or building, so it can't be mistaken for real
        // progress.
        run.progress.push_back(building ? building->GetConstructionProgress() : -1.0f);
        if (building && turn % 3 == 0) {
            building->ScheduleDeparture();
            building->AddWorker(world.Create(unitType, {2000.0f, 2000.0f + 10.0f * static_cast<float>(turn)}));
        }
        if (building && turn == 20)
            building->StartUpgrade();
        if (turn == reloadTurn) {
            const std::filesystem::path folder = dir.Path() / "Save";
            std::filesystem::create_directories(folder);
            EXPECT_TRUE(world.SaveAndReload(folder.string().c_str()));
        }
        world.Ticks(1);
        uint32_t sum = 0;
        world.world->ComputeChecksum(sum);
        run.sums.push_back(sum);
    }
    return run;
}

TEST(SiteChecksums, SitesWorkersAndUpgradesTwiceGiveEqualChecksums) {
    const CSiteRun first = RunSites();
    const CSiteRun second = RunSites();
    EXPECT_EQ(first.sums, second.sums);
    EXPECT_EQ(first.progress, second.progress);
    // Two serfs at 1 / 20 each finish the first building on the tenth step.
    EXPECT_FLOAT_EQ(first.progress[1], 0.1f);
    // One serf gives 0.05 on turns 0 and 1, two give 0.1 a turn from turn 2, so 1.0 is reached on
    // turn 10. Two turns later it must still read 1.0 and not -1, so the site must still lead to
    // its building.
    EXPECT_EQ(first.progress[12], 1.0f);
}

TEST(SiteChecksums, SavingMidRunAndLoadingGoesOnAlike) {
    const CSiteRun straight = RunSites();
    // Turn 3 saves a half-manned history with progress near 0.3; turn 21 saves just after the
    // StartUpgrade turn.
    for (int reload : {3, 21}) {
        const CSiteRun reloaded = RunSites(reload);
        EXPECT_EQ(straight.sums, reloaded.sums) << reload;
        EXPECT_EQ(straight.progress, reloaded.progress) << reload;
    }
}

}  // namespace

}  // namespace EntitiesTest
