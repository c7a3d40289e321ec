/*
 * Keeps a village's serf count up to its limit and names the resource kind the next idle serf
 * extracts. Update runs only when its timer is due and orders a serf while the owner's Serfs list
 * is shorter than the limit. NextResourceKind walks a fixed table picked by the focus, with
 * m_resourceStep as the cursor kept between calls. Save and Load handle the fields in the same
 * order, and a change to one needs the same change in the other.
 */
#include "ai/VillageComponentSerf.h"

#include "ai/EntityKinds.h"
#include "ai/LogicCommands.h"
#include "ai/Player.h"
#include "ai/RecordWorld.h"
#include "ai/Village.h"
#include "core/Formatter.h"
#include "core/Log.h"

#include <span>

namespace GAI {

namespace {

const QN::CBlockDesc VillageSerfTag(0xEC602AAE, 1, "GAIVillageComponentSerfTag");

// A kind's share of a table is its share of the answers: iron holds three of the eight places in
// CycleIron, wood two, and the other three kinds one each. The step is saved as a plain index, so
// reordering a table changes where a loaded game goes on.
constexpr int32_t CycleEven[] = {KindStone, KindSulfur, KindIron, KindClay, KindWood};
constexpr int32_t CycleIron[] = {KindIron, KindWood, KindStone, KindIron, KindSulfur, KindIron, KindClay, KindWood};
constexpr int32_t CycleSulfur[] = {KindSulfur, KindWood, KindStone, KindSulfur, KindIron, KindSulfur, KindClay, KindWood};
constexpr int32_t CycleStone[] = {KindStone, KindSulfur, KindWood, KindStone, KindIron, KindStone, KindClay, KindWood};
constexpr int32_t CycleWood[] = {KindClay, KindWood, KindStone, KindWood, KindSulfur, KindWood, KindIron};
constexpr int32_t CycleClay[] = {KindClay, KindWood, KindStone, KindClay, KindSulfur, KindClay, KindIron, KindWood};

// The cycle of a focus; empty for a focus without one (always stone).
std::span<const int32_t> CycleOf(int32_t focus) {
    // A resource and its pit lead to the same table, so the focus may name either. Focus 0 favours
    // no kind.
    switch (focus) {
    case 0:
        return CycleEven;
    case KindIron:
    case KindIronPit:
        return CycleIron;
    case KindSulfur:
    case KindSulfurPit:
        return CycleSulfur;
    case KindStone:
    case KindStonePit:
        return CycleStone;
    case KindWood:
        return CycleWood;
    case KindClay:
    case KindClayPit:
        return CycleClay;
    default:
        return {};
    }
}

}  // namespace

void CVillageComponentSerf::Update() {
    if (!m_timer.IsDue())
        return;
    CPlayer* owner = m_village.GetOwner();
    if (!owner)
        return;
    // Signed, so that a negative limit compares as less than any count; against an unsigned size
    // it would turn into a huge limit.
    const auto serfs = static_cast<int64_t>(owner->GetEntityLists().Get(CPlayerComponentEntityLists::Serfs).size());
    // Logs only when the count changes. The remembered count starts at -1, so a first count of 0
    // is logged too.
    if (m_serfLimit > 0 && serfs != m_loggedSerfs) {
        QN::Log("Computer player %u has %lld of its %d serfs.\n", owner->GetPlayerId(), static_cast<long long>(serfs),
                m_serfLimit);
        m_loggedSerfs = serfs;
    }
    // One order per due pass: going from 3 serfs to a limit of 6 takes at least three passes.
    if (serfs < m_serfLimit)
        PostBuySerfCommand(static_cast<int32_t>(owner->GetPlayerId()));
}

int32_t CVillageComponentSerf::NextResourceKind() {
    const std::span<const int32_t> cycle = CycleOf(m_resourceFocus);
    if (cycle.empty())
        return KindStone;
    const auto length = static_cast<int32_t>(cycle.size());
    // SetResourceFocus keeps the old step and Load takes it unchecked, so it is tested before it
    // is used as an index. Step 7 fits the eight entries of CycleIron, but after a change to wood,
    // whose cycle has seven, this call answers stone and the next one starts at CycleWood[0],
    // clay.
    if (m_resourceStep < 0 || m_resourceStep >= length) {
        // A step beyond the cycle (after a change of focus) gives its default kind.
        m_resourceStep = 0;
        return m_resourceFocus == KindSulfur || m_resourceFocus == KindSulfurPit ? KindSulfur : KindStone;
    }
    const int32_t kind = cycle[static_cast<size_t>(m_resourceStep)];
    m_resourceStep = (m_resourceStep + 1) % length;
    return kind;
}

void CVillageComponentSerf::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(VillageSerfTag);
    m_timer.Save(formatter);
    formatter.WriteInt32(m_serfLimit);
    formatter.WriteInt32(m_resourceStep);
    // Written although no code uses it, because the fields behind it are read back by position.
    formatter.WriteFloat32(m_reserved);
    formatter.WriteInt32(m_resourceFocus);
    formatter.WriteBool(m_constructing);
    formatter.WriteBool(m_repairing);
    formatter.WriteBool(m_extracting);
    formatter.WriteBlockEnd(VillageSerfTag);
}

void CVillageComponentSerf::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(VillageSerfTag, QN::IFormatter::DescriptorVersion);
    RecordWorld::LoadFinite(m_timer, formatter);
    m_serfLimit = formatter.ReadInt32();
    m_resourceStep = formatter.ReadInt32();
    m_reserved = RecordWorld::ReadFiniteFloat(formatter);
    m_resourceFocus = formatter.ReadInt32();
    m_constructing = formatter.ReadBool();
    m_repairing = formatter.ReadBool();
    m_extracting = formatter.ReadBool();
    formatter.ReadBlockEnd(VillageSerfTag);
}

}  // namespace GAI
