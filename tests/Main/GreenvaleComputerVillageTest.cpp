// A computer player's village on the sample map Greenvale, driven through
// the computer players' C++ interface: with goods, a serf limit and two
// construction requests player 2 buys serfs, places both sites one after
// the other and its serfs build them. Two runs give the same checksums.
#include "GreenvaleGame.h"
#include "ai/LogicQueries.h"
#include "ai/Manager.h"
#include "ai/Player.h"
#include "ai/Village.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/entities/Building.h"
#include "logic/entities/ConstructionSite.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "script/ScriptRun.h"

#include "core/IDManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int32_t Turns = 1500;
constexpr int32_t SerfLimit = 6;

std::vector<uint32_t> EntitiesOf(int player, uint32_t type) {
    std::vector<uint32_t> ids;
    EGL::CPlayerEntityIterator it(player, type);
    while (it.Next())
        ids.push_back(it.Current()->GetID());
    return ids;
}

// What the run saw: each site with the turn it appeared, the turn it went
// (its building finished) and whether serfs stood at it.
struct SSite {
    uint32_t id = 0;
    uint32_t type = 0;
    int32_t placed = 0;
    int32_t gone = 0;
    bool serfsAt = false;
    uint32_t building = 0;
    bool built = false;  // its building was finished when the site went
};

struct SRun {
    std::vector<std::string> checksums;
    std::vector<SSite> sites;
    int32_t serfsBoughtBy = 0;  // the turn the serf limit was reached
    size_t serfs = 0;
    size_t serfsInside = 0;  // serfs still inside a building at the end
};

class GreenvaleComputerVillage : public QNTest::GreenvaleGame {
protected:
    // Greenvale with its computer player's requests set aside: player 2 gets
    // wood and clay for both buildings, gold for the serfs, a serf limit and
    // a residence near its keep, then a farm near that site.
    void StartVillage() {
        ASSERT_NE(Start(), nullptr);
        ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
        GAI::CPlayer* player = GAI::CManager::GetInstance().FindPlayer(2);
        ASSERT_NE(player, nullptr);
        player->SetAiEnabled(true);
        player->GetVillage().GetExpansion().ClearQueues();
        // The map's own plan for the village stays off: this test drives it alone.
        ASSERT_TRUE(EScr::DoString(m_script, "function Westmoor_Plan() end"));
        GAI::AddGood(2, 0, 500.0f);  // gold
        GAI::AddGood(2, 5, 300.0f);  // clay
        GAI::AddGood(2, 6, 500.0f);  // wood
        player->GetVillage().GetSerf().SetSerfLimit(SerfLimit);
        GAI::CVillageComponentExpansion& expansion = player->GetVillage().GetExpansion();
        expansion.AddConstruction(QNTest::EntityTypeId("PB_Residence1"), {100.0f, 36.0f}, 0);
        expansion.AddConstruction(QNTest::EntityTypeId("PB_Farm1"), {-1.0f, 0.0f}, 0);
    }

    SRun Run() {
        SRun run;
        const uint32_t serfType = QNTest::EntityTypeId("PU_Serf");
        const uint32_t siteTypes[] = {QNTest::EntityTypeId("ZB_ConstructionSite_Residence1"), QNTest::EntityTypeId("ZB_ConstructionSite_Farm1")};
        while (m_logic->GetTurn() < Turns) {
            m_logic->Tick();
            const int32_t turn = m_logic->GetTurn();
            if (turn % 10 == 0) {
                uint32_t checksum = 0;
                m_logic->GetSyncChecksum(&checksum);
                run.checksums.push_back(std::to_string(turn) + ": " + std::to_string(checksum));
            }
            run.serfs = EntitiesOf(2, serfType).size();
            if (run.serfsBoughtBy == 0 && run.serfs >= SerfLimit)
                run.serfsBoughtBy = turn;
            for (uint32_t siteType : siteTypes) {
                for (uint32_t id : EntitiesOf(2, siteType)) {
                    bool known = false;
                    for (const SSite& site : run.sites)
                        known = known || site.id == id;
                    if (!known) {
                        auto* site = GGL::CConstructionSite::FromEntity(EGL::GetEntityByID(id));
                        const GGL::CBuilding* building = site ? site->GetBuilding() : nullptr;
                        run.sites.push_back({id, siteType, turn, 0, false, building ? building->GetID() : 0u});
                    }
                }
            }
            for (SSite& site : run.sites) {
                EGL::CGLEEntity* entity = EGL::GetEntityByID(site.id);
                if (!entity) {
                    if (site.gone == 0) {
                        site.gone = turn;
                        auto* building = GGL::CBuilding::FromEntity(EGL::GetEntityByID(site.building));
                        site.built = building && building->GetConstructionProgress() >= 1.0f;
                    }
                    continue;
                }
                for (uint32_t serf : EntitiesOf(2, serfType)) {
                    const EGL::C2DVector at = EGL::GetEntityByID(serf)->GetPosition();
                    const float dx = at.x - entity->GetPosition().x;
                    const float dy = at.y - entity->GetPosition().y;
                    site.serfsAt = site.serfsAt || dx * dx + dy * dy < 600.0f * 600.0f;
                }
            }
        }
        for (uint32_t serf : EntitiesOf(2, serfType))
            run.serfsInside += GAI::IsSerfNotInBuilding(serf) ? 0 : 1;
        return run;
    }
};

TEST_F(GreenvaleComputerVillage, BuysSerfsPlacesBothSitesInTurnAndBuildsThemAlikeTwice) {
    StartVillage();
    const SRun first = Run();
    EXPECT_GT(first.serfsBoughtBy, 0) << "the village buys serfs up to its limit";
    EXPECT_EQ(first.serfs, static_cast<size_t>(SerfLimit)) << "and no more";
    EXPECT_EQ(first.serfsInside, 0u) << "bought serfs walk out of the keep";
    ASSERT_EQ(first.sites.size(), 2u);
    EXPECT_EQ(first.sites[0].type, QNTest::EntityTypeId("ZB_ConstructionSite_Residence1"));
    EXPECT_EQ(first.sites[1].type, QNTest::EntityTypeId("ZB_ConstructionSite_Farm1"));
    EXPECT_TRUE(first.sites[0].built) << "the residence was built";
    EXPECT_GE(first.sites[1].placed, first.sites[0].gone) << "the farm waits for the residence's site";
    EXPECT_TRUE(first.sites[1].built) << "the farm was built";
    for (const SSite& site : first.sites)
        EXPECT_TRUE(site.serfsAt) << "serfs went to site " << site.id;
    GAI::CPlayer* player = GAI::CManager::GetInstance().FindPlayer(2);
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->GetVillage().GetExpansion().HasConstructions());
    End();

    StartVillage();
    const SRun second = Run();
    EXPECT_EQ(second.checksums, first.checksums);
    EXPECT_EQ(second.serfsBoughtBy, first.serfsBoughtBy);
}

}  // namespace
