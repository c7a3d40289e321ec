#pragma once

#include "core/Event.h"
#include "logic/interfaces/events/SyncEventIds.h"

#include <cstdint>

namespace GGL {

// Lets an entity fade to a target alpha (0-254); handled by its alpha-blending behaviour.
class CEventStartAlphaBlending : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x199C7D73;

    CEventStartAlphaBlending(int32_t targetAlpha, float fraction)
        : QN::CEvent(SyncEvents::StartAlphaBlending), alpha(targetAlpha), value(fraction) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }

    int32_t alpha = 0;
    float value = 0.0f;
};

}  // namespace GGL
