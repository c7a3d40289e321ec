#pragma once

#include <cstdint>

namespace EGL {

class ISlot;

// What the display writes about an entity: identity, kind and placement.
struct CEntityDisplayIdentity {
    uint32_t id = 0;
    uint32_t type = 0;
    uint32_t model = 0;
    float x = 0.0f;
    float y = 0.0f;
};

struct CEntityInfo {
    uint32_t type = 0;
    uint32_t id = 0;
    int32_t player = 0;
    uint32_t model = 0;
};

struct CEntityPlacement {
    float x = 0.0f;
    float y = 0.0f;
    float orientation = 0.0f;
    float scale = 0.0f;
    uint32_t numberOfAuras = 0;
};

// The read-only view the display has of an entity.
class IEntityDisplay {
public:
    virtual ~IEntityDisplay() = default;
    // The slot object registered under the index; null when none (or out of range).
    virtual ISlot* GetBehaviorSlot(uint32_t index) const = 0;
    virtual void GetDisplayIdentity(CEntityDisplayIdentity& out) const = 0;
    virtual void GetEntityInfo(CEntityInfo& out) const = 0;
    virtual void GetPlacement(CEntityPlacement& out) const = 0;
    virtual int32_t GetDisplayReserved() const { return 0; }
    // Extra data the display asks for by a key; null for keys the entity does not know.
    virtual const void* GetDisplayData(uint32_t /*key*/) const { return nullptr; }
};

// Walks the display views of entities; Current is null before the first
// Next and at the end. It must not outlive a change of what it walks.
class IEntityDisplayIterator {
public:
    virtual ~IEntityDisplayIterator() = default;
    virtual bool Next() = 0;
    virtual void Reset() = 0;
    virtual IEntityDisplay* Current() const = 0;
};

}  // namespace EGL
