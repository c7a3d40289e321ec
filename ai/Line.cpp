/*
 * Keeps up to two leaders in a line of a formation and works out where they should stand.
 * Membership is held as record pointers for play and as entity ids for saving, while the record's
 * link points back here; Place sets the three together, and Remove and Clear undo them. Positions
 * are derived on request from the formation's deployment, so they move with it. Loading takes two
 * steps: Load reads the ids, then Relink turns them into records once those exist.
 */
#include "ai/Line.h"

#include "ai/EntityDynamic.h"
#include "ai/EntityKinds.h"
#include "ai/Formation.h"
#include "ai/LogicCommands.h"
#include "ai/Manager.h"
#include "core/Exception.h"
#include "core/Formatter.h"

#include <string>

namespace GAI {

namespace {

const QN::CBlockDesc LineTag(0xD1EF57FE, 1, "GAILineTag");
const QN::CBlockDesc LineListTag(0xEA6B4E4E, 1, "GAILineListTag");

struct SOffset {
    float forward;
    float side;
};
// Indexed by EIndex, as is ShortNames, so both must keep its order.
constexpr SOffset Offsets[CLine::Count] = {{0.0f, 0.0f}, {0.0f, -1.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}};
constexpr const char* ShortNames[CLine::Count] = {"FL", "LW", "RW", "R"};

constexpr int32_t WingFormationType = 4;
constexpr int32_t LineFormationType = 1;

}  // namespace

bool CLine::Add(CEntityDynamic& record) {
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (m_members[slot])
            continue;
        Place(record, slot);
        if (!IsEvilLeader(record.GetEntityId())) {
            const bool wing = m_index == LeftWing || m_index == RightWing;
            PostLeaderValueCommand(record.GetEntityId(), wing ? WingFormationType : LineFormationType);
        }
        return true;
    }
    return false;
}

void CLine::Place(CEntityDynamic& record, int slot) {
    m_members[slot] = &record;
    m_memberIds[slot] = record.GetEntityId();
    record.GetLineLink().Set(this);
    record.GetFight().SetFirstInLine(slot == 0);
}

// The second member does not move up when the first leaves, so slot 1 can be taken while slot 0 is
// free.
void CLine::Remove(CEntityDynamic& record) {
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (m_members[slot] != &record)
            continue;
        m_members[slot] = nullptr;
        m_memberIds[slot] = 0;
        // Clear and not Leave, which would ask the formation to remove the member again.
        record.GetLineLink().Clear();
    }
}

bool CLine::Contains(const CEntityDynamic& record) const {
    return m_members[0] == &record || m_members[1] == &record;
}

bool CLine::HasFreeSlot(bool anySlot) const {
    return !m_members[0] || (anySlot && !m_members[1]);
}

void CLine::Clear() {
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (m_members[slot])
            m_members[slot]->GetLineLink().Clear();
        m_members[slot] = nullptr;
        m_memberIds[slot] = 0;
    }
}

CVector CLine::GetSlotPosition(const CEntityDynamic* record) const {
    return GetSlotPosition(record && m_members[1] == record ? 1 : 0);
}

CVector CLine::GetSlotPosition(int slot) const {
    const CDeployment& deployment = m_formation.GetDeployment();
    const CVector& p = deployment.GetPosition();
    const CVector& d = deployment.GetDirection();
    const CVector n{d.y, -d.x};
    const SOffset& offset = Offsets[m_index];
    // With P = (100, 100) and d = (1, 0), n is (0, -1): the left wing stands at (100, 108), the
    // right wing at (100, 92) and the rear at (95, 100), its second slot at (93, 100).
    CVector at{p.x + 5.0f * offset.forward * d.x + 8.0f * offset.side * n.x,
               p.y + 5.0f * offset.forward * d.y + 8.0f * offset.side * n.y};
    if (slot == 1) {
        at.x -= 2.0f * d.x;
        at.y -= 2.0f * d.y;
    }
    return at;
}

const char* CLine::GetShortName() const {
    return ShortNames[m_index];
}

void CLine::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(LineTag);
    formatter.WriteInt32(m_index);
    formatter.WriteBlockBegin(LineListTag);
    formatter.WriteUInt32(SlotCount);
    for (uint32_t id : m_memberIds)
        formatter.WriteUInt32(id);
    formatter.WriteBlockEnd(LineListTag);
    formatter.WriteBlockEnd(LineTag);
}

void CLine::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(LineTag, QN::IFormatter::DescriptorVersion);
    const int32_t index = formatter.ReadInt32();
    // Both checks come before Clear, so a mismatch throws with the present members untouched.
    if (index != m_index) {
        const std::string message = "Invalid formation line " + std::to_string(index) + " in place of line " +
                                    std::to_string(m_index) + "!";
        throw QN::CMessageException(message.c_str());
    }
    formatter.ReadBlockBegin(LineListTag, QN::IFormatter::DescriptorVersion);
    const uint32_t count = formatter.ReadUInt32();
    if (count != SlotCount) {
        const std::string message = "Invalid member count " + std::to_string(count) + " of a formation line!";
        throw QN::CMessageException(message.c_str());
    }
    // Must come before the ids are read, since Clear sets them to 0 too.
    Clear();
    for (uint32_t& id : m_memberIds)
        id = formatter.ReadUInt32();
    formatter.ReadBlockEnd(LineListTag);
    formatter.ReadBlockEnd(LineTag);
}

void CLine::Relink() {
    for (int slot = 0; slot < SlotCount; ++slot) {
        const uint32_t id = m_memberIds[slot];
        // Zeroed first, so an id that cannot be placed leaves an empty slot; Place writes it back
        // otherwise. An id saved twice gets just its first slot, as the record is in a line by
        // then.
        m_memberIds[slot] = 0;
        if (id == 0)
            continue;
        CEntityDynamic* record = CManager::GetInstance().FindDynamicEntityRecord(id);
        if (record && !record->GetLineLink().IsInLine())
            Place(*record, slot);
    }
}

}  // namespace GAI
