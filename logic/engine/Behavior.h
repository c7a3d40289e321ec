#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"
#include "logic/engine/EntityManager.h"

#include <cstdint>

namespace EGL {

class CGLEBehaviorProps;
class CGLEEntity;
class CMovingEntity;

// The base of every behaviour: an ability of one entity, made from the
// behaviour props of its type, owned and deleted by its entity. It registers
// its handlers with the entity in AddHandlers (again after loading, since
// handlers are not saved) and reads its props, which it never owns.
class CGLEBehavior : public QN::IObject {
public:
    // Stores the entity id; derived classes register their handlers and slot.
    virtual void AddHandlers(uint32_t entityId);
    // Keeps the props and takes their settings.
    virtual void SetProps(const CGLEBehaviorProps* props);
    // The same after a saved game was loaded.
    virtual void SetPropsAfterLoad(const CGLEBehaviorProps* props) { SetProps(props); }
    // Takes over the state of the same behaviour of an entity this one replaces.
    virtual void CopyStateFrom(CGLEEntity* /*oldEntity*/) {}
    // Called once when the entity is destroyed, with Destroy's flag.
    virtual void OnEntityDestroyed(bool /*keepLinks*/) {}

    // The entity of "EntityID" in the store; null when it is gone.
    CGLEEntity* GetEntity() const { return GetEntityByID(entityId); }
    // The same as a moving entity; null when it is none.
    CMovingEntity* GetMovingEntity() const;

    uint32_t GetSlotIndex() const { return slotIndex; }
    void SetSlotIndex(uint32_t index) { slotIndex = index; }
    uint32_t GetEntityID() const { return entityId; }

    // "SlotIndex", "EntityID"; embedded first in every behaviour's table.
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t slotIndex = 0;  // the behaviour's index among its entity's behaviours
    uint32_t entityId = 0;
};

// The behaviour of an object read from a saved entity; null for null and for
// objects of other classes.
CGLEBehavior* AsBehavior(QN::IObject* object);

}  // namespace EGL
