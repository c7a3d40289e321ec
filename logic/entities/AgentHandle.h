#pragma once

#include <cstdint>

// What entities need of the computer players: an agent registered for an
// entity while it lives.
namespace GAI {

class CEntity;

// The computer players' side; installed while they run, not owned.
class IAgentRegistry {
public:
    virtual ~IAgentRegistry() = default;
    virtual void RegisterAgent(uint32_t entityId, int32_t player) = 0;
    virtual void UnregisterAgent(uint32_t entityId) = 0;
    // A building as a static entity of its player; false when the computer
    // players skip it (they choose which kinds of buildings they leave out).
    virtual bool RegisterStaticEntity(uint32_t buildingId, int32_t player) {
        RegisterAgent(buildingId, player);
        return true;
    }
    // Makes the entity's record; false when none is kept. `record` is what
    // ReleaseRecord gets back (null for registries that keep ids only).
    virtual bool CreateRecord(uint32_t entityId, int32_t player, bool building, CEntity*& record) {
        record = nullptr;
        if (building)
            return RegisterStaticEntity(entityId, player);
        RegisterAgent(entityId, player);
        return true;
    }
    virtual void ReleaseRecord(uint32_t entityId, CEntity*) { UnregisterAgent(entityId); }
};

IAgentRegistry* GetAgentRegistry();
void SetAgentRegistry(IAgentRegistry* registry);

// Registers an agent for an entity when computer players run (nothing while
// none do); Release (and the destructor) unregisters it.
class CAgentHandle {
public:
    CAgentHandle() = default;
    ~CAgentHandle() { Release(); }
    CAgentHandle(const CAgentHandle&) = delete;
    CAgentHandle& operator=(const CAgentHandle&) = delete;

    void Create(uint32_t entityId, int32_t player);
    // The same for a building, kept only when the computer players take it.
    void CreateForBuilding(uint32_t buildingId, int32_t player);
    void Release();
    bool IsRegistered() const { return m_entityId != 0; }

private:
    uint32_t m_entityId = 0;
    CEntity* m_record = nullptr;
};

}  // namespace GAI
