/*
 * Describes the fields of three task argument classes, so that reading and writing can go through
 * tables instead of code for each class. Each table starts with its base class's table, adds one
 * id field and closes with an end mark. The field handlers turn ids to names and back.
 */
#include "logic/entities/GameTaskArgs.h"

#include "core/ClassFactory.h"
#include "core/TypeHandlerID.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlueIDManagers.h"

namespace GGL {

using QN::CFieldInfo;

const QN::CFieldTypeHandler& GetAttachmentTypeFieldHandler() {
    return QN::IDFieldHandler<&GetAttachmentTypeIDManager>;
}

const CFieldInfo* CGLTaskArgsGoodType::GetFieldTable() {
    // Built on the first call and shared afterwards. The size of 4 has to match the uint32_t
    // member at that offset.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLETaskArgs), EGL::CGLETaskArgs::GetFieldTable()),
        CFieldInfo::Member("GoodType", QN_FIELD_OFFSET(CGLTaskArgsGoodType, goodType), 4, &GetGoodIdFieldHandler()),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CGLTaskArgsTargetType::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLETaskArgs), EGL::CGLETaskArgs::GetFieldTable()),
        CFieldInfo::Member("TargetType", QN_FIELD_OFFSET(CGLTaskArgsTargetType, targetType), 4,
                           &GetAttachmentTypeFieldHandler()),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CGLTaskArgsPositionAndTarget::GetFieldTable() {
    // Builds on the position arguments, so the position fields come in through the base row.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLETaskArgsPosition), EGL::CGLETaskArgsPosition::GetFieldTable()),
        CFieldInfo::Member("TargetType", QN_FIELD_OFFSET(CGLTaskArgsPositionAndTarget, targetType), 4,
                           &GetAttachmentTypeFieldHandler()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CGLTaskArgsGoodType);
QN_REGISTER_CLASS(GGL::CGLTaskArgsTargetType);
QN_REGISTER_CLASS(GGL::CGLTaskArgsPositionAndTarget);
