/*
 * Lets code name entity types, effect types and task lists through static objects whose ids are
 * looked up later. Each object links itself into the list of its kind when constructed, and
 * ResolveStaticIDs then walks the three lists. Ids are valid only after that call, made once the
 * tables are loaded.
 */
#include "logic/engine/StaticEntry.h"

#include "core/IDManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/interfaces/EngineIDManagers.h"

namespace EGL {

// A missing table overwrites an earlier id with 0.
void CStaticEntry::ResolveFrom(const QN::IIDManager* table) {
    m_id = table ? table->GetIDByName(m_name.c_str()) : 0;
}

// Links the entry itself at the front, without a copy. It must outlive the list's use and be added
// once, as a second Add would break the chain.
CStaticEntry* CStaticListEx::Add(CStaticEntry* entry) {
    if (entry) {
        entry->m_next = m_first;
        m_first = entry;
    }
    return entry;
}

void CStaticListEx::ResolveAll() {
    for (CStaticEntry* entry = m_first; entry; entry = entry->m_next)
        entry->Resolve();
}

// A function-local static is built on first use, so entries constructed before main in other
// source files find it ready.
CStaticListEx& StaticEntityTypeList() {
    static CStaticListEx list;
    return list;
}

CStaticListEx& StaticEffectTypeList() {
    static CStaticListEx list;
    return list;
}

CStaticListEx& StaticTaskListList() {
    static CStaticListEx list;
    return list;
}

CStaticEntityTypeID::CStaticEntityTypeID(const char* name) : CStaticEntry(name) {
    StaticEntityTypeList().Add(this);
}

void CStaticEntityTypeID::Resolve() {
    const CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    const CGLEEntitiesProps* props = world ? world->GetParams().entitiesProps : nullptr;
    ResolveFrom(props ? props->GetEntityTypeIDs() : nullptr);
}

CStaticEffectTypeID::CStaticEffectTypeID(const char* name) : CStaticEntry(name) {
    StaticEffectTypeList().Add(this);
}

void CStaticEffectTypeID::Resolve() {
    ResolveFrom(GetIDTable(EIDTable::EffectTypes));
}

CStaticTaskListID::CStaticTaskListID(const char* name) : CStaticEntry(name) {
    StaticTaskListList().Add(this);
}

void CStaticTaskListID::Resolve() {
    const CGLETaskListMgr* manager = GetTaskListMgr();
    SetResolvedID(manager ? manager->GetTaskListID(GetName()) : 0);
}

const CStaticEntityTypeID AmbientSoundEntityType("XS_Ambient");

void ResolveStaticIDs() {
    StaticEntityTypeList().ResolveAll();
    StaticEffectTypeList().ResolveAll();
    StaticTaskListList().ResolveAll();
}

}  // namespace EGL
