/*
 * Exercises buying serfs at a keep: one event sent to the keep either adds a serf and takes its
 * cost from player 1, or changes nothing. The fixture sets up the file system, the type table and
 * the entity properties before it creates the game logic over them. Each test then sets the serf
 * limit and the player's gold, sends the event, and reads the serf count and the gold left. The
 * limit sits in properties shared with the fixture, so a test can change it while a keep stands.
 */
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/EvadingEntity.h"
#include "logic/entities/KeepBehavior.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerAttraction.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/SerfManager.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/events/SerfEventIds.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A game logic with "PU_Serf" (costs 50 gold) and a keep type selling serfs up to `NumSerfs`.
class KeepBehavior : public testing::Test {
protected:
    void SetUp() override {
        m_dir.WriteFile("Data/Config/Logic.xml", "<root></root>");
        // Starts from a new singleton, so that directories added by an earlier test cannot be
        // searched here.
        QN::CFileSystemMgr::DestroyInstance();
        QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.Path().string().c_str(), false, {});
        m_serf = m_types->AddID("PU_Serf", 0);
        m_keep = m_types->AddID("PB_Keep", 0);
        // The global table only borrows m_types, which dies with the fixture; TearDown therefore
        // has to clear the entry.
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_types.get());
        m_props = std::make_unique<EGL::CGLEEntitiesProps>(m_types.get(), m_categories.get());
        auto serf = std::make_unique<GGL::CGLDorvainProps>();
        serf->entityClass = GGL::CEvadingEntity::ClassId;
        serf->accessCategory = 1;
        serf->cost.Set(1, 50.0f);
        m_props->SetProps(m_serf, std::move(serf));
        auto keep = std::make_unique<GGL::CGLBuildingProps>();
        keep->entityClass = GGL::CBuilding::ClassId;
        keep->accessCategory = 3;
        keep->maxHealth = 1000;
        keep->terrainPos1 = {-300.0f, -300.0f};
        keep->terrainPos2 = {300.0f, 300.0f};
        keep->doorPos = {0.0f, -300.0f};
        auto sells = std::make_unique<GGL::CKeepBehaviorProperties>();
        sells->behaviorClass = GGL::CKeepBehavior::ClassId;
        // The raw pointer is taken before the moves hand ownership to the keep type and then to
        // m_props; it stays valid as long as m_props keeps that type.
        m_keepProps = sells.get();
        keep->AddBehaviorProps(std::move(sells));
        m_props->SetProps(m_keep, std::move(keep));
        GGL::SGameLogicInitData init;
        init.entitiesProps = m_props.get();
        m_logic = GGL::CGLGameLogic::Create(init);
        ASSERT_NE(m_logic, nullptr);
        m_logic->GetEngine().NewMap(32, 32);
        m_status = m_logic->GetPlayerManager().GetPlayer(1);
        ASSERT_NE(m_status, nullptr);
        QN::CastByClassId<GGL::CPlayerAttractionHandler>(m_status->attractionHandler)->aiPlayerFlag = true;
    }
    // The logic goes first because it was created over m_props and the tables, which are destroyed
    // only after this method. It is null when SetUp stopped before or at its creation.
    void TearDown() override {
        if (m_logic)
            m_logic->Release();
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
        QN::CFileSystemMgr::DestroyInstance();
    }
    uint32_t MakeKeep() {
        EGL::CGLEEntityCreator creator;
        creator.type = m_keep;
        creator.playerId = 1;
        creator.position = {1600.0f, 1600.0f};
        return m_logic->GetEngine().CreateEntity(creator, true);
    }
    void Buy(uint32_t keep) {
        QN::CEvent buy(GGL::SerfEvents::BuySerf);
        EGL::GetEntityByID(keep)->DispatchEvent(buy);
    }
    int Serfs() { return m_status->GetSerfManager()->GetNumberOfSerfs(); }

    QNTest::TempDir m_dir;
    QN::TReleasePtr<QN::CIDManagerEx> m_types{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_categories{QN::CIDManagerEx::Create()};
    std::unique_ptr<EGL::CGLEEntitiesProps> m_props;
    GGL::CKeepBehaviorProperties* m_keepProps = nullptr;
    GGL::CGLGameLogic* m_logic = nullptr;
    GGL::CPlayerStatus* m_status = nullptr;
    uint32_t m_serf = 0;
    uint32_t m_keep = 0;
};

// Each refusal has one cause: 500 gold with a limit of 0 fails on the limit, and a limit of 1 with
// 49 gold fails on the price of 50. The refused purchase must leave the 49 untouched.
TEST_F(KeepBehavior, NoSerfsAreSoldWithoutRoomOrGoods) {
    const uint32_t keep = MakeKeep();
    ASSERT_NE(keep, 0u);
    m_status->resources.Set(1, 500.0f);
    Buy(keep);  // "NumSerfs" 0
    EXPECT_EQ(Serfs(), 0);
    m_keepProps->numSerfs = 1;
    m_status->resources.Set(1, 49.0f);
    Buy(keep);
    EXPECT_EQ(Serfs(), 0);
    EXPECT_EQ(m_status->resources.Get(1), 49.0f);
}

// The price is an inclusive bound: 50 gold against a cost of 50 passes and leaves exactly 0.
TEST_F(KeepBehavior, ExactlyTheCostBuysOneSerfInsideTheKeep) {
    m_keepProps->numSerfs = 1;
    const uint32_t keep = MakeKeep();
    m_status->resources.Set(1, 50.0f);
    Buy(keep);
    ASSERT_EQ(Serfs(), 1);
    EXPECT_EQ(m_status->resources.Get(1), 0.0f);
    // With one serf in the manager, this is a way to get the ID of the serf just bought.
    const uint32_t serf = m_status->GetSerfManager()->GetSerfToRemove();
    EXPECT_TRUE(EGL::HasLinkToEntity(&EGL::GetEntityByID(serf)->GetAttachable(), 9, keep));
    // The gold is filled up again so that only the limit of 1 can refuse the second purchase.
    m_status->resources.Set(1, 50.0f);
    Buy(keep);  // the limit is reached
    EXPECT_EQ(Serfs(), 1);
}

}  // namespace
