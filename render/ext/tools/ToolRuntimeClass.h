#pragma once

#include "core/ClassFactory.h"
#include "core/Object.h"
#include "core/ObjectCreator.h"
#include "render/ext/tools/ToolIds.h"

#include <cstdint>
#include <string>
#include <typeinfo>

namespace EToolsManager {

// What a runtime class tells of its tool class: the interface table, pairs
// {interface id, value} ended by id 0 (null for every tool here).
class IClassInfo {
public:
    virtual ~IClassInfo() = default;
    virtual bool SupportsInterface(uint32_t interfaceId) const = 0;
    virtual const uint32_t* GetInterfaceTable() const = 0;
};

// The qualified name of a type as the type information gives it, without a
// leading "class " or "struct ".
std::string ToolTypeName(const std::type_info& type);

// The IObject side of a runtime class; its own class id is the same for every tool.
class CRuntimeClassObjectPart : public QN::IObject {
public:
    uint32_t GetClassIdentifier() const final { return RuntimeClassObjectClassId; }
};

// The creator side, apart from the IObject side because both name an
// operation GetClassIdentifier.
class CRuntimeClassCreatorPart : public QN::IObjectCreator {
public:
    CRuntimeClassCreatorPart(uint32_t toolClassId, std::string name)
        : m_toolClassId(toolClassId), m_name(std::move(name)) {}
    uint32_t GetClassIdentifier() const final { return m_toolClassId; }
    const char* GetClassName() const final { return m_name.c_str(); }

private:
    uint32_t m_toolClassId;
    std::string m_name;
};

// The runtime class of the tool class T (T::ClassId, a default constructor):
// while it lives it is T's creator in the class factory. A tool that answers
// SingleInstanceMarkerId is kept and handed out to every later request (and
// destroyed with the runtime class); any other tool belongs to the caller.
// A kept tool's destructor calls Forget, so destroying the tool first and the
// runtime class later destroys it once. At most one runtime class of a T
// exists at a time; Get answers it (null when none).
template <class T>
class CToolRuntimeClass final : public CRuntimeClassObjectPart,
                                public CRuntimeClassCreatorPart,
                                public IClassInfo {
public:
    CToolRuntimeClass(const uint32_t* interfaceTable, const QN::CFieldInfo* registrationData)
        : CRuntimeClassCreatorPart(T::ClassId, ToolTypeName(typeid(T))), m_interfaceTable(interfaceTable) {
        s_current = this;
        QN::GetClassFactory()->AddCreator(T::ClassId, static_cast<CRuntimeClassObjectPart*>(this), registrationData);
    }
    ~CToolRuntimeClass() override {
        T* kept = m_instance;
        m_instance = nullptr;
        delete kept;
        QN::GetClassFactory()->RemoveCreator(static_cast<CRuntimeClassObjectPart*>(this));
        if (s_current == this)
            s_current = nullptr;
    }
    CToolRuntimeClass(const CToolRuntimeClass&) = delete;
    CToolRuntimeClass& operator=(const CToolRuntimeClass&) = delete;

    void* CastToIdentifier(uint32_t interfaceId) override {
        if (interfaceId == ClassInfoId)
            return static_cast<IClassInfo*>(this);
        if (interfaceId == QN::ObjectCreatorInterfaceId)
            return static_cast<QN::IObjectCreator*>(this);
        return nullptr;
    }

    QN::IObject* CreateObject() override {
        if (m_instance)
            return m_instance;
        T* made = new T();
        if (made->CastToIdentifier(SingleInstanceMarkerId))
            m_instance = made;
        return made;
    }

    bool SupportsInterface(uint32_t interfaceId) const override {
        for (const uint32_t* pair = m_interfaceTable; pair && pair[0] != 0; pair += 2) {
            if (pair[0] == interfaceId)
                return true;
        }
        return false;
    }
    const uint32_t* GetInterfaceTable() const override { return m_interfaceTable; }

    // The runtime class of T, as a tool answers RuntimeClassId; null when none.
    static QN::IObject* Get() { return s_current ? static_cast<CRuntimeClassObjectPart*>(s_current) : nullptr; }
    // Called by a kept tool's destructor.
    static void Forget(const T* tool) {
        if (s_current && s_current->m_instance == tool)
            s_current->m_instance = nullptr;
    }

private:
    const uint32_t* m_interfaceTable;
    T* m_instance = nullptr;
    inline static CToolRuntimeClass* s_current = nullptr;
};

}  // namespace EToolsManager
