/*
 * Ties one entity's registration with the installed registry to the life of a handle. Both create
 * paths release the old registration first, then keep the id only when CreateRecord succeeds, so a
 * non-zero id means registered.
 */
#include "logic/entities/AgentHandle.h"

namespace GAI {

namespace {

IAgentRegistry* s_registry = nullptr;

}  // namespace

IAgentRegistry* GetAgentRegistry() {
    return s_registry;
}

void SetAgentRegistry(IAgentRegistry* registry) {
    s_registry = registry;
}

void CAgentHandle::Create(uint32_t entityId, int32_t player) {
    Release();
    if (!s_registry || entityId == 0)
        return;
    if (s_registry->CreateRecord(entityId, player, false, m_record))
        m_entityId = entityId;
}

void CAgentHandle::CreateForBuilding(uint32_t buildingId, int32_t player) {
    Release();
    if (!s_registry || buildingId == 0)
        return;
    if (s_registry->CreateRecord(buildingId, player, true, m_record))
        m_entityId = buildingId;
}

void CAgentHandle::Release() {
    if (m_entityId != 0 && s_registry)
        s_registry->ReleaseRecord(m_entityId, m_record);
    // Cleared even without a registry, so a second Release, including the destructor's, makes no
    // further registry call.
    m_entityId = 0;
    m_record = nullptr;
}

}  // namespace GAI
