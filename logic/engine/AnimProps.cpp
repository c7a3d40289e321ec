/*
 * Lists the fields of an animation's properties for reading by name, and finds such a record by
 * animation id in the table that the current world's parameters point to.
 */
#include "logic/engine/AnimProps.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "logic/engine/GameLogic.h"

namespace EGL {

const QN::CFieldInfo* CGLEAnimProps::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Length", QN_FIELD_OFFSET(CGLEAnimProps, length), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Movement", QN_FIELD_OFFSET(CGLEAnimProps, movement), 1, &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const CGLEAnimProps* GetAnimProps(uint32_t animationId) {
    const CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    // The cast is not checked at run time, so the parameter has to point to a CGLEAnimPropsVector.
    const auto* table = world ? static_cast<const CGLEAnimPropsVector*>(world->GetParams().animationProps) : nullptr;
    // With 10 entries, ids 0 to 9 pass and 10 gives null.
    if (!table || animationId >= table->size())
        return nullptr;
    return (*table)[animationId];
}

}  // namespace EGL

QN_REGISTER_CLASS(EGL::CGLEAnimProps);
