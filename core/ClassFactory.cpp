/*
 * Keeps the process's table of classes and answers lookups by id or name. Registration fills one
 * map from id to record and a second from name to id; creation and description calls go through
 * the record. The enumerator walks the same id map, and the single factory behind it all is built
 * on the first request.
 */
#include "core/ClassFactory.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace QN {

namespace {

CClassFactory* g_classFactory = nullptr;

void DestroyClassFactory() {
    delete g_classFactory;
    // With the pointer back at null, a call later in program exit builds a new, empty factory
    // instead of using the deleted one.
    g_classFactory = nullptr;
}

CClassFactory* TheFactory() {
    if (!g_classFactory) {
        g_classFactory = CClassFactory::CreateInstance();
        if (g_classFactory) {
            std::atexit(DestroyClassFactory);
        }
    }
    return g_classFactory;
}

// Ids from 0x80000000 up turn negative and so sort first: 0xFFFFFFFF becomes -1, ahead of 0.
int32_t Key(uint32_t classId) {
    return static_cast<int32_t>(classId);
}

// "class Foo" is stored as "Foo"; "class " alone stays as it is.
const char* CutClassPrefix(const char* typeName) {
    static constexpr char prefix[] = "class ";
    // sizeof counts the closing zero, so 7 - 1 leaves the 6 characters to compare and skip.
    constexpr size_t prefixLength = sizeof(prefix) - 1;
    if (std::strncmp(typeName, prefix, prefixLength) == 0 && typeName[prefixLength] != '\0') {
        return typeName + prefixLength;
    }
    return typeName;
}

}  // namespace

IClassFactory* GetClassFactory() {
    return TheFactory();
}

CClassFactory* CClassFactory::CreateInstance() {
    return new (std::nothrow) CClassFactory();
}

CClassFactory::~CClassFactory() {
    for (auto& [id, record] : m_classes) {
        // Only objects made by AddClass are deleted here; those passed to AddCreator still belong
        // to their callers.
        if (record.owned) {
            delete record.object;
        }
    }
    m_classes.clear();
    m_names.clear();
}

// The pointer stays valid while other classes are registered, since map nodes don't move, but not
// after its own record is erased.
const CClassFactory::Record* CClassFactory::Find(uint32_t classId) const {
    auto it = m_classes.find(Key(classId));
    return it == m_classes.end() ? nullptr : &it->second;
}

void CClassFactory::RemoveCreator(IObject* creatorObject) {
    if (!creatorObject) {
        return;
    }
    auto* creator = static_cast<IObjectCreator*>(creatorObject->CastToIdentifier(ObjectCreatorInterfaceId));
    if (!creator) {
        return;
    }
    auto it = m_classes.find(Key(creator->GetClassIdentifier()));
    // Owned records stay, because erasing one would drop the last pointer the factory has for
    // deleting its object.
    if (it != m_classes.end() && !it->second.owned) {
        m_classes.erase(it);
    }
}

IObject* CClassFactory::GetCreatorObject(uint32_t classId) {
    const Record* record = Find(classId);
    return record ? record->object : nullptr;
}

IObjectEnumerator* CClassFactory::CreateEnumerator() {
    return new (std::nothrow) CRuntimeClassEnumerator();
}

IObject* CClassFactory::CreateObject(uint32_t classId) {
    const Record* record = Find(classId);
    return record && record->creator ? record->creator->CreateObject() : nullptr;
}

uint32_t CClassFactory::GetIdentifierByName(const char* name) {
    if (!name || !*name) {
        return 0;
    }
    auto it = m_names.find(name);
    return it == m_names.end() ? 0 : it->second;
}

const char* CClassFactory::GetClassName(uint32_t classId) {
    const Record* record = Find(classId);
    return record && record->creator ? record->creator->GetClassName() : nullptr;
}

const CFieldInfo* CClassFactory::GetMemberDescription(uint32_t classId) {
    const Record* record = Find(classId);
    return record ? record->fieldTable : nullptr;
}

void CClassFactory::AddCreator(uint32_t classId, IObject* creatorObject, const CFieldInfo* fieldTable) {
    if (!creatorObject) {
        return;
    }
    auto* creator = static_cast<IObjectCreator*>(creatorObject->CastToIdentifier(ObjectCreatorInterfaceId));
    if (!creator) {
        return;
    }
    if (classId == 0) {
        classId = creator->GetClassIdentifier();
    }
    if (m_classes.count(Key(classId)) != 0) {
        return;
    }
    m_classes.emplace(Key(classId), Record{creatorObject, false, creator, fieldTable});
    if (const char* name = creator->GetClassName()) {
        // Names, unlike ids, go to the latest registration: if two ids share a name, the lookup
        // answers the second.
        m_names[name] = classId;
    }
}

void CClassFactory::AddClass(uint32_t classId, const char* typeName, CreateFunction create,
                             const CFieldInfo* fieldTable) {
    if (m_classes.count(Key(classId)) != 0) {
        return;
    }
    const char* name = CutClassPrefix(typeName ? typeName : "");
    auto* runtimeClass = new (std::nothrow) CDefaultRuntimeClass(classId, name, create);
    if (!runtimeClass) {
        return;
    }
    // The record holds the same object twice, as the IObject to hand out and delete and as the
    // creator to call.
    IObject* object = runtimeClass;
    m_classes.emplace(Key(classId), Record{object, true, runtimeClass, fieldTable});
    m_names[name] = classId;
}

// Remembers the last id instead of an iterator, so classes may be added or removed between calls.
// After id 1, a newly added 3 comes before an existing 5. Once the end is reached m_ended stays
// set, and later additions are not visited.
bool CRuntimeClassEnumerator::MoveNext() {
    Current = nullptr;
    CClassFactory* factory = TheFactory();
    if (m_ended || !factory) {
        m_ended = true;
        return false;
    }
    const auto& classes = factory->Classes();
    auto it = m_started ? classes.upper_bound(m_lastId) : classes.begin();
    m_started = true;
    if (it == classes.end()) {
        m_ended = true;
        return false;
    }
    m_lastId = it->first;
    Current = it->second.object;
    return true;
}

}  // namespace QN
