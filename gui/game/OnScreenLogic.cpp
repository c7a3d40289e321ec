/*
 * Answers the on-screen information's questions by passing them to the manager's two interfaces,
 * one for the game logic and one for the engine. The interfaces are fetched anew in each call and
 * tested for null, so a missing one yields false, 0, null or an untouched argument. Fill does the
 * main work: it flattens the logic's answer into plain values that can be read after the call.
 */
#include "gui/game/OnScreenLogic.h"

#include "gui/game/Manager.h"

#include "logic/interfaces/GLEGUIInterface.h"

namespace GGUI {

COnScreenLogic::COnScreenLogic(CManager& manager) : m_manager(manager) {}

// Expects a fresh record with the entity id set. The building and site flags are only ever raised
// here, so a reused record would keep old ones. Without the game logic the record stays as the
// caller made it.
void COnScreenLogic::Fill(int32_t player, SOnScreenRecord& record) {
    GGL::IGLGUIInterface* logic = m_manager.GetGuiInterface();
    EGL::IGLEGUIInterface* engine = m_manager.GetEngineInterface();
    if (!logic)
        return;
    // Kept aside because GetEntityInfo receives the whole info to write to; owner and type must
    // belong to the id that was asked for.
    const uint32_t asked = record.info.entityId;
    logic->GetEntityInfo(player, record.info);
    record.player = engine ? engine->GetEntityPlayer(asked) : 0;
    record.type = logic->GetEntityType(asked);
    // Has to be read before the pointers are cleared below, as must the building query, which
    // takes the same info.
    record.hasUnit = record.info.unit != nullptr;
    GGL::SGUIInfoBuilding shown;
    logic->GetInfoBuilding(record.info, shown);
    if (shown.hasBuilding) {
        record.hasBuilding = true;
        record.buildingId = shown.buildingId;
        record.buildingPlayer = shown.buildingPlayer;
        record.buildingType = shown.buildingType;
    }
    if (shown.hasConstructionSite) {
        record.hasConstructionSite = true;
        record.siteX = shown.sitePosition.x;
        record.siteY = shown.sitePosition.y;
    }
    // The pointers are the logic's; nothing keeps them past the fill.
    record.info.unit = nullptr;
    record.info.building = nullptr;
    record.info.constructionSite = nullptr;
}

void COnScreenLogic::GetMotivationInfo(GGL::SGUIMotivationInfo& query) {
    if (GGL::IGLGUIInterface* logic = m_manager.GetGuiInterface())
        logic->GetMotivationInfo(query);
}

void COnScreenLogic::GetResourceInfo(GGL::SGUIResourceInfo& query) {
    if (GGL::IGLGUIInterface* logic = m_manager.GetGuiInterface())
        logic->GetResourceInfo(query);
}

void COnScreenLogic::GetRefinerInfo(GGL::SGUIRefinerInfo& query) {
    if (GGL::IGLGUIInterface* logic = m_manager.GetGuiInterface())
        logic->GetRefinerInfo(query);
}

void COnScreenLogic::GetMerchantInfo(GGL::SGUIMerchantInfo& query) {
    if (GGL::IGLGUIInterface* logic = m_manager.GetGuiInterface())
        logic->GetMerchantInfo(query);
}

// The list is handed on as it came; without the logic it keeps whatever the caller had in it.
void COnScreenLogic::GetWorkers(uint32_t building, std::vector<uint32_t>& ids) {
    if (GGL::IGLGUIInterface* logic = m_manager.GetGuiInterface())
        logic->GetWorkersOfWorkplace(building, ids);
}

void COnScreenLogic::GetSleepers(uint32_t building, std::vector<uint32_t>& ids) {
    if (GGL::IGLGUIInterface* logic = m_manager.GetGuiInterface())
        logic->GetWorkersOfResidence(building, ids);
}

void COnScreenLogic::GetEaters(uint32_t building, std::vector<uint32_t>& ids) {
    if (GGL::IGLGUIInterface* logic = m_manager.GetGuiInterface())
        logic->GetWorkersOfFarm(building, ids);
}

uint32_t COnScreenLogic::GetEntityType(uint32_t id) {
    GGL::IGLGUIInterface* logic = m_manager.GetGuiInterface();
    return logic ? logic->GetEntityType(id) : 0;
}

const char* COnScreenLogic::GetEntityTypeName(uint32_t type) {
    EGL::IGLEGUIInterface* engine = m_manager.GetEngineInterface();
    return engine ? engine->GetEntityTypeName(type) : nullptr;
}

uint32_t COnScreenLogic::GetResourceDeposit(uint32_t building) {
    // A building's base is the deposit it stands on.
    GGL::IGLGUIInterface* logic = m_manager.GetGuiInterface();
    return logic ? logic->GetBuildingBase(building) : 0;
}

const char* COnScreenLogic::GetPrincipalTask(const std::string& taskList) {
    GGL::IGLGUIInterface* logic = m_manager.GetGuiInterface();
    const uint32_t principal = logic ? logic->GetPrincipalTaskOfTaskList(taskList.c_str()) : 0;
    // Zero stands for an unknown list or missing logic, so past this point the logic pointer is
    // known to be set.
    if (principal == 0)
        return nullptr;
    // Ids are looked up by name and compared with the list's own. The answer is a string literal,
    // so it stays valid for good and the caller need not copy it.
    for (const char* task : {"Eat", "Rest", "Leave", "Idle"}) {
        if (logic->GetPrincipalTaskID(task) == principal)
            return task;
    }
    return nullptr;
}

bool COnScreenLogic::IsInCategory(uint32_t id, uint32_t category) {
    GGL::IGLGUIInterface* logic = m_manager.GetGuiInterface();
    // Category 0 matches nothing and is turned away before the logic is asked.
    return logic && category != 0 && logic->IsEntityInCategory(id, category);
}

bool COnScreenLogic::IsEntityIDValid(uint32_t id) {
    EGL::IGLEGUIInterface* engine = m_manager.GetEngineInterface();
    // Id 0 means no entity throughout, so it is refused without asking the engine.
    return engine && id != 0 && engine->IsEntityIDValid(id);
}

bool COnScreenLogic::GetPosition(uint32_t id, float& x, float& y) {
    EGL::IGLEGUIInterface* engine = m_manager.GetEngineInterface();
    // The engine's call also delivers an orientation, which is dropped here.
    float orientation = 0.0f;
    return engine && engine->GetEntityPosition(id, x, y, orientation);
}

}  // namespace GGUI
