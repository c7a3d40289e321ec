#pragma once

#include "logic/game/ResourceRecord.h"

#include <cstdint>

namespace QN {
struct CFieldInfo;
}

namespace GGL {

// The "Upgrade" record of a unit or building type: the type it upgrades to
// (0: none), what the step costs and takes, and its upgrade category.
struct SUpgradeProps {
    float time = 0.0f;  // seconds
    CResourceRecord cost;
    uint32_t type = 0;
    uint32_t category = 0;

    // "Time", "Cost", "Type" (an entity type by name), "Category" (an upgrade category by name).
    static const QN::CFieldInfo* GetFieldTable();
};

}  // namespace GGL
