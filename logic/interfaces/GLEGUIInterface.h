#pragma once

#include <cstdint>

namespace EGL {

// What the GUI reads of the logic, by entity id. Every call runs under the
// logic's floating-point mode; an id that names no entity gives the neutral
// answer (false, 0, 0.0 or null).
class IGLEGUIInterface {
public:
    virtual ~IGLEGUIInterface() = default;
    virtual bool GetEntityPosition(uint32_t id, float& x, float& y, float& orientation) = 0;
    virtual int32_t GetEntityPlayer(uint32_t id) = 0;
    // The id of the name in the entity type table; 0 when unknown.
    virtual uint32_t GetEntityTypeByName(const char* name) = 0;
    virtual uint32_t GetEntityType(uint32_t id) = 0;
    virtual float GetEntityDistance(uint32_t id, float x, float y) = 0;
    // Null for an id that is not in the entity type table.
    virtual const char* GetEntityTypeName(uint32_t type) = 0;
    virtual int32_t GetEntityHealth(uint32_t id) = 0;
    virtual bool IsEntityIDValid(uint32_t id) = 0;
    // True for no entity and for a dying one (entity state 0x10003).
    virtual bool IsEntityDeadOrMissing(uint32_t id) = 0;
    virtual bool IsEntityInCategory(uint32_t id, uint32_t category) = 0;
    virtual bool IsPlayerPresent(int32_t player) = 0;
    virtual uint32_t GetCurrentTurn() = 0;
};

}  // namespace EGL
