/*
 * Declares the GUI's read access to the world, where entities are named by id and answers are
 * taken at the moment of the call.
 */
#pragma once

#include "logic/interfaces/GLEGUIInterface.h"

namespace EGL {

// The world's GUI adapter; it keeps nothing and reads the current world.
class CGLEGUIInterface final : public IGLEGUIInterface {
public:
    // The outputs are written only when the answer is true.
    bool GetEntityPosition(uint32_t id, float& x, float& y, float& orientation) override;
    int32_t GetEntityPlayer(uint32_t id) override;
    uint32_t GetEntityTypeByName(const char* name) override;
    uint32_t GetEntityType(uint32_t id) override;
    float GetEntityDistance(uint32_t id, float x, float y) override;
    const char* GetEntityTypeName(uint32_t type) override;
    int32_t GetEntityHealth(uint32_t id) override;
    bool IsEntityIDValid(uint32_t id) override;
    // True also for an id without an entity, so it is no plain opposite of a state test.
    bool IsEntityDeadOrMissing(uint32_t id) override;
    bool IsEntityInCategory(uint32_t id, uint32_t category) override;
    bool IsPlayerPresent(int32_t player) override;
    uint32_t GetCurrentTurn() override;
};

}  // namespace EGL
