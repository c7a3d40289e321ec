#pragma once

#include "core/ClassFactory.h"

#include <cstdint>

namespace GGUI {

// The class ids registered as mouse states; the handler makes only these current.
bool IsStateClass(uint32_t classId);
void AddStateClass(uint32_t classId);

// Registers a state class with the class factory and as a state, from a static object.
template <class T>
class TStateRegistrar {
public:
    explicit TStateRegistrar(const char* qualifiedName) {
        QN::GetClassFactory()->AddClass(T::ClassId, qualifiedName, &Create, nullptr);
        AddStateClass(T::ClassId);
    }

private:
    static QN::IObject* Create() { return new T(); }
};

}  // namespace GGUI

#define GGUI_REGISTER_STATE(qualifiedType) \
    static const ::GGUI::TStateRegistrar<qualifiedType> QN_CLASS_REGISTRAR_NAME(__LINE__)(#qualifiedType)
