#pragma once

#include "display/EntityBehavior.h"
#include "logic/interfaces/slots/CamouflageSlot.h"

namespace GD {

class CCamouflageBehaviorProps;

// Camouflage as the viewing player sees it: a unit hidden from the viewer is
// built with the props' camouflage model; one its own player sees through
// is drawn at "CamouflageAlpha", others opaque. When hiding starts or ends
// the entity is marked for rebuilding, so that the visible-entity manager
// makes it anew with the other model. Without a slot it does nothing.
class CCamouflageBehavior final : public ED::IDisplayBehavior {
public:
    static constexpr uint32_t ClassId = 0x26C048ED;
    using Slot = GGL::ICamouflageSlot;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void OnCreate(ED::CEntity& entity, const ED::CBehaviorProps& props, ED::SEntityCreation& creation) override;
    void UpdateTurn(int32_t, float) override { Update(); }
    void Resync(int32_t, float) override { Update(); }

    bool IsCamouflaged() const { return m_camouflaged; }

private:
    // Asks the slot for the viewing player: camouflaged and see-through.
    void Ask(bool& camouflaged, bool& seeThrough) const;
    void Update();

    ED::CEntity* m_entity = nullptr;
    const CCamouflageBehaviorProps* m_props = nullptr;
    Slot* m_slot = nullptr;
    bool m_camouflaged = false;
};

}  // namespace GD
