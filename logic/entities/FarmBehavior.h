#pragma once

#include "logic/engine/Behavior.h"

#include <cstdint>

namespace QN {
class CEvent;
}

namespace GGL {

// Opens a farm's eating places (attachment type 21 on its limited
// attachments) when the farm gets a worker, and closes them, sending the
// eaters away, when a worker leaves.
class CFarmBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x6EF4A627;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;

    void OnWorkerAdded(QN::CEvent* event);
    void OnWorkerRemoved(QN::CEvent* event);
};

}  // namespace GGL
