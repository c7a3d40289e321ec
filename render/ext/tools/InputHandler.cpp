/*
 * Keeps registered objects in a list and offers an event to them from the newest to the oldest.
 * The interface is looked up again at each step of the walk, so the list holds plain object
 * pointers. Whoever consumed the event last becomes handledBy for the older objects, which lets
 * them see that it is taken.
 */
#include "render/ext/tools/InputHandler.h"

#include "render/ext/tools/ToolIds.h"
#include "render/ext/tools/ToolRuntimeClass.h"

#include <algorithm>

namespace EToolsManager {
namespace {

IInputDriven* InputDriven(QN::IObject* object) {
    return object ? static_cast<IInputDriven*>(object->CastToIdentifier(InputDrivenId)) : nullptr;
}

}  // namespace

void* CInputHandler::CastToIdentifier(uint32_t interfaceId) {
    if (interfaceId == InputHandlerId || interfaceId == InputDrivenId)
        return static_cast<IInputHandler*>(this);
    if (interfaceId == RuntimeClassId)
        return CToolRuntimeClass<CInputHandler>::Get();
    return nullptr;
}

bool CInputHandler::Register(QN::IObject* object) {
    if (!InputDriven(object))
        return false;
    m_objects.push_back(object);
    return true;
}

bool CInputHandler::Unregister(QN::IObject* object) {
    if (!InputDriven(object))
        return false;
    // The search starts at the oldest entry, so an object registered twice keeps its newer place.
    auto found = std::find(m_objects.begin(), m_objects.end(), object);
    if (found == m_objects.end())
        return false;
    m_objects.erase(found);
    return true;
}

bool CInputHandler::HandleInput(const QN::CEvent& event, QN::IObject* handledBy) {
    // A copy: an object may register or unregister while it handles the event.
    const std::vector<QN::IObject*> objects = m_objects;
    // An object unregistered during this walk still gets the event, so it must stay alive until
    // the walk ends.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        if (IInputDriven* driven = InputDriven(*it); driven && driven->HandleInput(event, handledBy))
            handledBy = *it;
    }
    return false;
}

}  // namespace EToolsManager
