/*
 * Picks the animation a category plays for a carried good, and describes the fields of both
 * classes by name and offset. The category's table nests the table of its entries, which are held
 * in a vector that GetAnimationForGood searches.
 */
#include "logic/entities/AnimCategory.h"

#include "core/ClassFactory.h"
#include "core/VectorListHandler.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/GlueIDManagers.h"

namespace GGL {

const QN::CFieldInfo* CGLGoodDependentAnim::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("GoodType", QN_FIELD_OFFSET(CGLGoodDependentAnim, goodType), 4, &GetGoodIdFieldHandler()),
        CFieldInfo::Member("Animation", QN_FIELD_OFFSET(CGLGoodDependentAnim, animation), 4,
                           &EGL::AnimationFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

uint32_t CGLAnimCategory::GetAnimationForGood(uint32_t good) const {
    // The first match wins, so order matters when a good is listed twice: with {3, 40} and {3,
    // 41}, good 3 gives 40, while good 5 falls through to the category's own animation.
    for (const CGLGoodDependentAnim& entry : goodDependentAnims) {
        if (entry.goodType == good)
            return entry.animation;
    }
    return animation;
}

const QN::CFieldInfo* CGLAnimCategory::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEAnimCategory), EGL::CGLEAnimCategory::GetFieldTable()),
        CFieldInfo::Embedded("GoodDependentAnim", QN_FIELD_OFFSET(CGLAnimCategory, goodDependentAnims),
                             sizeof(CGLGoodDependentAnim), CGLGoodDependentAnim::GetFieldTable(),
                             QN::GetVectorListHandler<CGLGoodDependentAnim>()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CGLGoodDependentAnim);
QN_REGISTER_CLASS(GGL::CGLAnimCategory);
