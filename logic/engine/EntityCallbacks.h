#pragma once

#include "logic/interfaces/C2DVector.h"

#include <cstdint>

namespace EGL {

class CGLEEntity;
class CGLEEntityCreator;
class CGLETaskList;
class CGLETaskArgs;

// The global entity callbacks that the display and the game logic install.
// Each may be null (not installed); the entity then skips the call. The proxy
// is the display's object for an entity, opaque to the logic.
struct CGLEEntityCallbacks {
    void* (*createProxy)(CGLEEntity* entity) = nullptr;
    void (*deleteProxy)(void* proxy) = nullptr;
    void (*initProxy)(void* proxy, const CGLEEntityCreator& creator) = nullptr;
    void (*entityCreated)(void* proxy) = nullptr;
    void (*entityDestroyed)(void* proxy) = nullptr;
    void (*entityMoved)(CGLEEntity* entity, const C2DVector& oldPosition) = nullptr;
    void (*taskListLeft)(CGLETaskList* list, uint32_t entityId) = nullptr;
    void (*taskListStarted)(CGLETaskList* list, uint32_t entityId) = nullptr;
    void (*taskExecuted)(CGLETaskList* list, CGLETaskArgs* task, uint32_t entityId) = nullptr;
};

// The one set of callbacks of the process; all null at start.
CGLEEntityCallbacks& GetEntityCallbacks();

}  // namespace EGL
