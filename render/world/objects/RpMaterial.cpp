/*
 * Creates, shares and destroys materials, whose memory comes from the material free list.
 * MaterialCreate fills in the defaults and then builds the extensions kept in the registry below,
 * and the last RpMaterialDestroy undoes both. The list exists only while the engine is started, so
 * creation answers null before that.
 */
#include "render/world/objects/RpMaterial.h"

#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwTexture.h"
#include "render/world/objects/RpObjectModules.h"

namespace {

constexpr uint32_t MaterialHint = RwHintLifetimeObject | 0x7;

RwPluginRegistry g_materialRegistry = RwPluginRegistryOf(sizeof(RpMaterial));

}  // namespace

RpMaterial* MaterialCreate() {
    RwFreeList* list = RpMaterialFreeList();
    if (!list)
        return nullptr;
    auto* material = static_cast<RpMaterial*>(g_rwEngineInstance->freeListAlloc(list, MaterialHint));
    if (!material) {
        RpWorldErrorSet(RwErrNoMemory);
        return nullptr;
    }
    material->texture = nullptr;
    material->color = RwRGBA{255, 255, 255, 255};
    material->pipeline = nullptr;
    material->surfaceProps = RwSurfaceProperties{1.0f, 1.0f, 1.0f};
    material->refCount = 1;
    // The extension constructors run last, so they see a material whose own fields are set. On
    // failure the entry goes straight back to its list; it holds no texture yet.
    if (!RwPluginRegistryInitObject(&g_materialRegistry, material)) {
        g_rwEngineInstance->freeListFree(list, material);
        return nullptr;
    }
    return material;
}

RwBool RpMaterialDestroy(RpMaterial* material) {
    // A count of 3 becomes 2 and nothing is freed; at 1 the rest runs, extension destructors
    // first, while the texture is still held.
    if (material->refCount > 1) {
        --material->refCount;
        return 1;
    }
    RwPluginRegistryDeinitObject(&g_materialRegistry, material);
    if (material->texture)
        RwTextureDestroy(material->texture);
    g_rwEngineInstance->freeListFree(RpMaterialFreeList(), material);
    return 1;
}

// The new reference is taken before the old one is dropped, so setting the texture the material
// already holds cannot free it: a count of 1 goes to 2 and back to 1.
RpMaterial* MaterialSetTexture(RpMaterial* material, RwTexture* texture) {
    if (texture)
        ++texture->refCount;
    if (material->texture)
        RwTextureDestroy(material->texture);
    material->texture = texture;
    return material;
}

int32_t MaterialRegisterPlugin(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                               RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB) {
    return RwPluginRegistryAddPlugin(&g_materialRegistry, size, pluginID, constructCB, destructCB, copyCB);
}

int32_t MaterialGetPluginOffset(uint32_t pluginID) {
    return RwPluginRegistryGetPluginOffset(&g_materialRegistry, pluginID);
}

const RwPluginRegistry* MaterialGetRegistry() {
    return &g_materialRegistry;
}
