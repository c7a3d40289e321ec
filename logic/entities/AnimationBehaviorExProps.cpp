/*
 * Chooses the animation set for a model and describes the fields that hold the choices. The main
 * table nests the table of the per-model entries, and both use the same id handler for their
 * AnimSet fields, so set ids go through one id table. Entry order matters to GetAnimSetForModel.
 */
#include "logic/entities/AnimationBehaviorExProps.h"

#include "core/ClassFactory.h"
#include "core/TypeHandlerID.h"
#include "core/VectorListHandler.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/GlueIDManagers.h"

namespace GGL {

namespace {

using QN::CFieldInfo;

QN::IIDManager* AnimSetIds() {
    return GGlue::GetGlueIDTable(GGlue::EGlueIDTable::AnimSets);
}

const CFieldInfo* ExtraSetTable() {
    using Extra = CGLAnimationBehaviorExProps::CExtraSet;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Model", QN_FIELD_OFFSET(Extra, model), 4, &EGL::ModelFieldHandler),
        CFieldInfo::Member("AnimSet", QN_FIELD_OFFSET(Extra, animSet), 4, &GetAnimSetIdFieldHandler()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace

const QN::CFieldTypeHandler& GetAnimSetIdFieldHandler() {
    return QN::IDFieldHandler<&AnimSetIds>;
}

uint32_t CGLAnimationBehaviorExProps::GetAnimSetForModel(uint32_t model) const {
    // Walks backwards so that a later entry overrides an earlier one: with {5, 10} followed by {5,
    // 12}, model 5 gives 12. A model without an entry gets the default set.
    for (auto it = extraSets.rbegin(); it != extraSets.rend(); ++it) {
        if (it->model == model)
            return it->animSet;
    }
    return animSet;
}

const QN::CFieldInfo* CGLAnimationBehaviorExProps::GetFieldTable() {
    using Self = CGLAnimationBehaviorExProps;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CAnimationBehaviorProps), EGL::CAnimationBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("AnimSet", QN_FIELD_OFFSET(Self, animSet), 4, &GetAnimSetIdFieldHandler()),
        CFieldInfo::Embedded("ExtraSet", QN_FIELD_OFFSET(Self, extraSets), sizeof(CExtraSet), ExtraSetTable(),
                             QN::GetVectorListHandler<CExtraSet>()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CGLAnimationBehaviorExProps);
