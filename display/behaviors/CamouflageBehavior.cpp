/*
 * Asks the logic slot how the viewing player sees the unit. The answer picks the model at creation
 * and sets the opacity on later turns; a change of hiding only flags the entity, because the model
 * is chosen in OnCreate alone.
 */
#include "display/behaviors/CamouflageBehavior.h"

#include "display/Entity.h"
#include "display/GlobalsBase.h"
#include "display/RenderSettings.h"
#include "display/behaviors/LogicSlot.h"
#include "display/props/DisplayBehaviorProps.h"

#include <algorithm>

namespace GD {

namespace {

int32_t ViewingPlayer() {
    // Player 0 is assumed while there are no display globals or render settings.
    const ED::CGlobalsBaseEx* globals = ED::GetDisplayGlobals();
    return globals && globals->renderSettings ? globals->renderSettings->GetViewingPlayer() : 0;
}

}  // namespace

void CCamouflageBehavior::OnCreate(ED::CEntity& entity, const ED::CBehaviorProps& props,
                                   ED::SEntityCreation& creation) {
    m_entity = &entity;
    m_props = dynamic_cast<const CCamouflageBehaviorProps*>(&props);
    m_slot = ED::FindLogicSlotOf<Slot>(entity, props);
    bool seeThrough = false;
    Ask(m_camouflaged, seeThrough);
    if (m_camouflaged && m_props)
        creation.modelId = m_props->camouflageModel;
}

void CCamouflageBehavior::Ask(bool& camouflaged, bool& seeThrough) const {
    camouflaged = seeThrough = false;
    if (!m_slot)
        return;
    GGL::SSlotArgsCamouflage args;
    // Set before GetArgs, since the answer depends on who asks.
    args.askingPlayer = ViewingPlayer();
    m_slot->GetArgs(&args);
    camouflaged = args.hiddenFromPlayer;
    seeThrough = args.askerIsOwner;
}

void CCamouflageBehavior::Update() {
    if (!m_slot)
        return;
    bool camouflaged = false;
    bool seeThrough = false;
    Ask(camouflaged, seeThrough);
    // Clamped so that the cast to uint8_t cannot wrap: 300 becomes 255, not 44.
    const int32_t alpha = seeThrough && m_props ? std::clamp(m_props->camouflageAlpha, 0, 255) : 255;
    m_entity->SetAlpha(uint8_t(alpha));
    // m_camouflaged keeps the state the entity was built with, so the flag is set again on each
    // update while the two differ.
    if (camouflaged != m_camouflaged)
        m_entity->SetFlags(m_entity->GetFlags() | ED::CEntity::FlagRebuild);
}

}  // namespace GD
