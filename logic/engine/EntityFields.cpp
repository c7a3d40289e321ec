// The saved fields of the entity, in the order of its saved games.
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "logic/engine/Entity.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/NetEvents.h"

namespace EGL {

namespace {

using QN::CFieldInfo;

// Saved games are untrusted: their lists are capped where the entity keeps few.
constexpr size_t MaxBehaviors = 64;
// Used below as the cap of the "ScriptingValue" list, so a longer saved list cannot grow the
// vector past four values.
constexpr size_t ScriptingValueCount = 4;

// Takes the ordinary list handler for a vector of T and replaces only its AddElement, so walking
// and writing the list work as for an uncapped vector. Each pair of T and Cap gets its own
// handler.
template <class T, size_t Cap>
const QN::CFieldListHandler* CappedVectorHandler() {
    // The lambda runs once, on the first call; the static then lives until the program ends, so
    // field tables can keep its address.
    static const QN::CFieldListHandler handler = [] {
        QN::CFieldListHandler capped = *QN::GetVectorListHandler<T>();
        // Captures nothing, as a plain function pointer is needed here; Cap is a template argument
        // and so still reaches the body.
        capped.AddElement = [](void* container) -> void* {
            auto& values = *static_cast<std::vector<T>*>(container);
            // With a Cap of 4, a vector of three values grows to four, and the next request gets
            // null and leaves the vector unchanged. The returned address holds only until the next
            // add, which may move the elements.
            return values.size() < Cap ? &values.emplace_back() : nullptr;
        };
        return capped;
    }();
    return &handler;
}

// These short forms see a name and an offset but not the member's type, so the caller must pick
// the one that matches: this one describes a single byte, Int, UInt and Float describe four.
CFieldInfo Bool(const char* name, uint32_t offset) {
    return CFieldInfo::Member(name, offset, 1, &QN::BoolFieldHandler);
}

CFieldInfo Int(const char* name, uint32_t offset) {
    return CFieldInfo::Member(name, offset, 4, &QN::IntFieldHandler);
}

CFieldInfo UInt(const char* name, uint32_t offset) {
    return CFieldInfo::Member(name, offset, 4, &QN::UIntFieldHandler);
}

CFieldInfo Float(const char* name, uint32_t offset) {
    return CFieldInfo::Member(name, offset, 4, &QN::FloatFieldHandler);
}

// The width is that of the std::string object in memory, not the length of its text.
CFieldInfo Text(const char* name, uint32_t offset) {
    return CFieldInfo::Member(name, offset, sizeof(std::string), &QN::StdStringFieldHandler);
}

}  // namespace

struct CEntityFields {
    static const CFieldInfo* Table();
};

// Fixes the class, so that each row below names just the member; it is undefined again after the
// table.
#define QN_ENTITY_OFFSET(member) QN_FIELD_OFFSET(CGLEEntity, member)

// Rows of three kinds meet here: embedded parts bring a field table of their own, plain members a
// value handler, and "Behaviours", a list of object pointers, only its capped list handler.
// "ScriptingValue" has both, the value handler for one element and the list handler for the vector
// around it. The End row must stay last, because callers get a bare pointer without a count.
const CFieldInfo* CEntityFields::Table() {
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("TGLEAttachable", QN_ENTITY_OFFSET(m_attachable), sizeof(CEntityAttachable),
                             CGLEAttachableBase::GetFieldTable()),
        CFieldInfo::Member("CurrentTaskListID", QN_ENTITY_OFFSET(m_taskList), 4, &TaskListFieldHandler),
        UInt("CurrentTaskIndex", QN_ENTITY_OFFSET(m_taskIndex)),
        Int("SetNewTaskListDepth", QN_ENTITY_OFFSET(m_taskListDepth)),
        CFieldInfo::Embedded("Position", QN_ENTITY_OFFSET(m_position), sizeof(C2DVector), GetPositionFieldTable()),
        Float("Orientation", QN_ENTITY_OFFSET(m_orientation)),
        Float("Scale", QN_ENTITY_OFFSET(m_scale)),
        Bool("IsOnWater", QN_ENTITY_OFFSET(m_onWater)),
        Bool("ValidPosition", QN_ENTITY_OFFSET(m_validPosition)),
        CFieldInfo::Pointer("Behaviours", QN_ENTITY_OFFSET(m_behaviors),
                            CappedVectorHandler<QN::IObject*, MaxBehaviors>()),
        UInt("EntityState", QN_ENTITY_OFFSET(m_entityState)),
        Int("CurrentState", QN_ENTITY_OFFSET(m_taskState)),
        Int("Health", QN_ENTITY_OFFSET(m_health)),
        Bool("InvulnerabilityFlag", QN_ENTITY_OFFSET(m_invulnerable)),
        Bool("Suspended", QN_ENTITY_OFFSET(m_suspended)),
        UInt("SuspensionTurn", QN_ENTITY_OFFSET(m_suspensionTurn)),
        Text("Name", QN_ENTITY_OFFSET(m_name)),
        Text("ScriptCommandLine", QN_ENTITY_OFFSET(m_scriptCommandLine)),
        Float("Exploration", QN_ENTITY_OFFSET(m_exploration)),
        Bool("UserSelectableFlag", QN_ENTITY_OFFSET(m_userSelectable)),
        Bool("UserControlableFlag", QN_ENTITY_OFFSET(m_userControllable)),
        Bool("StandardBehaviorActive", QN_ENTITY_OFFSET(m_standardBehaviorActive)),
        UInt("TaskListStart", QN_ENTITY_OFFSET(m_taskListStart)),
        CFieldInfo::Member("ScriptingValue", QN_ENTITY_OFFSET(m_scriptingValues), 4, &QN::UIntFieldHandler,
                           CappedVectorHandler<uint32_t, ScriptingValueCount>()),
        Bool("IsVisible", QN_ENTITY_OFFSET(m_visible)),
        Bool("OnlySetTaskListWhenAlive", QN_ENTITY_OFFSET(m_onlyWhenAlive)),
        // Written as a number, unlike "CurrentTaskListID".
        UInt("TaskListToSet", QN_ENTITY_OFFSET(m_pendingTaskList)),
        UInt("StateChangeCounter", QN_ENTITY_OFFSET(m_stateChangeCounter)),
        UInt("TaskListChangeCounter", QN_ENTITY_OFFSET(m_taskListChangeCounter)),
        UInt("NumberOfAuras", QN_ENTITY_OFFSET(m_numberOfAuras)),
        CFieldInfo::Member("EntityType", QN_ENTITY_OFFSET(m_type), 4, &EntityTypeFieldHandler),
        UInt("ModelID", QN_ENTITY_OFFSET(m_model)),
        Int("PlayerID", QN_ENTITY_OFFSET(m_player)),
        CFieldInfo::End(),
    };
    return table;
}

#undef QN_ENTITY_OFFSET

// The entity's own entry point to the table; both functions return the same static array on each
// call.
const QN::CFieldInfo* CGLEEntity::GetFieldTable() {
    return CEntityFields::Table();
}

}  // namespace EGL
