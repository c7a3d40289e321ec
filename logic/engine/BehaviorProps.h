#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"
#include "logic/engine/CheckData.h"

#include <cstdint>

namespace EGL {

// The base of every behaviour's props: "Class", the behaviour class to
// create. Loaded with the entity types and shared by all entities of a type;
// behaviours only read them.
class CGLEBehaviorProps : public QN::IObject, public ECore::ICheckData {
public:
    static constexpr uint32_t ClassId = 0x29B5CF4D;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // Checks the behaviour class's props class; answers true.
    bool CheckData(const char* prefix) override;
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t behaviorClass = 0;
    // The behaviour's slot: the position of its "Behavior" element in the
    // type file; -1 when the loader set none (the position in the list counts).
    int32_t slotIndex = -1;
};

}  // namespace EGL
