#pragma once

#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/behaviours/leaders/LeaderWorld.h"

#include <cstdint>
#include <string>
#include <vector>

namespace AITest {

// The computer players' test world: the leaders' world on 32 x 32 cells in
// two sectors (a wall across x = 16), with the named types the computer
// players sort into kinds: "PU_Serf", "XD_IronPit1", "PB_Barracks1" (with the
// site "ZB_ConstructionSite_Barracks1"), "PB_Residence1" (a site, costs 100
// of good 1), the leader types "LeaderSword" (a leader of the leaders'
// world), "LeaderBow" and the cannon "Cannon1", and the unit upgrade
// categories "LeaderSword", "LeaderBow", "LeaderCavalry" and "Cannon1" in the
// published upgrade-category table (no player has them until a test adds
// them to its unit upgrades).
class CAIWorld : public LeadersTest::CLeaderWorld {
public:
    CAIWorld();
    ~CAIWorld();

    static std::vector<std::string> Rows();
    // A cell's world point.
    static EGL::C2DVector Cell(float x, float y) { return {x * 100.0f, y * 100.0f}; }
    // The player's entities within `radius` world units of the cell, nearest first.
    std::vector<uint32_t> Near(int player, float x, float y, float radius = 500.0f);

    uint32_t serfType = 0;
    uint32_t ironPitType = 0;
    uint32_t barracksType1 = 0;
    uint32_t barracksSiteType = 0;
    uint32_t residenceType = 0;
    uint32_t residenceSiteType = 0;
    uint32_t swordLeaderType = 0;
    uint32_t bowLeaderType = 0;
    uint32_t cannonType = 0;
    uint32_t swordCategory = 0;
    uint32_t bowCategory = 0;
    uint32_t cavalryCategory = 0;
    uint32_t cannonCategory = 0;

private:
    QN::TReleasePtr<QN::CIDManagerEx> m_upgradeCategories{QN::CIDManagerEx::Create()};
};

}  // namespace AITest
