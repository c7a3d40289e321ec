/*
 * Works through a village's research, upgrade and construction requests. Update steps the research
 * at the front, then the upgrades, and turns to constructions only while no placed site is
 * pending. StartNextConstruction moves the front request on by at most one search step per call;
 * once a site is placed, its id in m_pendingSite holds back further constructions until that
 * entity is no longer valid. A placed building can in turn queue an upgrade.
 */
#include "ai/VillageComponentExpansion.h"

#include "ai/LogicCommands.h"
#include "ai/LogicQueries.h"
#include "ai/Player.h"
#include "ai/RecordWorld.h"
#include "ai/TargetFinder.h"
#include "ai/Village.h"
#include "core/Exception.h"
#include "core/Formatter.h"
#include "core/Log.h"

#include <cmath>

namespace GAI {

namespace {

const QN::CBlockDesc ExpansionTag(0x240235DE, 1, "GAIVillageComponentExpansionTag");

// No map reaches this far: cells and radius limits beyond it fail the load.
constexpr float MaxCell = 1.0e6f;
constexpr float MaxRadiusLimit = MaxCell;

}  // namespace

void CVillageComponentExpansion::Update() {
    // Only the front request is stepped, and a false answer from Step removes it; the one behind
    // it gets its first step in the next update.
    if (!m_research.empty() && !m_research.front().Step())
        m_research.pop_front();
    for (auto agent = m_upgrades.begin(); agent != m_upgrades.end(); ++agent) {
        if (!agent->Step()) {
            m_upgrades.erase(agent);
            // The erase invalidates the iterator, so the loop ends here. If the second of three
            // agents finishes, the third is not stepped until the next update.
            break;
        }
    }
    if (m_constructions.empty())
        return;
    if (m_pendingSite != 0 && IsEntityValid(m_pendingSite))
        return;
    if (m_pendingSite != 0 && m_village.GetOwner())
        QN::Log("Computer player %u: construction site %u is gone; the next request may start.\n",
                m_village.GetOwner()->GetPlayerId(), m_pendingSite);
    m_pendingSite = 0;
    StartNextConstruction();
}

void CVillageComponentExpansion::StartNextConstruction() {
    CPlayer* owner = m_village.GetOwner();
    CAgentSearch& agent = m_constructions.front();
    if (!owner || !agent.IsValid())
        return;
    if (agent.GetPasses() >= 1) {
        // Other requests get their turn.
        CAgentSearch back = agent;
        // The copy is taken while the front element still exists, because `agent` refers to it and
        // is invalid after pop_front. Without the reset the request would be sent to the back
        // again as soon as it returned to the front.
        back.ResetPasses();
        m_constructions.pop_front();
        m_constructions.push_back(back);
        return;
    }
    // A negative x stands for no given position: the search then centres on the last construction
    // and begins with a later call.
    if (agent.GetCentre().x < 0.0f) {
        agent.SetCenter(m_lastConstruction);
        return;
    }
    const auto player = static_cast<int32_t>(owner->GetPlayerId());
    const uint32_t type = GetFirstBuildingOfTypeCategory(player, agent.GetType());
    // These tests stand before Step, so the search does not move on while the building cannot be
    // paid for or the player has no serfs.
    if (type == 0 || !CanAffordBuilding(player, type) ||
        owner->GetEntityLists().Get(CPlayerComponentEntityLists::Serfs).empty())
        return;
    if (!agent.Step())
        return;
    const CVector candidate = agent.GetCursor();
    // A refused candidate just ends this call; the request stays at the front and steps on next
    // time. With false as the last argument, dynamic enemies count in whatever sector they stand.
    if (CTargetFinder::GetInstance().FindEnemy(candidate, owner->GetPlayerId(), m_enemyFreeRadius, false))
        return;
    if (!IsCellInsideMap(candidate.x, candidate.y))
        return;
    const int32_t sector = GetSectorOfCell(static_cast<int32_t>(candidate.x), static_cast<int32_t>(candidate.y));
    // Sector 0 is let through; a cell with another sector number must lie in the owner's anchor
    // sector.
    if (sector != 0 && static_cast<uint32_t>(sector) != owner->GetAnchorSector())
        return;
    CVector placed = candidate;
    m_pendingSite = PlaceBuilding(player, placed.x, placed.y, type);
    if (m_pendingSite == 0)
        return;
    // Read before pop_front, which destroys the agent that the reference points to.
    const int32_t levels = agent.GetUpgradeLevels();
    QN::Log("Computer player %u places construction site %u of %s at cell (%.0f, %.0f).\n", owner->GetPlayerId(),
            m_pendingSite, RecordWorld::TypeName(type), placed.x, placed.y);
    // The next request without a position of its own will search around this cell.
    m_lastConstruction = candidate;
    m_constructions.pop_front();
    if (levels > 0)
        AddUpgrade(type, placed, levels);
}

// The type is a building category, resolved only when the construction is tried, and a negative x
// in the position means near the last construction. The radius limit is copied and cut to a whole
// number, so 25.9 becomes 25 and a later change of the limit does not reach requests already
// queued.
void CVillageComponentExpansion::AddConstruction(uint32_t type, const CVector& position, int32_t upgradeLevels) {
    CPlayer* owner = m_village.GetOwner();
    CAgentSearch agent;
    agent.Init(type, position, upgradeLevels, owner ? owner->GetRebuild().RandomDelay() : 0.0f);
    agent.SetRadiusLimit(static_cast<int32_t>(m_radiusLimit));
    m_constructions.push_back(agent);
}

void CVillageComponentExpansion::AddUpgrade(uint32_t type, const CVector& position, int32_t levels) {
    const CPlayer* owner = m_village.GetOwner();
    CAgentUpgrade agent;
    agent.Init(owner ? owner->GetPlayerId() : 0, type, position, levels);
    m_upgrades.push_back(agent);
}

void CVillageComponentExpansion::AddResearch(uint32_t kind, uint32_t value1, uint32_t value2, float probability) {
    const CPlayer* owner = m_village.GetOwner();
    CAgentResearch agent;
    agent.Init(owner ? owner->GetPlayerId() : 0, kind, value1, value2, probability);
    m_research.push_back(agent);
}

// A pending site is kept, so it still holds back requests added afterwards; ClearQueues forgets it
// as well.
void CVillageComponentExpansion::ClearConstructionQueue() {
    for (CAgentSearch& agent : m_constructions)
        agent.Reset();
    m_constructions.clear();
}

void CVillageComponentExpansion::ClearUpgradeQueue() {
    for (CAgentUpgrade& agent : m_upgrades)
        agent.Reset();
    m_upgrades.clear();
}

void CVillageComponentExpansion::ClearResearchQueue() {
    for (CAgentResearch& agent : m_research)
        agent.Reset();
    m_research.clear();
}

void CVillageComponentExpansion::ClearQueues() {
    ClearConstructionQueue();
    ClearUpgradeQueue();
    ClearResearchQueue();
    m_pendingSite = 0;
}

// The pointer leads into m_upgrades and must not be kept: adding, finishing or clearing upgrades
// can invalidate it. Null when no agent has the building.
const CAgentUpgrade* CVillageComponentExpansion::FindUpgradeAgent(uint32_t buildingId) const {
    for (const CAgentUpgrade& agent : m_upgrades) {
        if (agent.GetBuildingId() == buildingId)
            return &agent;
    }
    return nullptr;
}

void CVillageComponentExpansion::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(ExpansionTag);
    formatter.WriteUInt32(static_cast<uint32_t>(m_constructions.size()));
    // The last construction cell stands between the count and the agents, and Load relies on this
    // order.
    WriteVector(formatter, m_lastConstruction);
    for (const CAgentSearch& agent : m_constructions)
        agent.Save(formatter);
    formatter.WriteUInt32(static_cast<uint32_t>(m_upgrades.size()));
    for (const CAgentUpgrade& agent : m_upgrades)
        agent.Save(formatter);
    formatter.WriteUInt32(static_cast<uint32_t>(m_research.size()));
    for (const CAgentResearch& agent : m_research)
        agent.Save(formatter);
    formatter.WriteUInt32(m_pendingSite);
    formatter.WriteFloat32(m_radiusLimit);
    formatter.WriteBlockEnd(ExpansionTag);
}

void CVillageComponentExpansion::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(ExpansionTag, QN::IFormatter::DescriptorVersion);
    // No room is made ahead: each agent needs its bytes.
    std::deque<CAgentSearch> constructions;
    std::vector<CAgentUpgrade> upgrades;
    std::deque<CAgentResearch> research;
    const uint32_t constructionCount = formatter.ReadUInt32();
    const CVector last = RecordWorld::ReadFiniteVector(formatter);
    // The cell may be negative, so its absolute value is tested. NaN would slip past these
    // comparisons, but ReadFiniteVector has already refused it.
    if (std::fabs(last.x) > MaxCell || std::fabs(last.y) > MaxCell)
        throw QN::CMessageException("A village in ai.bin has a construction cell beyond any map!");
    for (uint32_t i = 0; i < constructionCount; ++i) {
        constructions.emplace_back();
        constructions.back().Load(formatter);
    }
    const uint32_t upgradeCount = formatter.ReadUInt32();
    for (uint32_t i = 0; i < upgradeCount; ++i) {
        upgrades.emplace_back();
        upgrades.back().Load(formatter);
    }
    const uint32_t researchCount = formatter.ReadUInt32();
    for (uint32_t i = 0; i < researchCount; ++i) {
        research.emplace_back();
        research.back().Load(formatter);
    }
    const uint32_t pendingSite = formatter.ReadUInt32();
    const float radiusLimit = RecordWorld::ReadFiniteFloat(formatter);
    // The upper bound also keeps the limit within the range of the int32_t it is cast to in
    // AddConstruction.
    if (radiusLimit < 0.0f || radiusLimit > MaxRadiusLimit)
        throw QN::CMessageException("A village in ai.bin has a radius limit out of range!");
    formatter.ReadBlockEnd(ExpansionTag);
    // The members change only after the whole block has been read, so an exception above leaves
    // the queues, the pending site and the radius limit as they were.
    m_constructions = std::move(constructions);
    m_upgrades = std::move(upgrades);
    m_research = std::move(research);
    m_lastConstruction = last;
    m_pendingSite = pendingSite;
    m_radiusLimit = radiusLimit;
}

}  // namespace GAI
