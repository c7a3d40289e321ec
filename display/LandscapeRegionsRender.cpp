/*
 * Draws the visible landscape regions pass by pass: ground, water, shore waves, fog of war, ice,
 * decals and the shadow projection. Each pass walks the entries of the visibility grid, skips
 * entries outside the region table and draws the parts of a region that exist. The passes open and
 * close their shared effect once around the loop, not once per region. RenderShadowProjection and
 * RenderFogOfWar are linked through m_shadowInFogPass: the first either draws the shadow at once
 * or leaves it to the second, so it has to run earlier in the frame.
 */
#include "display/LandscapeRegions.h"

#include "display/GlobalsBase.h"
#include "display/NamedEffects.h"
#include "display/RenderSettings.h"
#include "display/decals/TerrainDecals.h"
#include "display/fog/LandscapeFogOfWar.h"
#include "display/shadow/ShadowCoverage.h"
#include "display/shadow/ShadowMap.h"
#include "display/water/WaterRegion.h"
#include "display/water/WaterShoreWaves.h"
#include "core/IDList.h"
#include "platform/devices/d3d9/Types.h"
#include "render/core/d3d9/RwD3D9Transforms.h"
#include "render/ext/Effect.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"

#include <utility>

namespace ED {

namespace {

// Pass numbers within the terrain effect; RenderTerrain moves from the first to the second when
// there is snow.
constexpr uint32_t TerrainPass = 0;
constexpr uint32_t SnowTerrainPass = 5;

// Null while the display globals or their engine are missing, so callers test the result before
// use.
QNRw::IEffects* Effects() {
    const CGlobalsBaseEx* globals = GetDisplayGlobals();
    return globals && globals->engine ? globals->engine->effects.get() : nullptr;
}

const CRenderSettingsEx* Settings() {
    const CGlobalsBaseEx* globals = GetDisplayGlobals();
    return globals ? globals->renderSettings : nullptr;
}

// Guards the unchecked lookup rx + ry * 24: without it an entry at (24, 0) would give index 24,
// which is the slot of region (0, 1). Passing the test does not mean the region has terrain or
// water, so the parts are still tested for null.
bool InTable(const CVisibleRegionGrid::SEntry& entry) {
    return entry.regionX >= 0 && entry.regionY >= 0 && entry.regionX < CLandscapeRegions::MaxRegions &&
           entry.regionY < CLandscapeRegions::MaxRegions;
}

}  // namespace

// Calls the function in grid order with the entry and its water, so callbacks need neither a range
// check nor a null check.
template <class F>
void CLandscapeRegions::ForEachVisibleWater(const CVisibleRegionGrid& visible, F function) const {
    for (const CVisibleRegionGrid::SEntry& entry : visible.GetEntries()) {
        if (!InTable(entry))
            continue;
        IWaterRegion* water = GetWaterRegion(entry.regionX, entry.regionY);
        if (water && water->HasWater())
            function(entry, *water);
    }
}

void CLandscapeRegions::RenderTerrain(const CVisibleRegionGrid& visible) {
    const CRenderSettingsEx* settings = Settings();
    // Without render settings the ground is drawn free of snow.
    const float snow = settings ? settings->GetSnowStatusClamped() : 0.0f;
    QNRw::IEffects* effects = Effects();
    const uint32_t id = GetDisplayEffect(EDisplayEffect::LandscapeTerrain);
    QNRw::CEffect* effect = effects && id != 0 ? effects->GetHandleAt(id).Get() : nullptr;
    if (effect == nullptr)
        return;
    RwD3D9SetTransformCached(D3D9::D3DTS_WORLD, nullptr);
    // The parameter keeps 1.0, sent whenever it is looked up.
    m_lightScale->LookupByName(effect, "LightScale");
    const bool fixedFunction = effects->UsesFixedFunction();
    // Paired with ApplyFixedFunctionLighting at the end, which runs even when the effect does not
    // begin, so the scaled lighting does not outlast this pass.
    if (fixedFunction)
        effects->ApplyScaledFixedFunctionLighting(1.0f);
    if (effect->Begin()) {
        if (effect->GetCurrentPass() != static_cast<int32_t>(TerrainPass))
            effect->BeginPass(TerrainPass);
        // Snow above 0 switches from pass 0 to pass 5 before the first region, so all regions
        // share one pass. The pass argument given to Render stays 0 either way; the snow value
        // tells the regions the difference.
        if (snow > 0.0f && effect->GetCurrentPass() != static_cast<int32_t>(SnowTerrainPass))
            effect->BeginPass(SnowTerrainPass);
        for (const CVisibleRegionGrid::SEntry& entry : visible.GetEntries()) {
            if (!InTable(entry))
                continue;
            if (ITerrainRegion* terrain = GetTerrainRegion(entry.regionX, entry.regionY))
                terrain->Render(0, snow, entry.mask);
        }
        effect->End();
    }
    if (fixedFunction)
        effects->ApplyFixedFunctionLighting();
}

void CLandscapeRegions::RenderWater(const CVisibleRegionGrid& visible) {
    // EndWater belongs to a successful BeginWater only, hence the early return.
    if (!CWaterRegion::BeginWater())
        return;
    ForEachVisibleWater(visible, [](const CVisibleRegionGrid::SEntry&, IWaterRegion& water) { water.Render(); });
    CWaterRegion::EndWater();
}

void CLandscapeRegions::RenderShoreWaves(const CVisibleRegionGrid& visible) {
    // The regions with shore waves are gathered first, so that the effect is not begun for a view
    // that has none.
    m_shoreWaves.clear();
    ForEachVisibleWater(visible, [this](const CVisibleRegionGrid::SEntry& entry, IWaterRegion& water) {
        if (water.HasShoreWaves())
            m_shoreWaves.push_back(entry);
    });
    const CGlobalsBaseEx* globals = GetDisplayGlobals();
    CWaterShoreWaves* shoreWaves = globals ? globals->waterShoreWaves : nullptr;
    // Begin stands last in the condition: it runs only when there is something to draw, and its
    // success leads to End.
    if (!m_shoreWaves.empty() && shoreWaves && shoreWaves->Begin()) {
        for (const CVisibleRegionGrid::SEntry& entry : m_shoreWaves)
            if (IWaterRegion* water = GetWaterRegion(entry.regionX, entry.regionY))
                water->RenderShoreWaves();
        shoreWaves->End();
    }
    m_shoreWaves.clear();
}

// With the shadow projection left to it, the pass multiplies the terrain by
// the shadow map as well; when it cannot, the projection is drawn first.
void CLandscapeRegions::RenderFogOfWar(const CVisibleRegionGrid& visible) {
    // Reading the flag also clears it, so a shadow left to this pass is used up once and not drawn
    // again by a later call.
    const bool shadow = std::exchange(m_shadowInFogPass, false);
    if (!m_fogOfWar) {
        if (shadow)
            ProjectShadow(visible);
        return;
    }
    m_fogOfWar->Update(visible);
    const CGlobalsBaseEx* globals = GetDisplayGlobals();
    // Stays null when no shadow was left over, which keeps BeginWithShadow from being called.
    IShadowMap* map = shadow && globals ? globals->shadowMap : nullptr;
    const bool withShadow = map && m_fogOfWar->BeginWithShadow(*map);
    // The projection opens a pass of its own on the shadow map, so it has to be finished before
    // the plain fog pass begins. If that fog pass then fails to begin, the shadow is on the ground
    // already.
    if (!withShadow) {
        if (shadow)
            ProjectShadow(visible);
        if (!m_fogOfWar->Begin())
            return;
    }
    // The shadow stage only on the ground its casters can darken; the plain
    // pass only where the fog darkens (elsewhere it multiplies by one).
    const CShadowCoverage* coverage = withShadow ? map->GetCoverage() : nullptr;
    // Uses coverage without a null test, so it may be handed only to the branch that has checked
    // it.
    const ITerrainRegion::GroundFilter covered = [coverage](const float min[3], const float max[3]) {
        return coverage->Touches(min, max);
    };
    const ITerrainRegion::GroundFilter darkened = [this](const float min[3], const float max[3]) {
        return m_fogOfWar->Darkens(min, max);
    };
    const ITerrainRegion::RunStart selectPass = [this](bool kept) { m_fogOfWar->SelectShadowPass(kept); };
    for (const CVisibleRegionGrid::SEntry& entry : visible.GetEntries()) {
        if (!InTable(entry))
            continue;
        if (ITerrainRegion* terrain = GetTerrainRegion(entry.regionX, entry.regionY)) {
            // Three cases. With known casters, a patch they touch is drawn in the shadow pass, a
            // patch that is only fogged in the plain pass, and a patch with neither is left out.
            // With a shadow map that gives no coverage, all ground goes through the shadow pass.
            // With empty coverage or no shadow, only fogged ground is drawn.
            if (coverage && !coverage->IsEmpty()) {
                terrain->DrawGroundSplit(covered, selectPass, darkened);
            } else if (withShadow && !coverage) {
                m_fogOfWar->SelectShadowPass(true);
                terrain->DrawAll();
            } else {
                if (withShadow)
                    m_fogOfWar->SelectShadowPass(false);
                terrain->DrawGround(darkened);
            }
        }
        IWaterRegion* water = GetWaterRegion(entry.regionX, entry.regionY);
        if (water && water->HasWater()) {
            // The terrain before may have left the shadow pass selected; water is drawn with the
            // fog alone.
            if (withShadow)
                m_fogOfWar->SelectShadowPass(false);
            water->DrawAll();
        }
    }
    m_fogOfWar->End();
}

void CLandscapeRegions::CollectFrozenWaterTypes(const CVisibleRegionGrid& visible, std::set<int32_t>& types) {
    const CRenderSettingsEx* settings = Settings();
    // Without ice the set is left as it was; the negated comparison also returns for a NaN status.
    // Otherwise types are added, and one shared by several regions appears once.
    if (!settings || !(settings->GetIceStatus() > 0.0f))
        return;
    ForEachVisibleWater(visible, [&types](const CVisibleRegionGrid::SEntry&, IWaterRegion& water) {
        water.CollectFrozenTypes(types);
    });
}

// Does not look at the ice status as CollectFrozenWaterTypes does, so the caller decides whether
// ice is drawn at all.
void CLandscapeRegions::RenderIce(const CVisibleRegionGrid& visible, int32_t waterType) {
    ForEachVisibleWater(visible, [waterType](const CVisibleRegionGrid::SEntry&, IWaterRegion& water) {
        water.RenderIce(waterType);
    });
}

void CLandscapeRegions::RenderDecals(const CVisibleRegionGrid& visible, int32_t kind) {
    // EndKind is reached only after BeginKind has accepted the kind.
    if (!m_decals || !m_decals->BeginKind(kind))
        return;
    for (const CVisibleRegionGrid::SEntry& entry : visible.GetEntries()) {
        if (InTable(entry))
            m_decals->RenderRegion(kind, entry.regionX, entry.regionY);
    }
    m_decals->EndKind(kind);
}

bool CLandscapeRegions::FogPassTakesShadow() const {
    // A wrong yes would lose the shadow, as nothing else draws it once it is left over; missing
    // settings therefore count as no. A yes is still not final, since RenderFogOfWar draws the
    // projection itself if the combined pass does not begin.
    const CRenderSettingsEx* settings = Settings();
    return settings && !(settings->GetSwitches() & (SwitchLandscapeOff | SwitchFogOfWarOff)) && m_fogOfWar &&
           m_fogOfWar->CanTakeShadow();
}

// The shadow map multiplies the ground the fog-of-war pass multiplies again
// after the water: when that pass follows, it takes the map along in one
// pass over the ground instead of two (the water over shadowed ground is
// then darkened with it).
void CLandscapeRegions::RenderShadowProjection(const CVisibleRegionGrid& visible) {
    // Assigned on every call, so a flag left standing by a frame without a fog pass is replaced
    // here.
    m_shadowInFogPass = FogPassTakesShadow();
    if (!m_shadowInFogPass)
        ProjectShadow(visible);
}

// The visible terrain once more under the shadow map's projection: where
// the map tells where its casters fall, only the ground under them (the
// rest of the map is white and would change nothing).
void CLandscapeRegions::ProjectShadow(const CVisibleRegionGrid& visible) {
    const CGlobalsBaseEx* globals = GetDisplayGlobals();
    IShadowMap* map = globals ? globals->shadowMap : nullptr;
    const CShadowCoverage* coverage = map ? map->GetCoverage() : nullptr;
    // BeginProjection is tried last, so it is not opened when there is nothing to darken. Null
    // coverage is not the same as empty coverage: it means the extent is unknown, and the terrain
    // is then drawn whole.
    if (!map || (coverage && coverage->IsEmpty()) || !map->BeginProjection())
        return;
    RwD3D9SetTransformCached(D3D9::D3DTS_WORLD, nullptr);
    const ITerrainRegion::GroundFilter covered = [coverage](const float min[3], const float max[3]) {
        return coverage->Touches(min, max);
    };
    for (const CVisibleRegionGrid::SEntry& entry : visible.GetEntries()) {
        if (!InTable(entry))
            continue;
        ITerrainRegion* terrain = GetTerrainRegion(entry.regionX, entry.regionY);
        if (terrain && coverage)
            terrain->DrawGround(covered);
        else if (terrain)
            terrain->DrawAll();
    }
    map->EndProjection();
}

}  // namespace ED
