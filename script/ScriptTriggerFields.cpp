/*
 * Describes to the field system how the trigger system and its triggers are saved and loaded. The
 * "Trigger" list is a view: writing builds rows from the trigger map, while reading collects rows
 * in m_loadedRows until CScriptTriggerSystem::RebindAfterLoad turns them into owned triggers. Each
 * trigger's own table nests smaller tables for its function names and parameter lists. Offsets and
 * sizes refer to the live classes, so a member that changes its type needs its entry changed too.
 */
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "script/ScriptTrigger.h"
#include "script/ScriptTriggerSystem.h"

namespace EScr {

using QN::CFieldInfo;

namespace {

// Reaches the function name of a reference for its one saved field.
struct CFuncRefFields : CLuaFuncRefGlobal {
    // The offset is measured on this struct but applied to plain CLuaFuncRefGlobal objects, so
    // nothing may be added here that would shift the base.
    static uint32_t NameOffset() { return QN_FIELD_OFFSET(CFuncRefFields, m_name); }
};

// Only the name is stored. The Lua state belongs to the running program and is set again by
// RebindAfterLoad.
const CFieldInfo* FuncRefFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("FuncName", CFuncRefFields::NameOffset(), sizeof(std::string), &QN::StdStringFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// Number and text are both stored whatever the type says; the type decides later which one is
// passed to the script.
const CFieldInfo* ParameterFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Value", QN_FIELD_OFFSET(CTriggerParameter, value), 8, &QN::DoubleFieldHandler),
        CFieldInfo::Member("String", QN_FIELD_OFFSET(CTriggerParameter, text), sizeof(std::string),
                           &QN::StdStringFieldHandler),
        CFieldInfo::Member("Type", QN_FIELD_OFFSET(CTriggerParameter, type), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace

// The "Trigger" rows: written from the map in id order; read into the rows
// that wait for RebindAfterLoad (walked again when a read sets keyed pointers).
struct CTriggerSystemFields {
    using Row = CScriptTriggerSystem::CTriggerRow;

    struct Iterator {
        CScriptTriggerSystem* system = nullptr;
        bool loaded = false;  // walks the rows read, not the map
        bool started = false;
        size_t index = 0;
        CScriptTriggerSystem::CTriggerMap::const_iterator position;
        // The map holds no Row objects, so Next builds one here for Current to point at. The
        // following step overwrites it.
        Row current;
    };

    // The list is embedded at offset 0 of the system, so the container pointer is the system
    // itself.
    static CScriptTriggerSystem& System(void* container) { return *static_cast<CScriptTriggerSystem*>(container); }

    // The address holds only until the next AddElement, which may reallocate the vector. This is
    // also why loaded rows are walked by index.
    static void* AddElement(void* container) { return &System(container).m_loadedRows.emplace_back(); }

    static void* CreateIterator(void* container) {
        CScriptTriggerSystem& system = System(container);
        auto* it = new Iterator{};
        it->system = &system;
        // The source is chosen once, when the iterator is made: waiting rows take precedence over
        // the map.
        it->loaded = !system.m_loadedRows.empty();
        it->position = system.m_triggers.begin();
        return it;
    }

    // Next must be called before Current. With two elements the first call stays on element 0, the
    // second moves to element 1, and the third and later ones answer false without running past
    // the end.
    static bool Next(void* iterator) {
        auto& it = *static_cast<Iterator*>(iterator);
        const bool first = !it.started;
        it.started = true;
        if (it.loaded) {
            if (!first && it.index < it.system->m_loadedRows.size())
                ++it.index;
            return it.index < it.system->m_loadedRows.size();
        }
        if (!first && it.position != it.system->m_triggers.end())
            ++it.position;
        if (it.position == it.system->m_triggers.end())
            return false;
        // The row borrows the trigger; the map keeps ownership.
        it.current = {it.position->first, it.position->second.get()};
        return true;
    }

    static void* Current(void* iterator) {
        auto& it = *static_cast<Iterator*>(iterator);
        if (!it.started)
            return nullptr;
        if (it.loaded)
            return it.index < it.system->m_loadedRows.size() ? &it.system->m_loadedRows[it.index] : nullptr;
        return it.position != it.system->m_triggers.end() ? &it.current : nullptr;
    }

    static void DestroyIterator(void* iterator) { delete static_cast<Iterator*>(iterator); }

    // Uses the same choice of source as CreateIterator, so the count agrees with the walk.
    static uint32_t Size(const void* container) {
        const auto& system = *static_cast<const CScriptTriggerSystem*>(container);
        return static_cast<uint32_t>(system.m_loadedRows.empty() ? system.m_triggers.size()
                                                                 : system.m_loadedRows.size());
    }

    // Filled by position, so the order must follow the members of CFieldListHandler.
    static constexpr QN::CFieldListHandler RowList = {
        &AddElement, nullptr, &CreateIterator, &Next, &Current, &DestroyIterator, nullptr, &Size,
    };

    static const CFieldInfo* RowTable() {
        // Stored layout of the 32-bit format: the id, then a 4-byte pointer.
        static const CFieldInfo table[] = {
            CFieldInfo::Member("UniqueID", QN_FIELD_OFFSET(Row, uniqueId), 4, &QN::UIntFieldHandler),
            CFieldInfo::Pointer("Data", QN_FIELD_OFFSET(Row, data)).Stored(4, 4),
            CFieldInfo::End(),
        };
        return table;
    }

    // The id counter is saved along with the rows, so ids given out after a load carry on from it.
    // The listener lists are not stored, because RebindAfterLoad builds them from the triggers.
    static const CFieldInfo* Table() {
        // The rows are reached through the system itself, the container of the list handler.
        static const CFieldInfo table[] = {
            CFieldInfo::Embedded("Trigger", 0, sizeof(Row), RowTable(), &RowList),
            CFieldInfo::Member("UniqueTriggerID", QN_FIELD_OFFSET(CScriptTriggerSystem, m_nextUniqueId), 4,
                               &QN::UIntFieldHandler),
            CFieldInfo::Member("TriggerSystemDisabled", QN_FIELD_OFFSET(CScriptTriggerSystem, m_disabled), 1,
                               &QN::BoolFieldHandler),
            CFieldInfo::End(),
        };
        return table;
    }
};

const CFieldInfo* CScriptTriggerSystem::GetFieldTable() {
    return CTriggerSystemFields::Table();
}

// The id is stored here and in the row as well; on loading the row's id wins. The finished flag
// has no entry, so a loaded trigger starts unfinished.
const CFieldInfo* CScriptTrigger::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("EventType", QN_FIELD_OFFSET(CScriptTrigger, eventType), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("Switch", QN_FIELD_OFFSET(CScriptTrigger, enabled), 1, &QN::BoolFieldHandler),
        CFieldInfo::Embedded("ConditionFunc", QN_FIELD_OFFSET(CScriptTrigger, condition), sizeof(CLuaFuncRefGlobal),
                             FuncRefFieldTable()),
        CFieldInfo::Embedded("ActionFunc", QN_FIELD_OFFSET(CScriptTrigger, action), sizeof(CLuaFuncRefGlobal),
                             FuncRefFieldTable()),
        CFieldInfo::Member("UniqueID", QN_FIELD_OFFSET(CScriptTrigger, uniqueId), 4, &QN::UIntFieldHandler),
        CFieldInfo::Embedded("ConditionParameter", QN_FIELD_OFFSET(CScriptTrigger, conditionParameters),
                             sizeof(CTriggerParameter), ParameterFieldTable(),
                             QN::GetVectorListHandler<CTriggerParameter>()),
        CFieldInfo::Embedded("ActionParameter", QN_FIELD_OFFSET(CScriptTrigger, actionParameters),
                             sizeof(CTriggerParameter), ParameterFieldTable(),
                             QN::GetVectorListHandler<CTriggerParameter>()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EScr
