#pragma once

#include "logic/engine/Entity.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/EntityTypeInfo.h"

#include <cstdint>
#include <cstdlib>

// Finding an entity's or a type's behaviour of a class, shared by the
// behaviour test worlds.
namespace BehavioursTest {

// The entity's behaviour of the class; null when it has none.
template <class T>
T* BehaviorOf(EGL::CGLEEntity* entity) {
    for (size_t i = 0; entity && i < entity->GetBehaviorCount(); ++i)
        if (T* found = dynamic_cast<T*>(entity->GetBehavior(i)))
            return found;
    return nullptr;
}

// The type's behaviour props of the class, to change for a test.
template <class T>
T& TypeBehaviorProps(uint32_t type) {
    const EGL::CGLEEntityProps* props = EGL::GetEntityTypeProps(type);
    for (size_t i = 0; props && i < props->GetBehaviorProps().size(); ++i)
        if (auto* found = dynamic_cast<const T*>(props->GetBehaviorProps()[i].get()))
            return const_cast<T&>(*found);
    std::abort();
}

}  // namespace BehavioursTest
