/*
 * Carries out one standing goal of a computer player, either an upgrade or a piece of research.
 * Init sets the goal; Step waits for the timer and a random draw, then passes control to the
 * method for the kind. That method gathers the player's matching buildings, picks one by a second
 * draw and gives the order. Step answers true to be tried again and false when the agent is
 * finished.
 */
#include "ai/AgentResearch.h"

#include "ai/Entity.h"
#include "ai/LogicCommands.h"
#include "ai/LogicQueries.h"
#include "ai/Manager.h"
#include "ai/Player.h"
#include "ai/RecordWorld.h"
#include "core/Exception.h"
#include "core/Formatter.h"
#include "core/Log.h"

#include <algorithm>
#include <vector>

namespace GAI {

namespace {

const QN::CBlockDesc AgentResearchTag(0x720842EE, 1, "GAIAgentResearchTag");

// The owner's buildings that pass the test.
template <typename Test>
std::vector<uint32_t> BuildingsOf(uint32_t playerId, Test test) {
    std::vector<uint32_t> ids;
    // An unknown player leaves the list empty, which both callers treat as a reason to try again
    // later.
    const CPlayer* owner = CManager::GetInstance().FindPlayer(playerId);
    if (!owner)
        return ids;
    for (const CEntity* record : owner->GetEntityLists().Get(CPlayerComponentEntityLists::Statics)) {
        if (test(record->GetEntityId()))
            ids.push_back(record->GetEntityId());
    }
    return ids;
}

// A second draw picks one of them.
uint32_t PickRandom(const std::vector<uint32_t>& ids) {
    // The list must not be empty, or size() - 1 would wrap. With four ids a draw of 0.6 gives 2.4
    // and so index 2; a draw of 1.0 would give 4, which the minimum brings back to 3.
    const auto index = static_cast<size_t>(GetRandomFraction() * static_cast<float>(ids.size()));
    return ids[std::min(index, ids.size() - 1)];
}

}  // namespace

void CAgentResearch::Init(uint32_t playerId, uint32_t kind, uint32_t value1, uint32_t value2, float probability) {
    m_playerId = playerId;
    m_kind = kind;
    m_value1 = value1;
    m_value2 = value2;
    m_probability = probability;
}

// Clearing the kind is what ends the goal, since IsValid tests nothing else.
void CAgentResearch::Cancel() {
    m_kind = KindNone;
    m_value1 = 0;
}

bool CAgentResearch::Step() {
    if (!m_timer.IsDue())
        return true;
    // A draw equal to the probability acts.
    if (GetRandomFraction() > m_probability)
        return true;
    if (m_kind == KindUpgrade)
        return StepUpgrade();
    if (m_kind == KindResearch)
        return StepResearch();
    // Without a kind the answer stays true, so a cancelled agent shows its end through IsValid and
    // not through Step.
    return true;
}

bool CAgentResearch::StepUpgrade() {
    const std::vector<uint32_t> ids =
        BuildingsOf(m_playerId, [this](uint32_t id) { return GetEntityType(id) == m_value1; });
    if (ids.empty())
        return true;
    const uint32_t building = PickRandom(ids);
    // Only the drawn building is tested. If it cannot be upgraded now, a later step may draw
    // another.
    if (!IsUpgradePossible(building))
        return true;
    // The attempt ends the agent whether the upgrade starts or not.
    const bool started = StartUpgrade(building);
    QN::Log("Computer player %u %s building %u (%s).\n", m_playerId, started ? "upgrades" : "could not upgrade",
            building, RecordWorld::TypeName(m_value1));
    return false;
}

// The conditions are tested first, so no building is looked up or drawn before the technology is
// open. Unlike a failed upgrade, a refused start keeps the agent alive.
bool CAgentResearch::StepResearch() {
    if (!AreTechnologyConditionsMet(static_cast<int32_t>(m_playerId), m_value1))
        return true;
    const std::vector<uint32_t> ids =
        BuildingsOf(m_playerId, [this](uint32_t id) { return GetUpgradeCategory(id) == m_value2; });
    if (ids.empty())
        return true;
    const uint32_t building = PickRandom(ids);
    if (!StartResearch(building, m_value1))
        return true;
    QN::Log("Computer player %u researches technology %u in building %u.\n", m_playerId, m_value1, building);
    return false;
}

void CAgentResearch::Reset() {
    m_probability = 0.0f;
    m_kind = KindNone;
    m_value1 = 0;
    m_playerId = 0;
}

void CAgentResearch::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(AgentResearchTag);
    m_timer.Save(formatter);
    formatter.WriteUInt32(m_kind);
    formatter.WriteUInt32(m_value1);
    formatter.WriteUInt32(m_value2);
    formatter.WriteUInt32(m_playerId);
    formatter.WriteFloat32(m_probability);
    formatter.WriteBlockEnd(AgentResearchTag);
}

// Reads the fields in the order Save wrote them.
void CAgentResearch::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(AgentResearchTag, QN::IFormatter::DescriptorVersion);
    RecordWorld::LoadFinite(m_timer, formatter);
    const uint32_t kind = formatter.ReadUInt32();
    // The kind is unsigned, so one comparison covers every unknown value, and m_kind is assigned
    // only after the test.
    if (kind > KindResearch)
        throw QN::CMessageException("A research agent in ai.bin has an unknown kind!");
    m_kind = kind;
    m_value1 = formatter.ReadUInt32();
    m_value2 = formatter.ReadUInt32();
    m_playerId = formatter.ReadUInt32();
    m_probability = RecordWorld::ReadFiniteFloat(formatter);
    formatter.ReadBlockEnd(AgentResearchTag);
}

}  // namespace GAI
