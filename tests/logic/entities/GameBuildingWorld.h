#pragma once

#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/interfaces/C2DVector.h"
#include "script/ScriptTypes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace GGL {
class CGLGameLogic;
class CPlayerStatus;
}

namespace EntitiesTest {

// A game logic over a 64 x 64 map with players 1-8 and types made in code:
// "PU_Serf" (type 1, "BuildFactor" 1.0), "PB_GenericMine" (2), the
// technology "T_Test" (researchable by work only), empty rules, and a script
// that counts "GameCallback_OnBuildingConstructionComplete" in `completed`
// and notes "GameCallback_OnBuildingUpgradeComplete" as "old>new;" in `upgrades`.
class GameBuildings : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A building type like CBuildingWorld's (build block -300..300, blocking
    // -200..200, approach (0, -400), MaxHealth 1000); changeable until used.
    GGL::CGLBuildingProps& NewBuildingType(uint32_t& type);
    // A unit (access category 1) and an object type (access category 2).
    uint32_t UnitType();
    uint32_t ObjectType();
    uint32_t Create(uint32_t type, EGL::C2DVector position, uint32_t flags = 0, int player = 1);
    GGL::CBuilding& Building(uint32_t id);
    GGL::CPlayerStatus& Player(int player);
    void Ticks(int turns);
    std::string ScriptString(const char* global);
    int ScriptInt(const char* global);

    QNTest::TempDir m_dir;
    QN::TReleasePtr<QN::CIDManagerEx> m_types{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_categories;
    QN::TReleasePtr<QN::CIDManagerEx> m_technologies{QN::CIDManagerEx::Create()};
    std::unique_ptr<EGL::CGLEEntitiesProps> m_props;
    EScr::CLuaState* m_lua = nullptr;
    GGL::CGLGameLogic* m_logic = nullptr;
    EGL::CGLEGameLogic* m_world = nullptr;
    uint32_t m_nextType = 3;
};

}  // namespace EntitiesTest
