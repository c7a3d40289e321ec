/*
 * Attaches a particle tank to an ordinary atomic through plugin memory and draws it in place of
 * the atomic's usual rendering. Creation allocates the arrays either one after another or
 * interleaved, and records a pointer and stride for each. Users lock an array, write to it and
 * unlock; changes collect in pendingFlags, move to updateFlags on unlock and are consumed by the
 * instance callback at the next draw. The plugin must be registered before the first tank is
 * created, and destroying the atomic frees its tank.
 */
#include "render/world/ptank/RpPTank.h"

#include "render/core/RpGeometry.h"
#include "render/core/RwEngine.h"
#include "render/core/RwEngineAccessors.h"
#include "render/core/RwMemory.h"
#include "render/core/d3d9/RwD3D9RenderState.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpAtomicPlugins.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/ptank/RpPTankD3D9.h"

#include <algorithm>
#include <cstring>

namespace {

// Stays negative until registration succeeds; creation and RpPTankAtomicGetData test it before
// touching plugin memory.
int32_t g_atomicOffset = -1;

// Element sizes in the order of the array table.
constexpr uint32_t SlotFlags[RpPTankSlotCount] = {
    rpPTANKDFLAGPOSITION, rpPTANKDFLAGMATRIX,   rpPTANKDFLAGNORMAL,        rpPTANKDFLAGSIZE,         rpPTANKDFLAGCOLOR,
    rpPTANKDFLAGVTXCOLOR, rpPTANKDFLAG2DROTATE, rpPTANKDFLAGVTX2TEXCOORDS, rpPTANKDFLAGVTX4TEXCOORDS,
};
// Has to keep the same order as SlotFlags: slot 0 is a position of 12 bytes, slot 1 a matrix of
// 64, slot 4 a colour of 4.
constexpr int32_t SlotBytes[RpPTankSlotCount] = {12, 64, 12, 8, 4, 16, 4, 16, 32};

// Returns a reference into the atomic itself, so assigning to it links or unlinks the tank. The
// offset must already be valid.
RpPTankData*& TankOf(RpAtomic* atomic) {
    return *reinterpret_cast<RpPTankData**>(reinterpret_cast<uint8_t*>(atomic) + g_atomicOffset);
}

// The tank's slot for one array bit, or -1 when the value is not exactly one array bit.
int32_t SlotOf(uint32_t arrayFlag) {
    // Compares for equality, so a combination of array bits or a flag for a constant finds no
    // slot.
    for (int32_t slot = 0; slot < RpPTankSlotCount; ++slot)
        if (SlotFlags[slot] == arrayFlag)
            return slot;
    return -1;
}

uint8_t* Aligned16(void* block) {
    const auto address = reinterpret_cast<uintptr_t>(block);
    // An address ending in 8 moves up by 8; the outer remainder keeps an aligned one from moving
    // by 16. The step is at most 15, which the 16 spare bytes of each allocation cover.
    return static_cast<uint8_t*>(block) + ((16 - address % 16) % 16);
}

// One array after another from the first 16-byte boundary, each stride its element size.
void* AllocateArrays(RpPTankTankData* tank, int32_t maxParticles, uint32_t dataFlags) {
    size_t total = 0;
    for (int32_t slot = 0; slot < RpPTankSlotCount; ++slot)
        if (dataFlags & SlotFlags[slot])
            total += size_t(maxParticles) * size_t(SlotBytes[slot]);
    // For 100 particles with position and colour this is 1200 + 400 + 16 bytes, the colours
    // starting 1200 after the positions. Only the first array is certain to be aligned to 16.
    void* block = RwMalloc(total + 16, RpPTankMemoryHint);
    if (!block)
        return nullptr;
    uint8_t* next = Aligned16(block);
    tank->properties.numArrays = 0;
    // Zero marks separate arrays, and RpPTankAtomicLock then reports each array's own stride.
    tank->properties.recordStride = 0;
    for (int32_t slot = 0; slot < RpPTankSlotCount; ++slot) {
        if (!(dataFlags & SlotFlags[slot]))
            continue;
        tank->arrays[slot] = {next, SlotBytes[slot]};
        next += size_t(maxParticles) * size_t(SlotBytes[slot]);
        ++tank->properties.numArrays;
    }
    // The unaligned start is returned because that is the address RwFree needs.
    return block;
}

// One interleaved record per particle; every array's stride is the record's.
void* AllocateRecords(RpPTankTankData* tank, int32_t maxParticles, uint32_t dataFlags) {
    int32_t offsets[RpPTankSlotCount] = {};
    int32_t stride = 0;
    int32_t count = 0;
    for (int32_t slot = 0; slot < RpPTankSlotCount; ++slot)
        if (dataFlags & SlotFlags[slot]) {
            // Each element begins where the previous one ended: position, size and colour lie at
            // 0, 12 and 20 in a record of 24 bytes.
            offsets[slot] = stride;
            stride += SlotBytes[slot];
            ++count;
        }
    if (dataFlags & rpPTANKDFLAGMATRIX)
        stride = (stride + 3) & ~3;
    void* block = RwMalloc(size_t(maxParticles) * size_t(stride) + 16, RpPTankStructureMemoryHint);
    if (!block)
        return nullptr;
    uint8_t* first = Aligned16(block);
    for (int32_t slot = 0; slot < RpPTankSlotCount; ++slot)
        if (dataFlags & SlotFlags[slot])
            tank->arrays[slot] = {first + offsets[slot], stride};
    tank->properties.numArrays = count;
    tank->properties.recordStride = stride;
    return block;
}

void FreeTank(RpAtomic* atomic) {
    RpPTankData*& data = TankOf(atomic);
    if (!data)
        return;
    RpGeometry* geometry = atomic->geometry;
    // The material's link to the texture is dropped before the tank goes.
    if (geometry && geometry->matList.numMaterials > 0)
        MaterialSetTexture(geometry->matList.materials[0], nullptr);
    // The block may come from a custom alloc callback, which must therefore return memory that
    // RwFree can release.
    if (data->block)
        RwFree(data->block);
    RwFree(data);
    // Writes through the reference into the atomic, so a second call finds no tank and returns.
    data = nullptr;
}

void SetDefaultConstants(RpPTankProperties& properties) {
    properties.center[0] = properties.center[1] = 0.0f;
    properties.size[0] = properties.size[1] = 1.0f;
    properties.rotation = 0.0f;
    properties.color = {0, 0, 0, 255};
    for (RpPTankColor& colour : properties.vtxColor)
        colour = {0, 0, 0, 255};
    // The four corners run around the quad's edge, not row by row.
    properties.texCoords[0] = {0, 0};
    properties.texCoords[1] = {0, 1};
    properties.texCoords[2] = {1, 1};
    properties.texCoords[3] = {1, 0};
    RwMatrixSetIdentity(&properties.matrix);
    properties.matrix.flags |= RwMatrixFlagsIdentity;
}

int32_t EngineState(int32_t state) {
    uint32_t value = 0;
    RwEngineGetRenderState(state, &value);
    return int32_t(value);
}

// A null pointer marks an atomic without a tank, which FreeTank and the renderer both rely on.
void* AtomicConstruct(void* object, int32_t offset, int32_t) {
    *reinterpret_cast<RpPTankData**>(static_cast<uint8_t*>(object) + offset) = nullptr;
    return object;
}

void* AtomicDestruct(void* object, int32_t, int32_t) {
    FreeTank(static_cast<RpAtomic*>(object));
    return object;
}

}  // namespace

RwBool RpPTankRegisterPlugin() {
    if (RwEngineRegisterPlugin(4, RpPluginIdPTank, PTankD3D9EngineStart, PTankD3D9EngineStop) < 0)
        return 0;
    g_atomicOffset = RpAtomicRegisterPlugin(int32_t(sizeof(RpPTankData*)), RpPluginIdPTank, AtomicConstruct,
                                            AtomicDestruct, nullptr);
    return g_atomicOffset >= 0 ? 1 : 0;
}

uint32_t RpPTankAdjustDataFlags(uint32_t dataFlags) {
    // A matrix already carries place, scale and turn, so those arrays are dropped; without one,
    // positions are required. Matrix, size and colour become matrix and colour, plus the array
    // layout when none was chosen.
    if (dataFlags & rpPTANKDFLAGMATRIX)
        dataFlags &= ~(rpPTANKDFLAGPOSITION | rpPTANKDFLAGSIZE | rpPTANKDFLAG2DROTATE);
    else
        dataFlags |= rpPTANKDFLAGPOSITION;
    if (!(dataFlags & (rpPTANKDFLAGARRAY | rpPTANKDFLAGSTRUCTURE)))
        dataFlags |= rpPTANKDFLAGARRAY;
    return dataFlags;
}

RpAtomic* RpPTankAtomicCreate(int32_t maxParticles, uint32_t dataFlags, uint32_t platformFlags) {
    const RpPTankCallBacks defaults = {nullptr, PTankD3D9Create, PTankD3D9Instance, PTankD3D9Render};
    // Only this entry adjusts the flags; RpPTankAtomicCreateCustom takes them as they come. The
    // null alloc entry selects the built-in layouts.
    return RpPTankAtomicCreateCustom(maxParticles, RpPTankAdjustDataFlags(dataFlags), platformFlags, &defaults);
}

RpAtomic* RpPTankAtomicCreateCustom(int32_t maxParticles, uint32_t dataFlags, uint32_t platformFlags,
                                    const RpPTankCallBacks* callbacks) {
    if (g_atomicOffset < 0 || maxParticles < 0 || !callbacks)
        return nullptr;
    RpAtomic* atomic = AtomicCreate();
    if (!atomic)
        return nullptr;
    auto* data = static_cast<RpPTankData*>(RwMalloc(sizeof(RpPTankData), RpPTankMemoryHint));
    if (!data) {
        RpAtomicDestroy(atomic);
        return nullptr;
    }
    // Zeroing leaves arrays that are not requested with null data, which is how RpPTankAtomicLock
    // recognises them.
    std::memset(data, 0, sizeof(RpPTankData));
    // The original callback has to be saved before it is replaced, because PTankAtomicRender calls
    // it last.
    data->savedRender = atomic->renderCallBack;
    atomic->renderCallBack = PTankAtomicRender;
    data->maxParticles = maxParticles;
    data->tank.properties.dataFlags = dataFlags;
    data->platformFlags = platformFlags;
    // All bits set, so the first draw instances everything.
    data->updateFlags = 0xFFFFFFFFu;
    data->callbacks = *callbacks;
    // Linked before the arrays are allocated, so that on a later failure RpAtomicDestroy alone
    // also frees the data and block.
    TankOf(atomic) = data;

    RpPTankTankData* tank = &data->tank;
    if (callbacks->alloc)
        data->block = callbacks->alloc(tank, maxParticles, dataFlags, platformFlags);
    else if (dataFlags & rpPTANKDFLAGSTRUCTURE)
        data->block = AllocateRecords(tank, maxParticles, dataFlags);
    else
        data->block = AllocateArrays(tank, maxParticles, dataFlags);
    if (!data->block || (callbacks->create &&
                         callbacks->create(atomic, tank, maxParticles, dataFlags, platformFlags) != 1)) {
        RpAtomicDestroy(atomic);
        return nullptr;
    }
    if (atomic->geometry && atomic->geometry->matList.numMaterials > 0)
        MaterialSetTexture(atomic->geometry->matList.materials[0], nullptr);
    SetDefaultConstants(tank->properties);
    // The blending is the engine's state at the moment of creation, not at drawing; later engine
    // changes do not reach the tank.
    tank->properties.srcBlend = EngineState(rwRENDERSTATESRCBLEND);
    tank->properties.dstBlend = EngineState(rwRENDERSTATEDESTBLEND);
    tank->properties.vertexAlpha = EngineState(rwRENDERSTATEVERTEXALPHAENABLE);
    return atomic;
}

RpPTankData* RpPTankAtomicGetData(RpAtomic* atomic) {
    return atomic && g_atomicOffset >= 0 ? TankOf(atomic) : nullptr;
}

RpPTankProperties* RpPTankAtomicGetProperties(RpAtomic* atomic) {
    RpPTankData* data = RpPTankAtomicGetData(atomic);
    return data ? &data->tank.properties : nullptr;
}

RwBool RpPTankAtomicLock(RpAtomic* atomic, RpPTankArrayLock* lock, uint32_t arrayFlag, uint32_t lockFlags) {
    *lock = {nullptr, 0};
    RpPTankData* data = RpPTankAtomicGetData(atomic);
    const int32_t slot = SlotOf(arrayFlag);
    if (!data || slot < 0 || !data->tank.arrays[slot].data)
        return 0;
    const RpPTankTankData& tank = data->tank;
    *lock = {tank.arrays[slot].data,
             tank.properties.recordStride ? tank.properties.recordStride : tank.arrays[slot].stride};
    // Several arrays can be locked before a single unlock, as their bits accumulate. A lock
    // without the write flag leaves no trace.
    if (lockFlags & rpPTANKLOCKWRITE)
        data->pendingFlags |= arrayFlag | lockFlags;
    return 1;
}

RpAtomic* RpPTankAtomicUnlock(RpAtomic* atomic) {
    RpPTankData* data = RpPTankAtomicGetData(atomic);
    if (!data)
        return nullptr;
    // Until this runs, a draw does not learn of the written arrays.
    data->updateFlags |= data->pendingFlags;
    data->pendingFlags = 0;
    return atomic;
}

RpAtomic* PTankAtomicRender(RpAtomic* atomic) {
    // A copied atomic keeps this callback but has no tank: it draws nothing.
    RpPTankData* data = RpPTankAtomicGetData(atomic);
    if (!data || data->inUse < 1)
        return atomic;
    // The arrays hold no more than the maximum, whatever the user stored.
    const int32_t inUse = std::min(data->inUse, data->maxParticles);
    if (data->callbacks.instance) {
        data->callbacks.instance(atomic, &data->tank, inUse, data->updateFlags);
        // Cleared only after instancing, so an unchanged tank passes no flags next time. Without
        // an instance callback they go on accumulating.
        data->updateFlags = 0;
    }
    // A result other than 1 skips the saved callback, yet the atomic is still returned, so callers
    // do not see the failure.
    if (data->callbacks.render && data->callbacks.render(atomic, &data->tank, inUse) != 1)
        return atomic;
    if (data->savedRender)
        data->savedRender(atomic);
    return atomic;
}
