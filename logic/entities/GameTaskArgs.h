#pragma once

#include "core/FieldTable.h"
#include "logic/engine/TaskArgs.h"

#include <cstdint>

// The game's task argument classes: tasks that name a good, an attachment
// type, or a position and an attachment type. Ids are written as names (goods
// through the goods names, attachment types through the attachment-type id
// manager of the game logic) and a name the manager does not hold reads as 0.
namespace GGL {

class CGLTaskArgsGoodType : public EGL::CGLETaskArgs {
public:
    static constexpr uint32_t ClassId = 0x1E3B7668;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // "TaskType", "GoodType".
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t goodType = 0;
};

// The task finds its target among the entities its entity is attached to under the type.
class CGLTaskArgsTargetType : public EGL::CGLETaskArgs {
public:
    static constexpr uint32_t ClassId = 0x9B0B7F68;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // "TaskType", "TargetType".
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t targetType = 0;
};

class CGLTaskArgsPositionAndTarget : public EGL::CGLETaskArgsPosition {
public:
    static constexpr uint32_t ClassId = 0xC9A11128;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // "TaskType", "Position" ("X", "Y"), "TargetType".
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t targetType = 0;
};

// Attachment-type fields: the name in XML, the 32-bit id in binary streams.
const QN::CFieldTypeHandler& GetAttachmentTypeFieldHandler();

}  // namespace GGL
