/*
 * Manages the slots that an army's leaders take in four lines, and drives the parts that steer the
 * army. AddMember picks a line by unit class and layout, and RemoveMember frees the slot; both
 * keep the member count in step with the lines, which the concentration divides by. Update runs
 * the parts in a fixed order, because the waypoints depend on the concentration worked out just
 * before. Load restores the same data in the order Save wrote it, then relinks the lines and
 * counts the members anew.
 */
#include "ai/Formation.h"

#include "ai/EntityDynamic.h"
#include "ai/LogicQueries.h"
#include "ai/RecordWorld.h"
#include "core/Exception.h"
#include "core/Formatter.h"

#include <string>

namespace GAI {

namespace {

const QN::CBlockDesc FormationTag(0x3B14CB7E, 1, "GAIFormationTag");

constexpr int32_t ClassSword = 3;
constexpr int32_t ClassCavalry = 4;
constexpr int32_t ClassSpear = 5;

}  // namespace

CFormation::CFormation(CArmy& army)
    : m_army(army),
      m_lines{CLine(*this, CLine::Front), CLine(*this, CLine::LeftWing), CLine(*this, CLine::RightWing),
              CLine(*this, CLine::Rear)} {}

bool CFormation::AddMember(CEntityDynamic& record) {
    std::array<int32_t, CLine::Count> order{};
    const int32_t unitClass = record.GetUnitClass();
    if (m_layout == 0) {
        // Drawn anew for each leader, so that neither wing is filled first as a rule.
        const int32_t r = GetRandomFraction() <= 0.5f ? CLine::RightWing : CLine::LeftWing;
        const int32_t w = r == CLine::RightWing ? CLine::LeftWing : CLine::RightWing;
        if (unitClass == ClassSword)
            order = {CLine::Rear, CLine::Front, r, w};
        else if (unitClass == ClassCavalry)
            order = {CLine::Rear, r, w, CLine::Front};
        else
            order = {CLine::Front, r, w, CLine::Rear};
    } else if (m_layout == 1) {
        order = {CLine::Rear, CLine::Front, CLine::RightWing, CLine::LeftWing};
    } else {
        return false;
    }
    CLine* chosen = nullptr;
    // The first pass spreads leaders over the lines before any line is doubled up. In layout 0
    // four swords take the rear, the front and both wings, and a fifth goes back to the rear.
    // Spears skip this pass and may fill the front at once.
    if (unitClass != ClassSpear) {
        for (int32_t index : order) {
            if (GetLine(index).HasFreeSlot(false)) {
                chosen = &GetLine(index);
                break;
            }
        }
    }
    if (!chosen) {
        for (int32_t index : order) {
            if (GetLine(index).HasFreeSlot(true)) {
                chosen = &GetLine(index);
                break;
            }
        }
    }
    // Nothing has been changed yet, so a refused leader leaves the lines and the count as they
    // were.
    if (!chosen)
        return false;
    chosen->Add(record);
    ++m_memberCount;
    return true;
}

void CFormation::RemoveMember(CEntityDynamic& record) {
    for (CLine& line : m_lines) {
        if (!line.Contains(record))
            continue;
        line.Remove(record);
        // The count is unsigned; lowering it at 0 would wrap to a huge number.
        if (m_memberCount > 0)
            --m_memberCount;
        return;
    }
}

void CFormation::Update() {
    // Runs before the snap, so an enemy search starts from the deployment position as the last
    // update left it.
    m_target.Update();
    m_deployment.Snap();
    m_center.Update();
    m_concentration.Update();
    // Needs the fresh concentration: the share of members near the deployment point decides
    // whether the army may move on.
    m_waypoints.Update();
}

void CFormation::ClearLines() {
    for (CLine& line : m_lines)
        line.Clear();
    m_memberCount = 0;
}

void CFormation::Recount() {
    m_memberCount = 0;
    for (const CLine& line : m_lines) {
        // Counts the slots themselves, so the result holds whatever the count was before.
        for (int slot = 0; slot < CLine::SlotCount; ++slot)
            m_memberCount += line.IsOccupied(slot) ? 1 : 0;
    }
}

void CFormation::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(FormationTag);
    m_state.Save(formatter);
    m_deployment.Save(formatter);
    m_concentration.Save(formatter);
    m_center.Save(formatter);
    m_target.Save(formatter);
    for (const CLine& line : m_lines)
        line.Save(formatter);
    m_waypoints.Save(formatter);
    // The layout and the member count are not written: the first keeps its value over a load, the
    // second is recounted.
    formatter.WriteUInt32(m_capacity);
    formatter.WriteBlockEnd(FormationTag);
}

void CFormation::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(FormationTag, QN::IFormatter::DescriptorVersion);
    RecordWorld::LoadFinite(m_state, formatter);
    RecordWorld::LoadFinite(m_deployment, formatter);
    m_concentration.Load(formatter);
    m_center.Load(formatter);
    m_target.Load(formatter);
    for (CLine& line : m_lines)
        line.Load(formatter);
    m_waypoints.Load(formatter);
    const uint32_t capacity = formatter.ReadUInt32();
    // With four lines of two slots, 1 to 8 pass, while 0 or 9 ends the load with an exception.
    if (capacity < 1 || capacity > MaxCapacity) {
        const std::string message = "Invalid formation capacity " + std::to_string(capacity) + "!";
        throw QN::CMessageException(message.c_str());
    }
    m_capacity = capacity;
    formatter.ReadBlockEnd(FormationTag);
    // Waits until the whole block is read. The count has to follow, since a saved member whose
    // record no longer exists does not come back.
    for (CLine& line : m_lines)
        line.Relink();
    Recount();
}

}  // namespace GAI
