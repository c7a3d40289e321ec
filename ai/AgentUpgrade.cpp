/*
 * Brings one building up to a wanted level by ordering upgrades one after another. Each Step finds
 * the building again by player, type and position, waits while it is busy, and orders an upgrade
 * if the level is still too low. Only the goal is saved, as the building id is a result of the
 * last Step.
 */
#include "ai/AgentUpgrade.h"

#include "ai/LogicCommands.h"
#include "ai/LogicQueries.h"
#include "ai/RecordWorld.h"
#include "core/Formatter.h"

namespace GAI {

namespace {

const QN::CBlockDesc AgentUpgradeTag(0x5E30458E, 1, "GAIAgentUpgradeTag");

}  // namespace

void CAgentUpgrade::Init(uint32_t playerId, uint32_t type, const CVector& position, int32_t levels) {
    m_playerId = playerId;
    m_type = type;
    m_position = position;
    m_levels = levels;
    m_buildingId = 0;
}

bool CAgentUpgrade::Step() {
    const auto player = static_cast<int32_t>(m_playerId);
    m_buildingId = FindNearestEntityOfPlayer(player, static_cast<int32_t>(m_type), m_position.x, m_position.y);
    if (m_buildingId == 0) {
        // An upgrade may just have replaced the building by the next type.
        const uint32_t next = GetUpgradeTypeOfType(m_type);
        if (next != 0)
            m_buildingId = FindNearestEntityOfPlayer(player, static_cast<int32_t>(next), m_position.x, m_position.y);
        if (m_buildingId == 0)
            return false;
        // Later steps search for the new type directly. It cannot be 0 here, because without a
        // next type the id stays 0 and the step has already ended.
        m_type = next;
    }
    // Waiting comes before the level test, so the level is read only when no work is under way.
    if (IsBeingUpgraded(m_buildingId) || IsBuildingUnfinished(m_buildingId))
        return true;
    if (GetBuildingUpgradeLevel(m_buildingId) >= m_levels)
        return false;
    // A started upgrade keeps the agent, and a later step checks the level again.
    return StartUpgrade(m_buildingId);
}

void CAgentUpgrade::Reset() {
    m_buildingId = 0;
    m_levels = -1;
    m_type = 0;
    m_playerId = 0;
    m_position = {};
}

void CAgentUpgrade::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(AgentUpgradeTag);
    WriteVector(formatter, m_position);
    formatter.WriteInt32(m_levels);
    formatter.WriteUInt32(m_type);
    formatter.WriteUInt32(m_playerId);
    formatter.WriteBlockEnd(AgentUpgradeTag);
}

void CAgentUpgrade::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(AgentUpgradeTag, QN::IFormatter::DescriptorVersion);
    m_position = RecordWorld::ReadFiniteVector(formatter);
    m_levels = formatter.ReadInt32();
    m_type = formatter.ReadUInt32();
    m_playerId = formatter.ReadUInt32();
    formatter.ReadBlockEnd(AgentUpgradeTag);
    m_buildingId = 0;
}

}  // namespace GAI
