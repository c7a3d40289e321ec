#pragma once

#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"

#include <cstdint>
#include <vector>

namespace GGL {

// The "Building" records, in file order: the building "Type" to make on a
// resource pile of the entity type "Resource".
class CResourceDependentBuildingBehaviorProperties : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x73BE4B47;

    struct CBuildingRecord {
        static constexpr uint32_t ClassId = 0x73BE4B48;
        uint32_t GetClassIdentifier() const { return ClassId; }
        static const QN::CFieldInfo* GetFieldTable();
        uint32_t resource = 0;
        uint32_t type = 0;
    };

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();
    // The type of the first record for the pile type; 0 when none matches.
    uint32_t GetBuildingType(uint32_t resourceType) const;

    std::vector<CBuildingRecord> buildings;
};

// The behaviour of a placeholder building type: when the placeholder is
// made it finds the resource pile nearest to it (at any distance), makes the
// building its props name for that pile's type (a construction site when the
// type has one), links itself to it under
// ATTACHMENT_PLACEHOLDER_BUILDING_CONSTRUCTION_SITE so that its creator reads
// the real building's id, and leaves the region lists. Without a pile or a
// matching record nothing is made. Either way the placeholder removes itself
// at its first state run.
class CResourceDependentBuildingBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x4267D337;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    // A new placeholder: keeps the props and makes the real building.
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    // Only keeps the props.
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;

private:
    void Place();
    int OnStateZero(int thousandths);

    const CResourceDependentBuildingBehaviorProperties* m_props = nullptr;
};

}  // namespace GGL
