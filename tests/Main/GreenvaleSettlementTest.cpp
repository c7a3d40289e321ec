// A settlement on the sample map Greenvale: player 1's serfs build a
// residence while its farmer goes round its cycle. Two runs give the same
// checksums and states every tenth turn, a game saved at turn 300 and
// loaded into a fresh game logic goes on alike, and the loaded buildings and
// workers have their slot and handlers again.
#include "GreenvaleGame.h"
#include "logic/behaviours/workers/WorkerBehavior.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/entities/Building.h"
#include "logic/entities/ConstructionSite.h"
#include "logic/entities/buildings/BuildingBehavior.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/SerfEvents.h"

#include "core/IDManager.h"
#include "core/Log.h"
#include "logic/interfaces/events/SerfEventIds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<uint32_t> EntitiesOf(int player, const char* type) {
    std::vector<uint32_t> ids;
    EGL::CPlayerEntityIterator it(player, QNTest::EntityTypeId(type));
    while (it.Next())
        ids.push_back(it.Current()->GetID());
    return ids;
}

int32_t StepOf(uint32_t worker) {
    EGL::CGLEEntity* entity = EGL::GetEntityByID(worker);
    if (!entity)
        return -9;
    EGL::CEventGetValueInt query(0x13013);
    entity->DispatchEvent(query);
    return query.GetValue();
}

class GreenvaleSettlement : public QNTest::GreenvaleGame {
protected:
    // Greenvale with a residence site for player 1, its serfs sent to it.
    void StartSettlement() {
        ASSERT_NE(Start(), nullptr);
        ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
        m_site = GGL::CreateBuildingEntity({4000.0f, 5000.0f}, 0.0f, QNTest::EntityTypeId("PB_Residence1"), 1);
        auto* site = GGL::CConstructionSite::FromEntity(EGL::GetEntityByID(m_site));
        ASSERT_NE(site, nullptr);
        ASSERT_NE(site->GetBuilding(), nullptr);
        m_building = site->GetBuilding()->GetID();
        for (uint32_t serf : EntitiesOf(1, "PU_Serf")) {
            const int32_t slot = site->FindNearestFreeSlot(EGL::GetEntityByID(serf)->GetPosition());
            ASSERT_GE(slot, 0);
            GGL::CEventEntityIndex order(GGL::SerfEvents::WorkAtSlot, m_site, slot);
            EGL::GetEntityByID(serf)->DispatchEvent(order);
        }
        m_farmers = EntitiesOf(1, "PU_Farmer");
        ASSERT_FALSE(m_farmers.empty());
    }
    // The checksum, the site's and building's state and the farmers' steps every tenth turn.
    std::vector<std::string> RunTo(int32_t last) {
        return GreenvaleGame::RunTo(last, [this] {
            std::string record = EGL::GetEntityByID(m_site) ? " site" : " built";
            if (auto* building = GGL::CBuilding::FromEntity(EGL::GetEntityByID(m_building)))
                record += " " + std::to_string(building->GetConstructionProgress());
            for (uint32_t farmer : m_farmers) {
                const int32_t step = StepOf(farmer);
                record += " step " + std::to_string(step);
                m_steps.insert(step);
            }
            return record;
        });
    }

    uint32_t m_site = 0;
    uint32_t m_building = 0;
    std::vector<uint32_t> m_farmers;
    std::set<int32_t> m_steps;
};

TEST_F(GreenvaleSettlement, SerfsBuildAndWorkersCycleAlikeTwiceAndAcrossASave) {
    StartSettlement();
    const std::vector<std::string> first = RunTo(300);
    const std::filesystem::path save = m_dir.Path() / "Save";
    std::filesystem::create_directories(save);
    ASSERT_TRUE(SaveGame(save.string().c_str()));
    const std::vector<std::string> straight = RunTo(700);
    EXPECT_EQ(EGL::GetEntityByID(m_site), nullptr) << "the serfs finished the residence";
    auto* built = GGL::CBuilding::FromEntity(EGL::GetEntityByID(m_building));
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->GetConstructionProgress(), 1.0f);
    // The farmer has no workplace in this village: it idles round its cycle.
    EXPECT_TRUE(m_steps.count(GGL::CWorkerBehavior::StepWork) && m_steps.count(GGL::CWorkerBehavior::StepEat) &&
                m_steps.count(GGL::CWorkerBehavior::StepRest))
        << straight.back();
    End();

    m_steps.clear();
    StartSettlement();
    EXPECT_EQ(RunTo(300), first);
    End();

    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(LoadGame(save.string().c_str()));
    EXPECT_EQ(m_logic->GetTurn(), 300);
    // Slot and handlers are made again after loading.
    EGL::CGLEEntity* building = EGL::GetEntityByID(m_building);
    ASSERT_NE(building, nullptr);
    bool hasSlot = false;
    for (uint32_t index = 0; index < 8; ++index)
        hasSlot = hasSlot || dynamic_cast<GGL::CBuildingBehavior::CSlotBuilding*>(building->GetBehaviorSlot(index));
    EXPECT_TRUE(hasSlot);
    EGL::CEventGetValueBool isWorker(0x18003);
    EGL::GetEntityByID(m_farmers.front())->DispatchEvent(isWorker);
    EXPECT_TRUE(isWorker.GetValue());
    EXPECT_EQ(RunTo(700), straight);
    // Every saved behaviour came back as its own class.
    QN::CloseLogFile();
    std::ifstream file(m_dir.Path() / "test.log");
    std::ostringstream log;
    log << file.rdbuf();
    QN::InitLog((m_dir.Path() / "test2.log").c_str(), 0);
    EXPECT_EQ(log.str().find("does not match its type"), std::string::npos) << log.str();
}

}  // namespace
