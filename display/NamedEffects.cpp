/*
 * Holds one static entry for each effect that the display refers to by name, tied to the effect
 * system's id list. Callers pass an enum value, which indexes the array directly.
 */
#include "display/NamedEffects.h"

#include "core/IDList.h"
#include "render/ext/Effects.h"

#include <iterator>

namespace ED {

namespace {

// In the order of EDisplayEffect.
QN::CStaticIDEntry g_displayEffects[] = {
    {QNRw::GetEffectIDList(), "LandscapeIce"},
    {QNRw::GetEffectIDList(), "LandscapeWater"},
    {QNRw::GetEffectIDList(), "LandscapeWaterFoW"},
    {QNRw::GetEffectIDList(), "LandscapeTerrain"},
    {QNRw::GetEffectIDList(), "Synchronizer"},
    {QNRw::GetEffectIDList(), "Aura"},
    {QNRw::GetEffectIDList(), "TwoPassBlur"},
    {QNRw::GetEffectIDList(), "OcclusionEffect"},
    {QNRw::GetEffectIDList(), "LandscapeWaterShoreWave"},
    {QNRw::GetEffectIDList(), "ShadowMapPlanarGenerate"},
    {QNRw::GetEffectIDList(), "LandscapeShadowPlanar"},
    {QNRw::GetEffectIDList(), "LandscapeFogOfWar"},
    {QNRw::GetEffectIDList(), "Default"},
    {QNRw::GetEffectIDList(), "SimpleObject"},
    {QNRw::GetEffectIDList(), "SimpleObjectUVAnim"},
    {QNRw::GetEffectIDList(), "SkinnedObject"},
    {QNRw::GetEffectIDList(), "Fallback"},
    {QNRw::GetEffectIDList(), "SimpleObjectEmissive"},
};
// Catches an entry added to only one of the enum and the array. Two swapped entries still pass, so
// the order has to be kept by hand.
static_assert(std::size(g_displayEffects) == static_cast<size_t>(EDisplayEffect::Count));

}  // namespace

// The index is not checked: `Count` is no valid argument.
const QN::CStaticIDEntry& GetDisplayEffect(EDisplayEffect effect) {
    return g_displayEffects[static_cast<uint32_t>(effect)];
}

}  // namespace ED
