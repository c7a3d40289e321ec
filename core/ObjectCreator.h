#pragma once

#include "core/Object.h"

#include <cstdint>
#include <string>

namespace QN {

inline constexpr uint32_t ObjectCreatorInterfaceId = 0x456C66DD;
inline constexpr uint32_t DefaultRuntimeClassId = 0x74FECF20;

// Makes instances of one class. Reached from an IObject through
// CastToIdentifier(ObjectCreatorInterfaceId).
class IObjectCreator {
public:
    virtual ~IObjectCreator() = default;
    // The id of the class it makes.
    virtual uint32_t GetClassIdentifier() const = 0;
    // The class's qualified name, owned by the creator.
    virtual const char* GetClassName() const = 0;
    // A new instance owned by the caller.
    virtual IObject* CreateObject() = 0;
};

// The creator side of a creator object: the made class's id and name.
class CObjectCreatorBase : public IObjectCreator {
public:
    CObjectCreatorBase(uint32_t classId, const char* className)
        : m_classId(classId), m_className(className ? className : "") {}

    uint32_t GetClassIdentifier() const final { return m_classId; }
    const char* GetClassName() const final { return m_className.c_str(); }

private:
    uint32_t m_classId;
    std::string m_className;
};

// The IObject side of a creator object: its own class id, and the creator
// interface through CastToIdentifier. Kept apart from CObjectCreatorBase
// because both sides have an operation named GetClassIdentifier.
class CCreatorObjectPart : public IObject {
public:
    CCreatorObjectPart(uint32_t ownClassId, IObjectCreator* creator)
        : m_ownClassId(ownClassId), m_creator(creator) {}

    uint32_t GetClassIdentifier() const final { return m_ownClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override {
        return interfaceId == ObjectCreatorInterfaceId ? m_creator : nullptr;
    }

private:
    uint32_t m_ownClassId;
    IObjectCreator* m_creator;
};

using CreateFunction = IObject* (*)();

// The creator the class factory makes for a class registered with AddClass.
class CDefaultRuntimeClass final : public CObjectCreatorBase, public CCreatorObjectPart {
public:
    static constexpr uint32_t ClassId = DefaultRuntimeClassId;

    CDefaultRuntimeClass(uint32_t classId, const char* className, CreateFunction create)
        : CObjectCreatorBase(classId, className), CCreatorObjectPart(ClassId, this), m_create(create) {}

    IObject* CreateObject() override { return m_create ? m_create() : nullptr; }

private:
    CreateFunction m_create;
};

}  // namespace QN
