#pragma once

#include <cstdint>

namespace QN {

// Root of every polymorphic class that is saved, loaded, sent or made by the
// class factory. Classes are told apart by their fixed 32-bit class id;
// extra interfaces are reached through CastToIdentifier with an interface id.
// No other run-time type test is used on these objects.
class IObject {
public:
    virtual ~IObject() = default;
    // The class's fixed id; a class that does not override it shares its base's id.
    virtual uint32_t GetClassIdentifier() const = 0;
    // The part of the object implementing the interface `interfaceId`, or null.
    virtual void* CastToIdentifier(uint32_t interfaceId);
};

// The object converted to T when its class id is T::ClassId, else null.
template <class T>
T* CastByClassId(IObject* object) {
    return object && object->GetClassIdentifier() == T::ClassId ? static_cast<T*>(object) : nullptr;
}

template <class T>
const T* CastByClassId(const IObject* object) {
    return object && object->GetClassIdentifier() == T::ClassId ? static_cast<const T*>(object) : nullptr;
}

}  // namespace QN
