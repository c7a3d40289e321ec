#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"
#include "core/ObjectCreator.h"

#include <cstdint>
#include <map>
#include <string>

namespace QN {

// Walks the registered classes in ascending order of their ids (taken as
// signed numbers). Current is null before the first MoveNext and after the end.
class IObjectEnumerator {
public:
    virtual ~IObjectEnumerator() = default;
    virtual bool MoveNext() = 0;
    // Destroys the enumerator; a null enumerator is allowed.
    static void Release(IObjectEnumerator* enumerator) { delete enumerator; }

    IObject* Current = nullptr;
};

// The process-wide registry from class id to creator, class name and field
// table. Unknown ids and names answer null or 0; duplicate registrations are
// ignored; nothing throws or logs. Single-threaded.
class IClassFactory {
public:
    virtual ~IClassFactory() = default;
    // Removes a record registered with AddCreator for the creator's class id.
    virtual void RemoveCreator(IObject* creatorObject) = 0;
    virtual IObject* GetCreatorObject(uint32_t classId) = 0;
    // A new enumerator, owned by the caller, who ends it with IObjectEnumerator::Release.
    virtual IObjectEnumerator* CreateEnumerator() = 0;
    // A new instance owned by the caller; null for an unknown id.
    virtual IObject* CreateObject(uint32_t classId) = 0;
    // The id registered under exactly `name`; 0 for null, empty or unknown names.
    virtual uint32_t GetIdentifierByName(const char* name) = 0;
    virtual const char* GetClassName(uint32_t classId) = 0;
    // The class's field table; null for an unknown id or a class without one.
    virtual const CFieldInfo* GetMemberDescription(uint32_t classId) = 0;
    // Registers a creator owned by the caller (class id 0: the creator's own id).
    virtual void AddCreator(uint32_t classId, IObject* creatorObject, const CFieldInfo* fieldTable) = 0;
    // Registers a class; "class " before the name is cut. A known id keeps its first registration.
    virtual void AddClass(uint32_t classId, const char* typeName, CreateFunction create,
                          const CFieldInfo* fieldTable) = 0;
};

// The class factory: one record per class id, names looked up through a second map.
class CClassFactory : public IClassFactory {
public:
    struct Record {
        IObject* object = nullptr;
        bool owned = false;
        IObjectCreator* creator = nullptr;
        const CFieldInfo* fieldTable = nullptr;
    };
    // Ordered by the id taken as a signed number.
    using ClassTable = std::map<int32_t, Record>;

    // A new empty factory, deleted by the caller; null when allocation fails.
    static CClassFactory* CreateInstance();

    ~CClassFactory() override;

    void RemoveCreator(IObject* creatorObject) override;
    IObject* GetCreatorObject(uint32_t classId) override;
    IObjectEnumerator* CreateEnumerator() override;
    IObject* CreateObject(uint32_t classId) override;
    uint32_t GetIdentifierByName(const char* name) override;
    const char* GetClassName(uint32_t classId) override;
    const CFieldInfo* GetMemberDescription(uint32_t classId) override;
    void AddCreator(uint32_t classId, IObject* creatorObject, const CFieldInfo* fieldTable) override;
    void AddClass(uint32_t classId, const char* typeName, CreateFunction create,
                  const CFieldInfo* fieldTable) override;

    const ClassTable& Classes() const { return m_classes; }

private:
    CClassFactory() = default;
    const Record* Find(uint32_t classId) const;

    ClassTable m_classes;
    std::map<std::string, uint32_t> m_names;
};

// Walks the classes of the factory that GetClassFactory answers.
class CRuntimeClassEnumerator : public IObjectEnumerator {
public:
    bool MoveNext() override;

private:
    bool m_started = false;
    bool m_ended = false;
    int32_t m_lastId = 0;
};

// The one class factory, made on first use (also from static initialisers)
// and destroyed at program exit.
IClassFactory* GetClassFactory();

// Registers T with the class factory from a static object:
//   QN_REGISTER_CLASS(QN::CEvent);
// T needs a static ClassId and a default constructor; its static
// GetFieldTable() is registered when it has one. The name stored is the
// qualified name as written, which is what the XML object format reads.
template <class T>
class TClassRegistrar {
public:
    explicit TClassRegistrar(const char* qualifiedName) {
        GetClassFactory()->AddClass(T::ClassId, qualifiedName, &Create, Table());
    }

private:
    static IObject* Create() { return new T(); }
    static const CFieldInfo* Table() {
        if constexpr (requires { T::GetFieldTable(); }) {
            return T::GetFieldTable();
        } else {
            return nullptr;
        }
    }
};

}  // namespace QN

// Registrars are numbered by a counter, not the line, so files sharing one
// unity batch never name two alike.
#define QN_CLASS_REGISTRAR_NAME2(number) s_classRegistrar##number
#define QN_CLASS_REGISTRAR_NAME(number) QN_CLASS_REGISTRAR_NAME2(number)
#define QN_REGISTER_CLASS(qualifiedType) \
    static const ::QN::TClassRegistrar<qualifiedType> QN_CLASS_REGISTRAR_NAME(__COUNTER__)(#qualifiedType)
