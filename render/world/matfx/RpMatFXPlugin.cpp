/*
 * Hooks the material effects plug-in into the engine, materials, atomics and world sectors, and
 * turns effects on for single atomics and sectors. RpMatFXPluginAttach registers the callbacks and
 * keeps the offsets it gets in the shared State behind Plugin(); the enable and query functions
 * find their flags through those offsets. A material carries a pointer to an effect block, while
 * an atomic or sector carries one flag word. The first engine start creates the free list of
 * blocks and the Direct3D 9 side, and the stop that brings the count back to zero takes both down.
 */
#include "render/core/RpWorldObjectServices.h"
#include "render/core/RwEngine.h"
#include "render/core/RwFreeList.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9WorldDriver.h"
#include "render/world/matfx/MatFXD3D9.h"
#include "render/world/matfx/RpMatFXInternal.h"
#include "render/world/matfx/RpMatFXStream.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpAtomicPlugins.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/objects/RpPluginStreams.h"
#include "render/world/sectors/RpWorld.h"

using namespace RpMatFXInternal;

namespace {

constexpr uint32_t ListHint = RpPluginIdMatFX | RwHintLifetimeEngine;
constexpr uint32_t BlocksPerList = 128;

// The Direct3D 9 effect pipelines, capabilities and shaders.
bool D3D9SetUp() {
    return RpMatFXD3D9Setup() != 0;
}

void D3D9TearDown() {
    RpMatFXD3D9Teardown();
}

void* MatFXEngineStart(void* instance, int32_t, int32_t) {
    State& plugin = Plugin();
    if (plugin.starts == 0) {
        plugin.blocks = RwFreeListCreate(sizeof(RpMatFXMaterialData), BlocksPerList, alignof(RpMatFXMaterialData), ListHint);
        // The list comes first, and `||` skips the Direct3D set-up when it could not be made. If
        // the set-up fails, the list is given back and `starts` stays 0, so a later start tries
        // both again.
        if (!plugin.blocks || !D3D9SetUp()) {
            if (plugin.blocks)
                RwFreeListDestroy(plugin.blocks);
            plugin.blocks = nullptr;
            return nullptr;
        }
    }
    ++plugin.starts;
    return instance;
}

void* MatFXEngineStop(void* instance, int32_t, int32_t) {
    State& plugin = Plugin();
    // After two starts, the first stop only lowers the count to 1; the second one tears down.
    if (--plugin.starts == 0)
        D3D9TearDown();
    if (plugin.blocks && plugin.starts == 0) {
        RwFreeListDestroy(plugin.blocks);
        plugin.blocks = nullptr;
    }
    return instance;
}

// Null means no effect block; MaterialCopy and the stream's write and size callbacks test for it.
void* MaterialConstruct(void* object, int32_t, int32_t) {
    DataOf(static_cast<RpMaterial*>(object)) = nullptr;
    return object;
}

void* MaterialDestruct(void* object, int32_t, int32_t) {
    ReleaseBlock(static_cast<RpMaterial*>(object));
    return object;
}

// `slot` belongs to `to` and has its kind from RpMatFXMaterialSetEffectKind, so only the data is
// filled in here.
void CopySlot(RpMaterial* to, const RpMatFXSlot& from, RpMatFXSlot& slot) {
    switch (from.kind) {
    case SlotBump:
        // The whole bump map struct is copied, pointers included, so its textures need one more
        // reference for their second owner. Without it, releasing one material could free textures
        // the other still uses.
        slot.data.bumpMap = from.data.bumpMap;
        AddRef(from.data.bumpMap.bumpedTexture);
        AddRef(from.data.bumpMap.texture);
        break;
    case SlotEnv:
        if (from.data.envMap.texture)
            RpMatFXMaterialSetEnvTexture(to, from.data.envMap.texture);
        slot.data.envMap.frame = from.data.envMap.frame;
        slot.data.envMap.useFrameBufferAlpha = from.data.envMap.useFrameBufferAlpha;
        slot.data.envMap.coef = from.data.envMap.coef;
        break;
    case SlotDual:
        if (from.data.dual.texture)
            RpMatFXMaterialSetDualTexture(to, from.data.dual.texture);
        slot.data.dual.srcBlendMode = from.data.dual.srcBlendMode;
        slot.data.dual.dstBlendMode = from.data.dual.dstBlendMode;
        break;
    case SlotUV:
        slot.data.uvTransform = from.data.uvTransform;
        break;
    default:
        break;
    }
}

void* MaterialCopy(void* destination, const void* source, int32_t, int32_t) {
    const RpMatFXMaterialData* from = DataOf(static_cast<const RpMaterial*>(source));
    if (!from)
        return destination;
    auto* to = static_cast<RpMaterial*>(destination);
    // Gives the destination the source's slot layout first, because the loop below pairs slots by
    // index.
    if (!RpMatFXMaterialSetEffectKind(to, from->kind))
        return nullptr;
    RpMatFXMaterialData* data = DataOf(to);
    for (int32_t i = 0; i < 2; ++i) {
        RpMatFXSlot& slot = data->slot[i];
        // The same kind may have left the destination's own bump textures in place.
        if (from->slot[i].kind == SlotBump) {
            // CopySlot overwrites both pointers, so the old references have to be dropped before
            // it runs.
            if (slot.data.bumpMap.bumpedTexture)
                RwTextureDestroy(slot.data.bumpMap.bumpedTexture);
            if (slot.data.bumpMap.texture)
                RwTextureDestroy(slot.data.bumpMap.texture);
        }
        CopySlot(to, from->slot[i], slot);
    }
    return destination;
}

int32_t* FlagAt(void* object, int32_t offset) {
    return reinterpret_cast<int32_t*>(static_cast<char*>(object) + offset);
}

// Serves as both constructor and destructor of the flag word, which owns nothing.
void* FlagClear(void* object, int32_t offset, int32_t) {
    *FlagAt(object, offset) = 0;
    return object;
}

void* FlagCopy(void* destination, const void* source, int32_t offset, int32_t) {
    // Only a set flag is carried over; a clear source leaves the destination's word as it was.
    if (*FlagAt(const_cast<void*>(source), offset))
        *FlagAt(destination, offset) = 1;
    return destination;
}

// The shared flag reader ends in a bool instead of the size argument, because it must know whether
// to enable effects on an atomic or on a sector. AtomicRead and SectorRead supply that answer.
RwStream* AtomicRead(RwStream* stream, int32_t length, void* object, int32_t offset, int32_t) {
    return RpMatFXFlagStreamRead(stream, length, object, offset, true);
}

RwStream* SectorRead(RwStream* stream, int32_t length, void* object, int32_t offset, int32_t) {
    return RpMatFXFlagStreamRead(stream, length, object, offset, false);
}

}  // namespace

RwBool RpMatFXPluginAttach() {
    State& plugin = Plugin();
    plugin = State{};
    if (RwEngineRegisterPlugin(0, RpPluginIdMatFX, MatFXEngineStart, MatFXEngineStop) < 0)
        return 0;
    plugin.materialOffset = MaterialRegisterPlugin(sizeof(RpMatFXMaterialData*), RpPluginIdMatFX, MaterialConstruct,
                                                   MaterialDestruct, MaterialCopy);
    if (plugin.materialOffset < 0 ||
        MaterialSetStreamCallbacks(RpPluginIdMatFX, RpMatFXMaterialStreamRead, RpMatFXMaterialStreamWrite,
                                   RpMatFXMaterialStreamGetSize) < 0)
        return 0;
    plugin.atomicOffset = RpAtomicRegisterPlugin(4, RpPluginIdMatFX, FlagClear, FlagClear, FlagCopy);
    if (plugin.atomicOffset < 0 ||
        AtomicSetStreamCallbacks(RpPluginIdMatFX, AtomicRead, RpMatFXFlagStreamWrite, RpMatFXFlagStreamGetSize) < 0)
        return 0;
    // World sectors exist only once the world plug-in has installed their registry.
    if (!RpWorldObjects().worldSectorRegistry)
        return 1;
    plugin.sectorOffset = RpWorldSectorRegisterPlugin(4, RpPluginIdMatFX, FlagClear, FlagClear, FlagCopy);
    if (plugin.sectorOffset < 0 ||
        RpWorldSectorRegisterPluginStream(RpPluginIdMatFX, SectorRead, RpMatFXFlagStreamWrite,
                                          RpMatFXFlagStreamGetSize) < 0)
        return 0;
    return 1;
}

RpAtomic* RpMatFXAtomicEnableEffects(RpAtomic* atomic) {
    // Without a pipeline to hand out, the atomic keeps the one it has but still gets its flag.
    if (RwPipeline* pipeline = RpMatFXD3D9AtomicPipeline())
        atomic->pipeline = pipeline;
    if (Plugin().atomicOffset >= 0)
        *FlagAt(atomic, Plugin().atomicOffset) = 1;
    return atomic;
}

RpWorldSector* RpMatFXWorldSectorEnableEffects(RpWorldSector* sector) {
    if (RwPipeline* pipeline = RpMatFXD3D9WorldSectorPipeline())
        sector->pipeline = pipeline;
    if (Plugin().sectorOffset >= 0)
        *FlagAt(sector, Plugin().sectorOffset) = 1;
    return sector;
}

RwBool RpMatFXAtomicQueryEffects(const RpAtomic* atomic) {
    return Plugin().atomicOffset >= 0 ? *FlagAt(const_cast<RpAtomic*>(atomic), Plugin().atomicOffset) : 0;
}

// Attaching can succeed without registering sectors, so the offset is tested before it is used.
RwBool RpMatFXWorldSectorQueryEffects(const RpWorldSector* sector) {
    return Plugin().sectorOffset >= 0 ? *FlagAt(const_cast<RpWorldSector*>(sector), Plugin().sectorOffset) : 0;
}
