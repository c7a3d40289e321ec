#pragma once

#include "core/FieldTable.h"
#include "logic/engine/AnimationBehaviorProps.h"

#include <cstdint>
#include <vector>

namespace GGL {

// The props of the game's animation behaviour: a default animation set
// ("AnimSet") and one set per model ("ExtraSet" {"Model", "AnimSet"}).
class CGLAnimationBehaviorExProps : public EGL::CAnimationBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x2AE74258;

    struct CExtraSet {
        uint32_t model = 0;
        uint32_t animSet = 0;
    };

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    // The set of the model: its "ExtraSet" entry (the last one read wins), else "AnimSet".
    uint32_t GetAnimSetForModel(uint32_t model) const;

    uint32_t animSet = 0;
    std::vector<CExtraSet> extraSets;
};

// Animation-set ids: the name in XML, the 32-bit id in binary streams.
const QN::CFieldTypeHandler& GetAnimSetIdFieldHandler();

}  // namespace GGL
