#pragma once

#include "core/Event.h"

#include <cstdint>
#include <type_traits>

namespace EGL {

// The event as a Target, or null. Handlers are asked with the event their id
// promises, so the class id answers almost every call; anything else (a
// derived class with its own id) takes the full cast. Target must declare its
// own class id, or a base instance would pass for it.
template <class Target, class Event>
Target* EventCast(Event* event) {
    using Exact = std::remove_const_t<Target>;
    static_assert(std::is_base_of_v<QN::CEvent, Exact>);
    static_assert(std::is_same_v<decltype(&Exact::GetClassIdentifier), uint32_t (Exact::*)() const>,
                  "the target class must declare its own class id");
    if (!event)
        return nullptr;
    if (event->GetClassIdentifier() == Exact::ClassId)
        return static_cast<Target*>(event);
    return dynamic_cast<Target*>(event);
}

}  // namespace EGL
