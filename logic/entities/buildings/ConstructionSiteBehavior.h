#pragma once

#include "logic/engine/Behavior.h"

#include <cstdint>

namespace EGL {
class CEvent1Entity;
}

namespace GGL {

// Makes a construction site die with its building: the site is told by
// 0x1700D when its link to the building ends, and is killed at once.
class CConstructionSiteBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x0E69FE40;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;

    static const QN::CFieldInfo* GetFieldTable();

private:
    void OnBuildingGone(EGL::CEvent1Entity* event);
};

}  // namespace GGL
