#pragma once

#include "core/IDManager.h"
#include "core/ReleasePtr.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QN {

// A two-level table from (group, member) to a value id; 0 means no value.
// Groups are named in a manager of their own; members and values are ids of
// the managers given at construction.
class IIDGroups {
public:
    virtual ~IIDGroups() = default;
    // The value id of the group's member; 0 when there is none or an id is out of range.
    virtual uint32_t GetValue(uint32_t groupId, uint32_t memberId) const = 0;
    virtual const IIDManager* GetGroupManager() const = 0;
};

// ID groups that are destroyed through Release.
class IIDGroupsEx : public IIDGroups {
public:
    virtual void Release() = 0;
};

// Filled by the reader of ID-group files: AddGroup for each group element,
// SetValue for each member element inside it. The first value given for a
// (group, member) pair wins; a group listed twice keeps its first contents.
class CIDGroupsEx : public IIDGroupsEx {
public:
    // Neither manager is owned; the member count is taken now.
    CIDGroupsEx(IIDManager* memberManager, IIDManager* valueManager);

    uint32_t GetValue(uint32_t groupId, uint32_t memberId) const override;
    const IIDManager* GetGroupManager() const override { return m_groups.get(); }
    void Release() override;

    // Enters a new group and answers its id; 0 for a null or empty name or a known group.
    uint32_t AddGroup(const char* name);
    // Gives the group's member its value: nothing when either name is empty, the member is
    // unknown or not below the member count, or the pair already has a value.
    void SetValue(uint32_t groupId, const char* memberName, const char* valueName);

private:
    uint64_t TableIndex(uint32_t groupId, uint32_t memberId) const {
        return static_cast<uint64_t>(groupId) * m_memberCount + memberId;
    }

    TReleasePtr<CIDManagerEx> m_groups;
    IIDManager* m_members;
    IIDManager* m_values;
    uint32_t m_memberCount;
    std::vector<uint32_t> m_table;  // group id * member count + member id
};

}  // namespace QN
