/*
 * Creates, destroys and configures lights, and keeps the plugin registry that adds data to them.
 * Light memory comes from the engine's free list, and plugin data, including the clump membership,
 * lies in the same block as the light, so it is usable only between plugin initialization and
 * deinitialization.
 */
#include "render/world/objects/RpLight.h"

#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpObjectModules.h"

#include <cmath>

namespace {

constexpr uint32_t LightHint = RwHintLifetimeObject | 0x12;

RwPluginRegistry g_lightRegistry = RwPluginRegistryOf(sizeof(RpLight));

// A light has nothing to update when its frame changes.
RwObjectHasFrame* LightSync(RwObjectHasFrame* object) {
    return object;
}

}  // namespace

RpLight* LightCreate(int32_t kind) {
    RwFreeList* list = RpLightFreeList();
    if (!list)
        return nullptr;
    auto* light = static_cast<RpLight*>(g_rwEngineInstance->freeListAlloc(list, LightHint));
    if (!light) {
        RpWorldErrorSet(RwErrNoMemory);
        return nullptr;
    }
    light->object.object = RwObject{RpObjectTypeLight, uint8_t(kind), rpLIGHTLIGHTATOMICS | rpLIGHTLIGHTWORLD, 0,
                                    nullptr};
    // A link pointing at itself belongs to no list.
    light->object.lFrame = RwLLLink{&light->object.lFrame, &light->object.lFrame};
    light->object.sync = LightSync;
    light->radius = 0.0f;
    const RwRGBAReal white = {1.0f, 1.0f, 1.0f, 1.0f};
    RpLightSetColor(light, &white);
    light->minusCosAngle = 0.0f;
    RwLinkListInitialize(&light->tieList);
    light->inWorld = RwLLLink{&light->inWorld, &light->inWorld};
    // One behind the engine's counter, so a new light does not look already handled in the current
    // pass; a counter of 0 gives 65535.
    light->lightFrame = uint16_t(g_rwEngineInstance->lightFrame - 1);
    // No frame is attached yet, so on failure returning the memory is enough.
    if (!RwPluginRegistryInitObject(&g_lightRegistry, light)) {
        g_rwEngineInstance->freeListFree(list, light);
        return nullptr;
    }
    return light;
}

RwBool LightDestroy(RpLight* light) {
    // A clump must not keep a link to a light that is gone.
    if (RpClumpMembership* membership = RpLightGetClumpMembership(light); membership && membership->clump)
        RpClumpRemoveLight(membership->clump, light);
    // Must come after the clump removal, which still uses the membership held in plugin data.
    RwPluginRegistryDeinitObject(&g_lightRegistry, light);
    RwObjectSetFrame(&light->object, nullptr);
    g_rwEngineInstance->freeListFree(RpLightFreeList(), light);
    return 1;
}

RpLight* RpLightSetColor(RpLight* light, const RwRGBAReal* color) {
    light->color = *color;
    // Exact comparison that ignores alpha: 0.5, 0.5, 0.5 is grey, 0.5, 0.5, 0.4 is not.
    const bool grey = color->red == color->green && color->red == color->blue;
    if (grey)
        light->object.object.privateFlags |= RpLightPrivateGrey;
    else
        light->object.object.privateFlags &= uint8_t(~RpLightPrivateGrey);
    return light;
}

float RpLightGetConeAngle(const RpLight* light) {
    // The limits below keep rounding errors out of acos, which would return NaN beyond 1. A stored
    // 0 gives a quarter turn, pi/2.
    const float cosine = -light->minusCosAngle;
    if (cosine >= 1.0f)
        return 0.0f;
    if (cosine <= -1.0f)
        return float(M_PI);
    return std::acos(cosine);
}

RpClumpMembership* RpLightGetClumpMembership(RpLight* light) {
    // A negative offset means the membership plugin is not registered for lights.
    const int32_t offset = LightGetPluginOffset(RpPluginIdClumpMembership);
    if (offset < 0)
        return nullptr;
    return reinterpret_cast<RpClumpMembership*>(reinterpret_cast<char*>(light) + offset);
}

int32_t LightRegisterPlugin(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                            RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB) {
    return RwPluginRegistryAddPlugin(&g_lightRegistry, size, pluginID, constructCB, destructCB, copyCB);
}

int32_t LightGetPluginOffset(uint32_t pluginID) {
    return RwPluginRegistryGetPluginOffset(&g_lightRegistry, pluginID);
}

const RwPluginRegistry* LightGetRegistry() {
    return &g_lightRegistry;
}
