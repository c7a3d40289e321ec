/*
 * Describes task-argument classes to the field-table reader and makes them creatable from
 * task-list files. A class has a static table, built on the first GetFieldTable call, that starts
 * with its parent's table, so an element's inherited members are filled along with its own. The
 * handler in an entry turns the file's text into the stored value, for instance a name into an id.
 * The registrations at the end let the class factory make the objects, and AsTaskArgs then picks
 * task arguments out of whatever objects a file produced.
 */
#include "logic/engine/TaskArgs.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "logic/engine/RotatedArea.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/NetEvents.h"

namespace EGL {

using QN::CFieldInfo;

namespace {

// Asking T for its table here builds the parent's static first, so the tables chain correctly
// whichever class is asked for first. T must be the direct parent: naming a more distant ancestor
// would lose the members in between.
template <class T>
constexpr CFieldInfo Base() {
    return CFieldInfo::BaseClass(sizeof(T), T::GetFieldTable());
}

// The vector is described by its own table at the given offset within the owner. It is a helper
// because two classes hold a position without sharing a position base.
CFieldInfo Position(uint32_t offset) {
    return CFieldInfo::Embedded("Position", offset, sizeof(C2DVector), GetPositionFieldTable());
}

}  // namespace

// Compares with the base's id, not with GetClassIdentifier(), so derived classes inherit the right
// answer. The argument classes here don't answer to their own ids: a CGLETaskArgsSound asked for
// CGLETaskArgsSound::ClassId gives null.
void* CGLETaskArgs::CastToIdentifier(uint32_t interfaceId) {
    return interfaceId == CGLETaskArgs::ClassId ? this : nullptr;
}

// The cast back from void* is valid because CastToIdentifier returned a CGLETaskArgs pointer. An
// override has to return that same base pointer, not one to another base.
CGLETaskArgs* AsTaskArgs(QN::IObject* object) {
    return object ? static_cast<CGLETaskArgs*>(object->CastToIdentifier(CGLETaskArgs::ClassId)) : nullptr;
}

// The root of the table chains. The byte size in an entry must match the member's type, and End
// closes the table.
const CFieldInfo* CGLETaskArgs::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("TaskType", QN_FIELD_OFFSET(CGLETaskArgs, taskType), 4, &TaskTypeFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CGLETaskArgsPosition::GetFieldTable() {
    static const CFieldInfo table[] = {
        Base<CGLETaskArgs>(),
        Position(QN_FIELD_OFFSET(CGLETaskArgsPosition, position)),
        CFieldInfo::End(),
    };
    return table;
}

// Three levels deep: TaskType, then Position, then Orientation. The angle handler converts units,
// so 180 in a file is stored as about 3.14159.
const CFieldInfo* CGLETaskArgsPosAndOrientation::GetFieldTable() {
    static const CFieldInfo table[] = {
        Base<CGLETaskArgsPosition>(),
        CFieldInfo::Member("Orientation", QN_FIELD_OFFSET(CGLETaskArgsPosAndOrientation, orientation), 4,
                           &AngleInDegreesType),
        CFieldInfo::End(),
    };
    return table;
}

// The flag is one byte wide while the two ids take four; the sizes have to follow the member types
// if these change.
const CFieldInfo* CGLETaskArgsAnimation::GetFieldTable() {
    static const CFieldInfo table[] = {
        Base<CGLETaskArgs>(),
        CFieldInfo::Member("AnimID", QN_FIELD_OFFSET(CGLETaskArgsAnimation, animId), 4, &AnimationFieldHandler),
        CFieldInfo::Member("PlayBackwards", QN_FIELD_OFFSET(CGLETaskArgsAnimation, playBackwards), 1,
                           &QN::BoolFieldHandler),
        CFieldInfo::Member("Category", QN_FIELD_OFFSET(CGLETaskArgsAnimation, category), 4,
                           &AnimCategoryFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// AnimID comes from the parent table, and IsEmpty depends on it: an animation name that reads as 0
// makes the arguments count as switching off.
const CFieldInfo* CGLETaskArgsSubAnim::GetFieldTable() {
    static const CFieldInfo table[] = {
        Base<CGLETaskArgsAnimation>(),
        CFieldInfo::Member("IsLooped", QN_FIELD_OFFSET(CGLETaskArgsSubAnim, isLooped), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("SubAnimIdx", QN_FIELD_OFFSET(CGLETaskArgsSubAnim, subAnimIdx), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// Stored as the whole number written in the file; no scaling happens here, so 500 stays 500.
const CFieldInfo* CGLETaskArgsThousandths::GetFieldTable() {
    static const CFieldInfo table[] = {
        Base<CGLETaskArgs>(),
        CFieldInfo::Member("Thousandths", QN_FIELD_OFFSET(CGLETaskArgsThousandths, thousandths), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// Each bound is read on its own, and nothing here orders or compares them.
const CFieldInfo* CTaskArgsRandomWaitForAnim::GetFieldTable() {
    static const CFieldInfo table[] = {
        Base<CGLETaskArgs>(),
        CFieldInfo::Member("LowerBound", QN_FIELD_OFFSET(CTaskArgsRandomWaitForAnim, lowerBound), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::Member("UpperBound", QN_FIELD_OFFSET(CTaskArgsRandomWaitForAnim, upperBound), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// Keeps the id, not a pointer, so a list can name another that LoadAll has not read yet, and the
// reference outlasts a ReplaceTaskList.
const CFieldInfo* CGLETaskArgsTaskListID::GetFieldTable() {
    static const CFieldInfo table[] = {
        Base<CGLETaskArgs>(),
        CFieldInfo::Member("TaskList", QN_FIELD_OFFSET(CGLETaskArgsTaskListID, taskList), 4, &TaskListFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// Stopping is recognised by the inherited TaskType, not by a zero SoundID, so IsEmpty relies on
// the base entry having been read.
const CFieldInfo* CGLETaskArgsSound::GetFieldTable() {
    static const CFieldInfo table[] = {
        Base<CGLETaskArgs>(),
        CFieldInfo::Member("SoundID", QN_FIELD_OFFSET(CGLETaskArgsSound, soundId), 4, &SoundFieldHandler),
        CFieldInfo::Member("Volume", QN_FIELD_OFFSET(CGLETaskArgsSound, volume), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Looped", QN_FIELD_OFFSET(CGLETaskArgsSound, looped), 1, &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CGLETaskArgsEntityType::GetFieldTable() {
    static const CFieldInfo table[] = {
        Base<CGLETaskArgs>(),
        CFieldInfo::Member("EntityType", QN_FIELD_OFFSET(CGLETaskArgsEntityType, entityType), 4,
                           &EntityTypeFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// The parent is CGLETaskArgsEntityType, so this is no CGLETaskArgsPosition despite having a
// Position; code must not cast it to that class.
const CFieldInfo* CGLETaskArgsEntityTypeAndPos::GetFieldTable() {
    static const CFieldInfo table[] = {
        Base<CGLETaskArgsEntityType>(),
        Position(QN_FIELD_OFFSET(CGLETaskArgsEntityTypeAndPos, position)),
        CFieldInfo::End(),
    };
    return table;
}

// Shares the tag "Value" with CTaskArgsFloat; the class named by the element decides how the text
// is parsed.
const CFieldInfo* CTaskArgsInteger::GetFieldTable() {
    static const CFieldInfo table[] = {
        Base<CGLETaskArgs>(),
        CFieldInfo::Member("Value", QN_FIELD_OFFSET(CTaskArgsInteger, value), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CTaskArgsFloat::GetFieldTable() {
    static const CFieldInfo table[] = {
        Base<CGLETaskArgs>(),
        CFieldInfo::Member("Value", QN_FIELD_OFFSET(CTaskArgsFloat, value), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CTaskArgsModelID::GetFieldTable() {
    static const CFieldInfo table[] = {
        Base<CGLETaskArgs>(),
        CFieldInfo::Member("Model", QN_FIELD_OFFSET(CTaskArgsModelID, model), 4, &ModelFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CTaskArgsParticleEffectIndex::GetFieldTable() {
    static const CFieldInfo table[] = {
        Base<CGLETaskArgs>(),
        CFieldInfo::Member("EffectIndex", QN_FIELD_OFFSET(CTaskArgsParticleEffectIndex, effectIndex), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// Adds the type to the inherited EffectIndex, so code that handles CTaskArgsParticleEffectIndex
// can read the index here too.
const CFieldInfo* CTaskArgsParticleEffectIndexAndType::GetFieldTable() {
    static const CFieldInfo table[] = {
        Base<CTaskArgsParticleEffectIndex>(),
        CFieldInfo::Member("EffectType", QN_FIELD_OFFSET(CTaskArgsParticleEffectIndexAndType, effectType), 4,
                           &EffectTypeFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// Uses the same tag as CTaskArgsParticleEffectIndexAndType but derives straight from the base, so
// there is no index and the two are not interchangeable.
const CFieldInfo* CTaskArgsEffectType::GetFieldTable() {
    static const CFieldInfo table[] = {
        Base<CGLETaskArgs>(),
        CFieldInfo::Member("EffectType", QN_FIELD_OFFSET(CTaskArgsEffectType, effectType), 4,
                           &EffectTypeFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// Activate starts as false, so an element that leaves it out switches the animation off.
const CFieldInfo* CTaskArgsUVAnim::GetFieldTable() {
    static const CFieldInfo table[] = {
        Base<CGLETaskArgs>(),
        CFieldInfo::Member("SlotIndex", QN_FIELD_OFFSET(CTaskArgsUVAnim, slotIndex), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("Activate", QN_FIELD_OFFSET(CTaskArgsUVAnim, activate), 1, &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGL

// A new argument class needs a registration here as well as a table. Without one the reader can't
// make the object, and CGLETaskList::DropForeignTasks leaves the task out with a log line.
QN_REGISTER_CLASS(EGL::CGLETaskArgs);
QN_REGISTER_CLASS(EGL::CGLETaskArgsPosition);
QN_REGISTER_CLASS(EGL::CGLETaskArgsPosAndOrientation);
QN_REGISTER_CLASS(EGL::CGLETaskArgsAnimation);
QN_REGISTER_CLASS(EGL::CGLETaskArgsSubAnim);
QN_REGISTER_CLASS(EGL::CGLETaskArgsThousandths);
QN_REGISTER_CLASS(EGL::CTaskArgsRandomWaitForAnim);
QN_REGISTER_CLASS(EGL::CGLETaskArgsTaskListID);
QN_REGISTER_CLASS(EGL::CGLETaskArgsSound);
QN_REGISTER_CLASS(EGL::CGLETaskArgsEntityType);
QN_REGISTER_CLASS(EGL::CGLETaskArgsEntityTypeAndPos);
QN_REGISTER_CLASS(EGL::CTaskArgsInteger);
QN_REGISTER_CLASS(EGL::CTaskArgsFloat);
QN_REGISTER_CLASS(EGL::CTaskArgsModelID);
QN_REGISTER_CLASS(EGL::CTaskArgsParticleEffectIndex);
QN_REGISTER_CLASS(EGL::CTaskArgsParticleEffectIndexAndType);
QN_REGISTER_CLASS(EGL::CTaskArgsEffectType);
QN_REGISTER_CLASS(EGL::CTaskArgsUVAnim);
