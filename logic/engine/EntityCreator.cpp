/*
 * Holds the defaults and the field description of the record an entity is made from. Reset brings
 * a used record back to the state of a fresh one, and the field table tells generic readers and
 * writers where each member lies, how wide it is and which handler converts it. The last line
 * registers the class with the class factory.
 */
#include "logic/engine/EntityCreator.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/NetEvents.h"

namespace EGL {

void CGLEEntityCreator::Reset() {
    type = 0;
    position = {};
    orientation = 0.0f;
    flags = 0;
    playerId = 0;
    health = -1;
    // Swapping with an empty temporary hands the old buffer to the temporary, which frees it at
    // the end of the statement; clear() may keep the capacity.
    std::string().swap(name);
    std::string().swap(scriptCommandLine);
    ambientSoundType = 0;
    scale = 0.0f;
}

const QN::CFieldInfo* CGLEEntityCreator::GetFieldTable() {
    using QN::CFieldInfo;
#define QN_CREATOR_OFFSET(member) QN_FIELD_OFFSET(CGLEEntityCreator, member)
    // Built once, on the first call, and shared by all records, since it holds offsets and no
    // object's address.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Type", QN_CREATOR_OFFSET(type), 4, &EntityTypeFieldHandler),
        CFieldInfo::Embedded("Position", QN_CREATOR_OFFSET(position), sizeof(C2DVector), GetPositionFieldTable()),
        CFieldInfo::Member("Orientation", QN_CREATOR_OFFSET(orientation), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("Flags", QN_CREATOR_OFFSET(flags), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("PlayerID", QN_CREATOR_OFFSET(playerId), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Health", QN_CREATOR_OFFSET(health), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Name", QN_CREATOR_OFFSET(name), sizeof(std::string), &QN::StdStringFieldHandler),
        CFieldInfo::Member("ScriptCommandLine", QN_CREATOR_OFFSET(scriptCommandLine), sizeof(std::string),
                           &QN::StdStringFieldHandler),
        CFieldInfo::Member("AmbientSoundType", QN_CREATOR_OFFSET(ambientSoundType), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("Scale", QN_CREATOR_OFFSET(scale), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
#undef QN_CREATOR_OFFSET
    return table;
}

}  // namespace EGL

QN_REGISTER_CLASS(EGL::CGLEEntityCreator);
