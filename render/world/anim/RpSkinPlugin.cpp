/*
 * Ties skinning into the engine, the geometries and the atomics. RpSkinPluginAttach registers the
 * callbacks and learns the offsets of two slots: a geometry's skin, which it owns, and an atomic's
 * hierarchy, which it only points to. The first engine start creates the record list, the palette
 * block and the pipelines, and the last stop releases them. Stream callbacks pass the data on to
 * the skin stream functions, and after reading, an atomic with a skinned geometry gets its skin
 * pipeline.
 */
#include "render/world/anim/RpSkin.h"

#include "render/core/RpGeometry.h"
#include "render/core/RwEngine.h"
#include "render/core/RwFreeList.h"
#include "render/core/RwMemory.h"
#include "render/core/RwPipeline.h"
#include "render/world/anim/RpSkinD3D9Pipeline.h"
#include "render/world/anim/RpSkinInternal.h"
#include "render/world/anim/RpSkinPalette.h"
#include "render/world/anim/RpSkinStream.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpAtomicPlugins.h"
#include "render/world/objects/RpPluginStreams.h"

#include <cstring>

using namespace RpSkinInternal;

namespace {

constexpr uint32_t FreeListHint = RpSkinPluginId | RwHintLifetimeEngine;
constexpr uint32_t SkinsPerBlock = 20;
// 256 matrices of 64 bytes are 0x4000 bytes; the other 15 are the most that rounding up to a
// 16-byte boundary can use.
constexpr size_t PaletteBytes = 0x400F;  // 256 matrices and room to align them

// Stays negative until registration succeeds; the slot accessors answer null while it does.
int32_t g_geometryOffset = -1;
int32_t g_atomicOffset = -1;
// Counts nested engine starts, so only the outermost start and stop touch the shared resources.
int32_t g_starts = 0;
int32_t g_instanceFlag = 0;
RwFreeList* g_skins = nullptr;
void* g_paletteBlock = nullptr;

// Plug-in data lies inside the object at a byte offset. The const is cast away, so a const object
// still yields a writable slot.
template <typename T>
T* Slot(const void* object, int32_t offset) {
    return reinterpret_cast<T*>(static_cast<char*>(const_cast<void*>(object)) + offset);
}

// Also cleans up after a partly failed start, hence the null tests; clearing the pointers keeps a
// second call from freeing them again.
void ReleaseEngineParts() {
    RpSkinD3D9DestroyPipelines();
    if (g_skins)
        RwFreeListDestroy(g_skins);
    g_skins = nullptr;
    if (g_paletteBlock)
        RwFree(g_paletteBlock);
    g_paletteBlock = nullptr;
}

void* SkinEngineStart(void* instance, int32_t, int32_t) {
    if (g_starts++ > 0)
        return instance;
    // The palette block is about to be new and zeroed, so a record from an earlier run must not
    // match.
    RpSkinPaletteInvalidate();
    // One bit per pipeline type: bit 0 is always set, bit 1 needs the material effects plug-in and
    // bit 2 the type 3 plug-in. With both attached the value is 7.
    uint32_t typeFlags = 1;
    if (PluginAttached(RpSkinMatFXPluginId))
        typeFlags |= 2;
    if (PluginAttached(RpSkinType3PluginId))
        typeFlags |= 4;
    g_skins = RwFreeListCreateAndPreallocate(sizeof(RpSkin), SkinsPerBlock, alignof(RpSkin), 1, nullptr,
                                            FreeListHint);
    g_paletteBlock = RwMalloc(PaletteBytes, FreeListHint);
    if (g_paletteBlock)
        std::memset(g_paletteBlock, 0, PaletteBytes);
    if (!g_skins || !g_paletteBlock || !RpSkinD3D9CreatePipelines(typeFlags)) {
        ReleaseEngineParts();
        // Resets the count raised above, so a later start tries again instead of taking the early
        // return.
        g_starts = 0;
        return nullptr;
    }
    return instance;
}

void* SkinEngineStop(void* instance, int32_t, int32_t) {
    // The first test keeps a stop without a successful start from driving the count below zero.
    if (g_starts > 0 && --g_starts == 0)
        ReleaseEngineParts();
    return instance;
}

void* GeometryConstruct(void* object, int32_t offset, int32_t) {
    *Slot<RpSkin*>(object, offset) = nullptr;
    return object;
}

void* GeometryDestruct(void* object, int32_t offset, int32_t) {
    RpSkin** slot = Slot<RpSkin*>(object, offset);
    // The skin goes with its geometry, so a skin pointer held elsewhere must not be used after
    // this.
    RpSkinDestroy(*slot);
    *slot = nullptr;
    return object;
}

// A copied geometry gets no skin.
void* GeometryCopy(void* destination, const void*, int32_t, int32_t) {
    return destination;
}

RwStream* GeometryRead(RwStream* stream, int32_t length, void* object, int32_t, int32_t) {
    return RpSkinGeometryStreamRead(stream, length, static_cast<RpGeometry*>(object));
}

RwStream* GeometryWrite(RwStream* stream, int32_t, const void* object, int32_t, int32_t) {
    return RpSkinGeometryStreamWrite(stream, static_cast<const RpGeometry*>(object));
}

int32_t GeometrySize(const void* object, int32_t, int32_t) {
    return RpSkinGeometryStreamSize(static_cast<const RpGeometry*>(object));
}

void* AtomicConstruct(void* object, int32_t offset, int32_t) {
    *Slot<RpHAnimHierarchy*>(object, offset) = nullptr;
    return object;
}

// The copy points to the same hierarchy as the source; no hierarchy is duplicated.
void* AtomicCopy(void* destination, const void* source, int32_t offset, int32_t) {
    *Slot<RpHAnimHierarchy*>(destination, offset) = *Slot<RpHAnimHierarchy*>(source, offset);
    return destination;
}

RwStream* AtomicRead(RwStream* stream, int32_t length, void* object, int32_t, int32_t) {
    return RpSkinAtomicLegacyStreamRead(stream, length, static_cast<RpAtomic*>(object));
}

// The atomic never writes the legacy form.
RwStream* AtomicWrite(RwStream* stream, int32_t, const void*, int32_t, int32_t) {
    return stream;
}

int32_t AtomicSize(const void*, int32_t, int32_t) {
    return 0;
}

// Type 2 when material effects are attached and enabled on the atomic.
int32_t TypeAfterReading(const RpAtomic* atomic) {
    const int32_t offset = RpAtomicGetPluginOffset(RpSkinMatFXPluginId);
    // Both tests are needed: the atomic must carry the effects data, and the plug-in must be on
    // the engine for a type 2 pipeline to exist.
    if (offset < 0 || !PluginAttached(RpSkinMatFXPluginId))
        return 1;
    return (*Slot<int32_t>(atomic, offset) & 0xFF) != 0 ? 2 : 1;
}

// Gives a skinned atomic a default type after reading, even if the stream names none. Atomics
// without a skin keep their pipeline.
RwBool AtomicAlways(void* object, int32_t, int32_t) {
    auto* atomic = static_cast<RpAtomic*>(object);
    if (atomic->geometry && RpSkinGeometryGetSkin(atomic->geometry))
        RpSkinAtomicSetType(atomic, TypeAfterReading(atomic));
    return 1;
}

// Here the stream names the type in its extra data. RpSkinAtomicSetType still lowers it to 1 when
// the plug-in it needs is absent.
RwBool AtomicRights(void* object, int32_t, int32_t, uint32_t extraData) {
    auto* atomic = static_cast<RpAtomic*>(object);
    if (atomic->geometry && RpSkinGeometryGetSkin(atomic->geometry))
        RpSkinAtomicSetType(atomic, int32_t(extraData));
    return 1;
}

}  // namespace

RpSkin* RpSkinInternal::TakeRecord() {
    if (!g_skins)
        return nullptr;
    auto* skin = static_cast<RpSkin*>(g_rwEngineInstance->freeListAlloc(g_skins, FreeListHint));
    // Records are reused and may hold old pointers and counts; code that fills only some fields
    // relies on the rest being zero.
    if (skin)
        std::memset(static_cast<void*>(skin), 0, sizeof(*skin));
    return skin;
}

void RpSkinInternal::GiveBack(RpSkin* skin) {
    // Once the engine parts are released there is no list left to return a record to.
    if (g_skins)
        g_rwEngineInstance->freeListFree(g_skins, skin);
}

RpSkin** RpSkinInternal::GeometrySlot(const RpGeometry* geometry) {
    return g_geometryOffset < 0 ? nullptr : Slot<RpSkin*>(geometry, g_geometryOffset);
}

RpHAnimHierarchy** RpSkinInternal::AtomicSlot(const RpAtomic* atomic) {
    return g_atomicOffset < 0 ? nullptr : Slot<RpHAnimHierarchy*>(atomic, g_atomicOffset);
}

RwMatrix* RpSkinInternal::PaletteBuffer() {
    if (!g_paletteBlock)
        return nullptr;
    // Rounds up to a multiple of 16: a block at 0x1008 gives 0x1010. RwFree must get the original
    // pointer, never this one.
    return reinterpret_cast<RwMatrix*>((uintptr_t(g_paletteBlock) + 15) & ~uintptr_t(15));
}

bool RpSkinInternal::PluginAttached(uint32_t pluginId) {
    return RwEngineGetPluginOffset(pluginId) >= 0;
}

RwBool RpSkinPluginAttach() {
    if (RwEngineRegisterPlugin(0, RpSkinPluginId, SkinEngineStart, SkinEngineStop) < 0)
        return 0;
    // AtomicConstruct is passed as the destructor too: the atomic does not own its hierarchy, so
    // clearing the slot is all the teardown needed.
    g_atomicOffset = RpAtomicRegisterPlugin(sizeof(RpHAnimHierarchy*), RpSkinPluginId, AtomicConstruct,
                                            AtomicConstruct, AtomicCopy);
    if (g_atomicOffset < 0 || AtomicSetStreamCallbacks(RpSkinPluginId, AtomicRead, AtomicWrite, AtomicSize) < 0 ||
        AtomicSetStreamAlwaysCallBack(RpSkinPluginId, AtomicAlways) < 0 ||
        AtomicSetStreamRightsCallBack(RpSkinPluginId, AtomicRights) < 0)
        return 0;
    g_geometryOffset = RpGeometryRegisterPlugin(sizeof(RpSkin*), RpSkinPluginId, GeometryConstruct,
                                                GeometryDestruct, GeometryCopy);
    return g_geometryOffset >= 0 &&
           RpGeometryRegisterPluginStream(RpSkinPluginId, GeometryRead, GeometryWrite, GeometrySize) >= 0;
}

RpAtomic* RpSkinAtomicSetHAnimHierarchy(RpAtomic* atomic, RpHAnimHierarchy* hierarchy) {
    RpHAnimHierarchy** slot = AtomicSlot(atomic);
    if (!slot)
        return nullptr;
    *slot = hierarchy;
    return atomic;
}

RpHAnimHierarchy* RpSkinAtomicGetHAnimHierarchy(const RpAtomic* atomic) {
    RpHAnimHierarchy** slot = AtomicSlot(atomic);
    return slot ? *slot : nullptr;
}

RpAtomic* RpSkinAtomicSetType(RpAtomic* atomic, int32_t type) {
    // Types 2 and 3 fall back to plain skinning when their plug-in is missing, so an atomic read
    // from a stream can still be drawn.
    if ((type == 2 && !PluginAttached(RpSkinMatFXPluginId)) || (type == 3 && !PluginAttached(RpSkinType3PluginId)))
        type = 1;
    RwPipeline* pipeline = RpSkinD3D9GetPipeline(type);
    // On failure the atomic keeps the pipeline it had.
    if (!pipeline)
        return nullptr;
    atomic->pipeline = pipeline;
    return atomic;
}

int32_t RpSkinAtomicGetType(const RpAtomic* atomic) {
    const RwPipeline* pipeline = atomic->pipeline;
    // The type is not stored on the atomic but read from its pipeline; 0 means no pipeline or one
    // that belongs to another plug-in.
    return pipeline && pipeline->pluginId == RpSkinPluginId ? int32_t(pipeline->reserved) : 0;
}

void RpSkinSetInstanceFlag(int32_t value) {
    g_instanceFlag = value;
}

int32_t RpSkinGetInstanceFlag() {
    return g_instanceFlag;
}
