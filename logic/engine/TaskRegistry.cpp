/*
 * Keeps one list of task types that static objects fill before the program starts, and answers
 * lookups by id or by name with a linear search over it. Each registrar object calls
 * RegisterTaskType from its constructor, which appends to the vector held by Records(); the
 * lookups read the same vector. Nothing here checks for duplicates, so the record registered first
 * wins a lookup.
 */
#include "logic/engine/TaskRegistry.h"

#include "core/TextFunctions.h"
#include "logic/engine/TaskArgs.h"

namespace EGL {

namespace {

// A function-local static is built at the first call, so a registrar in another source file can
// add its task even when its static initialization runs before this file's.
std::vector<CTaskTypeRecord>& Records() {
    static std::vector<CTaskTypeRecord> records;
    return records;
}

}  // namespace

// The record lists argsClassId before id, the reverse of the parameters. Both are uint32_t, so a
// swap would compile and mix them up silently. A null name is stored as an empty string.
void RegisterTaskType(const char* name, uint32_t id, uint32_t argsClassId) {
    Records().push_back({name ? name : "", argsClassId, id});
}

const std::vector<CTaskTypeRecord>& GetTaskTypeRecords() {
    return Records();
}

// The pointer belongs to the record's string; a later registration can move the records and leave
// it dangling, so copy the name if it must last.
const char* GetTaskNameByID(uint32_t id) {
    for (const CTaskTypeRecord& record : Records()) {
        if (record.id == id)
            return record.name.c_str();
    }
    return "";
}

// The result 0 means unknown, so a task registered with class id 0 could not be told from a
// missing one.
uint32_t GetTaskArgsClassByName(const char* name) {
    for (const CTaskTypeRecord& record : Records()) {
        if (QN::StrEqualNoCase(record.name.c_str(), name))
            return record.argsClassId;
    }
    return 0;
}

// The names are copies and stay valid whatever is registered later.
std::vector<std::string> GetTaskNames() {
    std::vector<std::string> names;
    names.reserve(Records().size());
    for (const CTaskTypeRecord& record : Records())
        names.push_back(record.name);
    return names;
}

// The engine's own tasks; ids 20-210 are the game's.
namespace {

// The array exists for its constructors, each of which adds one record. Afterwards id 7 gives
// "TASK_WAIT", and "task_wait" gives the class id of CGLETaskArgsThousandths, which ids 5 and 7
// share.
const CTaskTypeRegistrar s_engineTasks[] = {
    {"TASK_SET_POS", 1, CGLETaskArgsPosAndOrientation::ClassId},
    {"TASK_GO_TO_POS", 2, CGLETaskArgsPosition::ClassId},
    {"TASK_SET_ANIM", 3, CGLETaskArgsAnimation::ClassId},
    {"TASK_SET_SUB_ANIM", 4, CGLETaskArgsSubAnim::ClassId},
    {"TASK_WAIT_FOR_ANIM", 5, CGLETaskArgsThousandths::ClassId},
    {"TASK_RANDOM_WAIT_FOR_ANIM", 6, CTaskArgsRandomWaitForAnim::ClassId},
    {"TASK_WAIT", 7, CGLETaskArgsThousandths::ClassId},
    {"TASK_DELETE_SELF", 8, CGLETaskArgs::ClassId},
    {"TASK_PLAY_SOUND", 9, CGLETaskArgsSound::ClassId},
    {"TASK_SET_TASK_LIST", 10, CGLETaskArgsTaskListID::ClassId},
    {"TASK_STOP_SOUND", 11, CGLETaskArgsSound::ClassId},
    {"TASK_RESET_TASK_LIST_TIMER", 12, CGLETaskArgs::ClassId},
    {"TASK_TURN_TO_TARGET_ORIENTATION", 13, CGLETaskArgs::ClassId},
    {"TASK_SET_MODEL", 14, CTaskArgsModelID::ClassId},
    {"TASK_SET_TARGET_ORIENTATION_RELATIVE", 15, CTaskArgsFloat::ClassId},
    {"TASK_ACTIVATE_PARTICLE_EFFECT", 16, CTaskArgsParticleEffectIndex::ClassId},
    {"TASK_DEACTIVATE_PARTICLE_EFFECT", 17, CTaskArgsParticleEffectIndex::ClassId},
    {"TASK_SPAWN_PARTICLE_EFFECT", 18, CTaskArgsParticleEffectIndexAndType::ClassId},
    {"TASK_ACTIVATE_UVANIM", 19, CTaskArgsUVAnim::ClassId},
};

}  // namespace

}  // namespace EGL
