/*
 * Decides which logic effects get a display effect and drives those that do. Each Update flips a
 * generation mark, has Collect stamp the entries whose logic effects pass the tests, then sweeps
 * the map: unstamped entries are erased with their effects, and the rest get their effect made if
 * they lack one and updated. Render draws what the last Update left. The functions at the end
 * gather the sources from the globals for callers that pass none.
 */
#include "display/effects/VisibleEffectManager.h"

#include "core/ClassFactory.h"
#include "core/IDManager.h"
#include "display/GlobalsBase.h"
#include "display/GlobalsLogic.h"
#include "display/Landscape.h"
#include "display/LandscapeRegions.h"
#include "display/RenderSettings.h"
#include "display/ResourceManager.h"
#include "display/VisibleRegionGrid.h"
#include "display/World.h"
#include "logic/interfaces/EffectDisplay.h"
#include "logic/interfaces/GLEEffectsDisplay.h"
#include "logic/interfaces/PlayerExplorationView.h"
#include "logic/interfaces/DisplayTables.h"

#include <algorithm>
#include <cmath>

namespace ED {

namespace {

CDEVisibleEffectManager* g_manager = nullptr;

// The index of the region or cell holding a coordinate; -1 below 0 or for
// a coordinate too large to index.
int32_t IndexOf(float coordinate, float size) {
    // A coordinate of 6500 lies in region 2 (6500 / 3200 = 2.03) and in cell 65.
    const float index = std::trunc(coordinate / size);
    // The range is tested on the float because converting one that does not fit an integer is
    // undefined; a NaN fails both comparisons and gives -1 too.
    return index >= 0.0f && index < 65536.0f ? static_cast<int32_t>(index) : -1;
}

// Whether the global effects show the type.
bool IsGlobalType(uint32_t type, const SVisibleEffectSources& sources) {
    // Type 0 in globalTypes marks a name that was not found, so without the first test a logic
    // effect of type 0 would match it.
    return type != 0 && std::find(sources.globalTypes.begin(), sources.globalTypes.end(), type) !=
                            sources.globalTypes.end();
}

}  // namespace

CDEVisibleEffectManager::CDEVisibleEffectManager() {
    // The manager constructed last is the one that can be reached.
    g_manager = this;
}

CDEVisibleEffectManager::~CDEVisibleEffectManager() {
    m_entries.clear();
    // A newer manager may have taken the place, and its registration must survive this one's end.
    if (g_manager == this)
        g_manager = nullptr;
}

CDEVisibleEffectManager* GetVisibleEffectManager() {
    return g_manager;
}

IEffect* CDEVisibleEffectManager::GetEffect(uint32_t effectId) const {
    const auto found = m_entries.find(effectId);
    return found == m_entries.end() ? nullptr : found->second.effect.get();
}

void CDEVisibleEffectManager::Update(int32_t turn, float time) {
    Update(turn, time, VisibleEffectSourcesFromGlobals());
}

void CDEVisibleEffectManager::Update(int32_t turn, float time, const SVisibleEffectSources& sources) {
    // One bit is enough: the sweep leaves only entries stamped with the current value, so after
    // the flip all of them count as old until Collect stamps them again.
    m_generation = !m_generation;
    Collect(sources);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        SEntry& entry = it->second;
        if (entry.generation != m_generation) {
            it = m_entries.erase(it);
            continue;
        }
        // A failed creation leaves the entry without an effect, and it is tried again in each
        // update while the entry lasts.
        if (!entry.effect)
            entry.effect = Create(entry.effectId, sources);
        // The switch stops only the updates; entries are still collected, effects still made, and
        // Render does not look at it.
        if (entry.effect && !(sources.switches & SwitchEffectsOff))
            entry.effect->Update(turn, time);
        ++it;
    }
}

void CDEVisibleEffectManager::Render(float time) {
    for (auto& [id, entry] : m_entries) {
        if (entry.effect)
            entry.effect->Render(time);
    }
}

// The region test (for effects with a place) and the fog test.
bool CDEVisibleEffectManager::IsShown(float x, float y, const SVisibleEffectSources& sources) const {
    // Effects at (0, 0) still take the fog test below, at cell (0, 0).
    if (x != 0.0f || y != 0.0f) {
        const int32_t regionX = IndexOf(x, RegionSize);
        const int32_t regionY = IndexOf(y, RegionSize);
        // Outside the landscape's regions there is no frame mark to read.
        if (regionX < 0 || regionY < 0 || regionX >= sources.regionsAcross || regionY >= sources.regionsDown ||
            regionX >= CVisibleRegionGrid::MaxRegions || regionY >= CVisibleRegionGrid::MaxRegions)
            return false;
        // A region whose stamp is lower than the frame's was last marked in an earlier frame.
        if (sources.regions &&
            sources.regions->GetRegionStamp(regionX, regionY) < sources.regions->GetFrameStamp())
            return false;
    }
    if (!(sources.switches & SwitchFogOfWarOff) && sources.seenNow) {
        const int32_t cellX = IndexOf(x, CellSize);
        const int32_t cellY = IndexOf(y, CellSize);
        if (cellX < 0 || cellY < 0 || !sources.seenNow->Get(static_cast<uint32_t>(cellX), static_cast<uint32_t>(cellY)))
            return false;
    }
    return true;
}

void CDEVisibleEffectManager::Collect(const SVisibleEffectSources& sources) {
    // Returning here stamps nothing, so the sweep in Update then removes every entry.
    if (!sources.effects || sources.regionsAcross <= 0 || sources.regionsDown <= 0)
        return;
    // The area spans the whole landscape in world units: 4 regions across reach to 12800.
    const std::unique_ptr<EGL::IGLEEffectIDIterator> ids = sources.effects->CreateAreaIterator(
        0.0f, 0.0f, static_cast<float>(sources.regionsAcross) * RegionSize,
        static_cast<float>(sources.regionsDown) * RegionSize);
    while (ids && ids->Next()) {
        const uint32_t id = ids->Current();
        const EGL::IEffectDisplay* logic = sources.effects->GetEffectDisplay(id);
        if (!logic || IsGlobalType(logic->GetDisplayEffectType(), sources))
            continue;
        uint32_t startTurn = 0;
        int32_t duration = 0;
        EGL::C2DVector position;
        logic->GetDisplayTimeAndPosition(startTurn, duration, position);
        if (!IsShown(position.x, position.y, sources))
            continue;
        // A new id gets an empty entry here, while a known one keeps its display effect and only
        // has its stamp renewed.
        SEntry& entry = m_entries[id];
        entry.effectId = id;
        entry.generation = m_generation;
    }
}

std::unique_ptr<IEffect> CDEVisibleEffectManager::Create(uint32_t effectId, const SVisibleEffectSources& sources) const {
    EGL::IEffectDisplay* logic = sources.effects ? sources.effects->GetEffectDisplay(effectId) : nullptr;
    if (!logic || !sources.types)
        return nullptr;
    const uint32_t type = logic->GetDisplayEffectType();
    // The type is the index into the props table, which may be shorter than the type or have gaps.
    if (type >= sources.types->props.size() || !sources.types->props[type])
        return nullptr;
    const CEffectProps& props = *sources.types->props[type];
    if (props.effectClass == 0)
        return nullptr;
    QN::IObject* object = QN::GetClassFactory()->CreateObject(props.effectClass);
    // When the object is not an IEffect the cast gives null and the pointer owns nothing, so the
    // object has to be deleted by hand.
    std::unique_ptr<IEffect> effect(dynamic_cast<IEffect*>(object));
    if (!effect) {
        delete object;
        return nullptr;
    }
    // Must come before Init, where the effects read their resources, world and landscape from the
    // context.
    effect->SetContext(sources.context);
    effect->Init(logic, props);
    return effect;
}

SEffectContext EffectContextFromGlobals() {
    SEffectContext context;
    if (const CGlobalsBaseEx* globals = GetDisplayGlobals()) {
        context.resources = globals->resourceManager;
        context.world = globals->world ? globals->world->GetEngineWorld() : nullptr;
    }
    if (const CGlobalsLogicEx* logic = GetLogicGlobals())
        context.landscape = logic->landscapeDisplay;
    return context;
}

SVisibleEffectSources VisibleEffectSourcesFromGlobals() {
    SVisibleEffectSources sources;
    sources.context = EffectContextFromGlobals();
    if (const CGlobalsBaseEx* globals = GetDisplayGlobals()) {
        sources.types = static_cast<const GGlue::CEffectsDisplayTable*>(globals->effectTypesView);
        // Without the id manager the types stay 0, and no effect is held back as a global one.
        if (sources.types && sources.types->ids)
            for (size_t i = 0; i < GlobalEffectTypeNames.size(); ++i)
                sources.globalTypes[i] = sources.types->ids->GetIDByName(GlobalEffectTypeNames[i]);
        if (globals->renderSettings)
            sources.switches = globals->renderSettings->GetSwitches();
        sources.regions = globals->visibleRegionGrid;
    }
    if (const CGlobalsLogicEx* logic = GetLogicGlobals()) {
        sources.effects = logic->effectsDisplay;
        // The logic's regions are preferred and the displayed landscape is the fallback; with
        // neither, the counts stay 0 and Collect finds nothing.
        if (logic->landscapeRegions) {
            sources.regionsAcross = logic->landscapeRegions->GetRegionsAcross();
            sources.regionsDown = logic->landscapeRegions->GetRegionsDown();
        } else if (logic->landscapeDisplay) {
            sources.regionsAcross = logic->landscapeDisplay->GetRegionsAcross();
            sources.regionsDown = logic->landscapeDisplay->GetRegionsDown();
        }
        // Without a viewing player seenNow stays empty, which turns the fog test off.
        if (logic->viewingPlayer)
            sources.seenNow = logic->viewingPlayer->GetExplorationView().visible;
    }
    return sources;
}

}  // namespace ED
