#pragma once

#include <cstdint>

struct RpClump;

namespace ED {

// A display entity: the visible counterpart of one logic entity, holding the
// clone of its type's model. The display entity classes derive from it; the
// visible-entity manager owns them.
class CEntity {
public:
    virtual ~CEntity() = default;
    // The logic entity's id (serial << 16 | slot).
    virtual uint32_t GetEntityID() const = 0;
    // The model instance, an engine clump the entity owns; null without one.
    virtual RpClump* GetModelInstance() const = 0;
};

}  // namespace ED
