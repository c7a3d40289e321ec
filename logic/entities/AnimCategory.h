#pragma once

#include "core/FieldTable.h"
#include "logic/engine/AnimSet.h"

#include <cstdint>
#include <vector>

namespace GGL {

// The animation of a category while the entity carries the good.
class CGLGoodDependentAnim : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0xB240C758;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // "GoodType", "Animation".
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t goodType = 0;
    uint32_t animation = 0;
};

// A category of an animation set with animations that depend on the good
// carried ("GoodDependentAnim").
class CGLAnimCategory : public EGL::CGLEAnimCategory {
public:
    static constexpr uint32_t ClassId = 0xA7B5DFB8;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    // The animation for the good; the category's own one when no entry names it.
    uint32_t GetAnimationForGood(uint32_t good) const;

    std::vector<CGLGoodDependentAnim> goodDependentAnims;
};

}  // namespace GGL
