#pragma once

#include "logic/interfaces/GLGUIInterface.h"

#include <cstdint>
#include <string>
#include <vector>

namespace GGUI {

class CManager;

// One entity's on-screen record: the logic's record and what the on-screen
// information reads through its pointers, as plain values.
struct SOnScreenRecord {
    GGL::SGUIEntityInfo info;  // the GUI's values: the entity id, a height offset of 200, the rest cleared
    bool hasDisplayEntity = false;
    // Of the entity asked for (its display entity's).
    int32_t player = 0;
    uint32_t type = 0;
    // Set when the logic answered a person unit.
    bool hasUnit = false;
    // Set when the logic answered a building; its id, owner and type.
    bool hasBuilding = false;
    uint32_t buildingId = 0;
    int32_t buildingPlayer = 0;
    uint32_t buildingType = 0;
    // Set when the building is under construction; the site's position.
    bool hasConstructionSite = false;
    float siteX = 0.0f;
    float siteY = 0.0f;

    // The entity's owner: the building's for a building.
    int32_t Owner() const { return hasBuilding ? buildingPlayer : player; }
};

// What the on-screen information asks of the game logic, for the controlled
// player. An id that names no entity answers false, 0, null or leaves the
// query alone.
class IOnScreenLogic {
public:
    virtual ~IOnScreenLogic() = default;
    // Fills the record of `record.info.entityId`.
    virtual void Fill(int32_t player, SOnScreenRecord& record) = 0;
    virtual void GetMotivationInfo(GGL::SGUIMotivationInfo& query) = 0;
    virtual void GetResourceInfo(GGL::SGUIResourceInfo& query) = 0;
    virtual void GetRefinerInfo(GGL::SGUIRefinerInfo& query) = 0;
    virtual void GetMerchantInfo(GGL::SGUIMerchantInfo& query) = 0;
    // The workers, sleepers and eaters of a building.
    virtual void GetWorkers(uint32_t building, std::vector<uint32_t>& ids) = 0;
    virtual void GetSleepers(uint32_t building, std::vector<uint32_t>& ids) = 0;
    virtual void GetEaters(uint32_t building, std::vector<uint32_t>& ids) = 0;
    virtual uint32_t GetEntityType(uint32_t id) = 0;
    // The type's name; null for none.
    virtual const char* GetEntityTypeName(uint32_t type) = 0;
    // The deposit a building stands on, 0 for none.
    virtual uint32_t GetResourceDeposit(uint32_t building) = 0;
    // Which of the principal tasks "Eat", "Rest", "Leave" and "Idle" the task
    // list of that name has; null for another one or an unknown list.
    virtual const char* GetPrincipalTask(const std::string& taskList) = 0;
    virtual bool IsInCategory(uint32_t id, uint32_t category) = 0;
    virtual bool IsEntityIDValid(uint32_t id) = 0;
    // The logic position of an entity; false when it has none.
    virtual bool GetPosition(uint32_t id, float& x, float& y) = 0;
};

// The on-screen information's view of the game GUI manager's logic
// interfaces and the current world's task lists. Answers nothing without them.
class COnScreenLogic final : public IOnScreenLogic {
public:
    explicit COnScreenLogic(CManager& manager);

    void Fill(int32_t player, SOnScreenRecord& record) override;
    void GetMotivationInfo(GGL::SGUIMotivationInfo& query) override;
    void GetResourceInfo(GGL::SGUIResourceInfo& query) override;
    void GetRefinerInfo(GGL::SGUIRefinerInfo& query) override;
    void GetMerchantInfo(GGL::SGUIMerchantInfo& query) override;
    void GetWorkers(uint32_t building, std::vector<uint32_t>& ids) override;
    void GetSleepers(uint32_t building, std::vector<uint32_t>& ids) override;
    void GetEaters(uint32_t building, std::vector<uint32_t>& ids) override;
    uint32_t GetEntityType(uint32_t id) override;
    const char* GetEntityTypeName(uint32_t type) override;
    uint32_t GetResourceDeposit(uint32_t building) override;
    const char* GetPrincipalTask(const std::string& taskList) override;
    bool IsInCategory(uint32_t id, uint32_t category) override;
    bool IsEntityIDValid(uint32_t id) override;
    bool GetPosition(uint32_t id, float& x, float& y) override;

private:
    CManager& m_manager;
};

}  // namespace GGUI
