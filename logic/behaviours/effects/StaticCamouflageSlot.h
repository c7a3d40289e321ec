#pragma once

#include "logic/behaviours/heroes/CamouflageBehavior.h"
#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"

#include <cstdint>

namespace GGL {

// A static entity that counts as camouflaged for every player its owner does
// not call friendly: the display asks through the camouflage slot. No props
// of its own and no saved fields beyond the base's.
class CStaticCamouflageSlot : public EGL::CGLEBehavior, public ICamouflageSlot {
public:
    static constexpr uint32_t ClassId = 0x3E2178AD;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // Keeps the entity id and registers the slot.
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const EGL::CGLEBehaviorProps* /*props*/) override {}
    // Hidden from the asking player (1-8) unless the owner is friendly to it; the second answer stays false.
    void GetArgs(SSlotArgsCamouflage* args) override;

    static const QN::CFieldInfo* GetFieldTable() { return EGL::CGLEBehavior::GetFieldTable(); }
};

}  // namespace GGL
