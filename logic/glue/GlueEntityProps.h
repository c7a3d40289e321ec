#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"

#include <cstdint>
#include <vector>

namespace GGlue {

// One entity type as its file "Data\Config\Entities\<name>.xml" gives it: the
// object "Logic" (an EGL::CGLEEntityProps or derived), the object "Display"
// (an ED::CDisplayEntityProps) and the "Behavior" elements, each with an
// optional "Logic" (EGL::CGLEBehaviorProps or derived) and "Display"
// (ED::CBehaviorProps or derived). Owns nothing: the entity database owns
// the objects once the type is loaded, and only then are they of those classes.
class CGlueEntityProps : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x0D397707;

    struct CBehaviorPair {
        QN::IObject* logic = nullptr;
        QN::IObject* display = nullptr;
    };

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    QN::IObject* logic = nullptr;
    QN::IObject* display = nullptr;
    std::vector<CBehaviorPair> behaviors;
};

}  // namespace GGlue
