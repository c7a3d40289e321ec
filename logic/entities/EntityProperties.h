#pragma once

#include "core/FieldTable.h"
#include "logic/engine/EntityProps.h"

#include <cstdint>

namespace GGL {

// The props of nature objects such as trees: the pile type that stands in for
// the entity once serfs work it ("ResourceEntity"; non-zero marks a source of
// raw wood), the amount that pile starts with, and the effects shown for the
// entity in summer and in winter. All 0 by default.
class CEntityProperties : public EGL::CGLEEntityProps {
public:
    static constexpr uint32_t ClassId = 0xC58BF747;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t resourceEntity = 0;
    uint32_t resourceAmount = 0;
    uint32_t summerEffect = 0;
    uint32_t winterEffect = 0;
};

// The props of the type when they are CEntityProperties; null otherwise.
const CEntityProperties* GetEntityPropertiesOfType(uint32_t entityType);

}  // namespace GGL
