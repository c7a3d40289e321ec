/*
 * Stores value ids in one flat table with a row per group id and a column per member id. AddGroup
 * grows the table by rows, SetValue fills cells that are still 0, and GetValue reads them.
 */
#include "core/IDManagerGroups.h"

namespace QN {

CIDGroupsEx::CIDGroupsEx(IIDManager* memberManager, IIDManager* valueManager)
    : m_groups(CIDManagerEx::Create()),
      m_members(memberManager),
      m_values(valueManager),
      m_memberCount(memberManager ? memberManager->GetCount() : 0) {}

void CIDGroupsEx::Release() {
    delete this;
}

uint32_t CIDGroupsEx::GetValue(uint32_t groupId, uint32_t memberId) const {
    // Without this check a large member id would read the next row: with 3 members, group 1 member
    // 4 is cell 7, which belongs to group 2 member 1.
    if (memberId >= m_memberCount) {
        return 0;
    }
    const uint64_t index = TableIndex(groupId, memberId);
    return index < m_table.size() ? m_table[index] : 0;
}

uint32_t CIDGroupsEx::AddGroup(const char* name) {
    if (!name || !*name || m_groups->GetIDByName(name) != 0) {
        return 0;
    }
    const uint32_t groupId = m_groups->AddID(name, 0);
    // Group ids start at 1, so row 0 stays empty.
    const uint64_t size = (static_cast<uint64_t>(groupId) + 1) * m_memberCount;
    if (size > m_table.size()) {
        m_table.resize(size, 0);
    }
    return groupId;
}

void CIDGroupsEx::SetValue(uint32_t groupId, const char* memberName, const char* valueName) {
    if (!memberName || !*memberName || !valueName || !*valueName || !m_members || !m_values) {
        return;
    }
    const uint32_t memberId = m_members->GetIDByName(memberName);
    if (memberId == 0 || memberId >= m_memberCount) {
        return;
    }
    const uint64_t index = TableIndex(groupId, memberId);
    if (index >= m_table.size() || m_table[index] != 0) {
        return;
    }
    m_table[index] = m_values->AddID(valueName, 0);
}

}  // namespace QN
