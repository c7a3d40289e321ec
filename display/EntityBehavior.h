#pragma once

#include "logic/interfaces/DisplayEntityProps.h"

#include <cstdint>

namespace ED {

class CEntity;
struct SEntityCreation;

// A display behaviour as a display entity drives it: made by class id from
// its props' "Class", told of the entity before and after the entity's Init,
// then updated each frame the entity is updated. Times are game seconds,
// turns logic turns. The entity owns its behaviours.
class IDisplayBehavior : public IBehavior {
public:
    // Before the entity's Init; may change the creation record (its model id).
    virtual void OnCreate(CEntity& /*entity*/, const CBehaviorProps& /*props*/, SEntityCreation& /*creation*/) {}
    // After the entity's Init.
    virtual void Init(CEntity& /*entity*/, const CBehaviorProps& /*props*/) {}
    // The entity is in the same turn as at its last update.
    virtual void UpdateFrame(int32_t /*turn*/, float /*time*/) {}
    // The turn advanced by one.
    virtual void UpdateTurn(int32_t /*turn*/, float /*time*/) {}
    // The turn jumped (skipped turns, or time went back).
    virtual void Resync(int32_t /*turn*/, float /*time*/) {}
};

}  // namespace ED
