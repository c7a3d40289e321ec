/*
 * Provides two single-node pipelines, one for atomics and one for world sectors, and installs them
 * as the defaults. Opening builds them together with the light slots and shader support; closing
 * undoes this, also after an open that failed half way. Beside that, stream callbacks save an
 * object's own pipeline as two words and read such words back into a global pair, and sector
 * plugin registration is passed on to the registry.
 */
#include "render/core/d3d9/RwD3D9WorldDriver.h"

#include "render/core/RpWorldObjectServices.h"
#include "render/core/RpWorldSectorServices.h"
#include "render/core/RwPipeline.h"
#include "render/core/RwPlugin.h"
#include "render/core/RwStream.h"
#include "render/core/RwWorldServices.h"
#include "render/core/d3d9/RwD3D9AtomicAllInOne.h"
#include "render/core/d3d9/RwD3D9Instancing.h"
#include "render/core/d3d9/RwD3D9Lights.h"
#include "render/core/d3d9/RwD3D9Shaders.h"
#include "render/core/d3d9/RwD3D9WorldSectorAllInOne.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t ExtensionBytes = 8;

RwPipeline* g_atomicPipeline = nullptr;
RwPipeline* g_sectorPipeline = nullptr;
// Holds the words of the latest extension read, shared by the world and sector callbacks, so a
// later read overwrites them.
uint32_t g_lastRead[2] = {0, 0};

// An object without a pipeline of its own, or whose pipeline has plugin ID 0, reports 0 bytes.
int32_t ExtensionSize(const void* object) {
    const RwPipeline* pipeline = object ? RpWorldSectors().ownPipeline(object) : nullptr;
    return pipeline && pipeline->pluginId != 0 ? ExtensionBytes : 0;
}

RwStream* WriteExtension(RwStream* stream, const void* object) {
    const RwPipeline* pipeline = RpWorldSectors().ownPipeline(object);
    if (!pipeline)
        return stream;
    // The low byte goes first whatever the host order, as ReadExtension expects: 0x0120 is stored
    // as 20 01 00 00.
    uint8_t bytes[ExtensionBytes];
    const uint32_t words[2] = {pipeline->pluginId, pipeline->reserved};
    for (int i = 0; i < 2; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = uint8_t(words[i] >> (8 * b));
    return RwStreamWrite(stream, bytes, ExtensionBytes);
}

// Reads the words that fit the sub-chunk and skips what its length leaves, so
// the stream stays in step with the chunks behind.
RwStream* ReadExtension(RwStream* stream, int32_t length) {
    const uint32_t total = uint32_t(length);
    // A length of 12 reads both words and skips 4 bytes; a length of 6 reads one word, skips 2
    // bytes and leaves the second word as an earlier read set it.
    const uint32_t words = std::min<uint32_t>(total / 4, 2);
    for (uint32_t i = 0; i < words; ++i) {
        uint8_t bytes[4];
        if (RwStreamRead(stream, bytes, 4) != 4)
            return nullptr;
        g_lastRead[i] = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                        uint32_t(bytes[3]) << 24;
    }
    const uint32_t rest = total - words * 4;
    if (rest > 0 && !RwStreamSkip(stream, rest))
        return nullptr;
    return stream;
}

// The first step that fails ends the chain and the half-built pipeline is destroyed, so callers
// get a complete one or null.
RwPipeline* BuildPipeline(RwNodeDefinition* node) {
    RwPipeline* pipeline = RwPipelineCreate();
    if (!pipeline)
        return nullptr;
    pipeline->pluginId = RwD3D9PipelinePluginId;
    if (!RwPipelineLock(pipeline) || !RwPipelineAddNodes(pipeline, nullptr, node, nullptr) ||
        !RwPipelineUnlock(pipeline)) {
        RwPipelineDestroy(pipeline);
        return nullptr;
    }
    return pipeline;
}

// The default-pipeline slots are dereferenced in this driver only while this holds.
bool PipelinesOpen() {
    return RwPipelineModuleOpenCount() > 0;
}

}  // namespace

// Answers -1 while no sector registry is set, so the registry has to exist before plugins are
// added.
int32_t RpWorldSectorRegisterPlugin(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                                    RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB) {
    RwPluginRegistry* registry = RpWorldObjects().worldSectorRegistry;
    return registry ? RwPluginRegistryAddPlugin(registry, size, pluginID, constructCB, destructCB, copyCB) : -1;
}

int32_t RpWorldSectorRegisterPluginStream(uint32_t pluginID, RwPluginDataChunkReadCallBack readCB,
                                          RwPluginDataChunkWriteCallBack writeCB,
                                          RwPluginDataChunkGetSizeCallBack getSizeCB) {
    RwPluginRegistry* registry = RpWorldObjects().worldSectorRegistry;
    return registry ? RwPluginRegistrySetStreamCallbacks(registry, pluginID, readCB, writeCB, getSizeCB) : -1;
}

RwStream* PipelineExtWrite(RwStream* stream, int32_t, const void* object, int32_t, int32_t) {
    return WriteExtension(stream, object);
}

int32_t PipelineExtSize(const void* object, int32_t, int32_t) {
    return ExtensionSize(object);
}

RwStream* SectorPipelineExtWrite(RwStream* stream, int32_t, const void* sector, int32_t, int32_t) {
    return WriteExtension(stream, sector);
}

int32_t SectorPipelineExtSize(const void* sector, int32_t, int32_t) {
    return ExtensionSize(sector);
}

// The object is ignored: the words go to g_lastRead, where RpPipelineExtLastRead finds them, and
// no pipeline is attached.
RwStream* WorldPipelineExtRead(RwStream* stream, int32_t length, void*, int32_t, int32_t) {
    return ReadExtension(stream, length);
}

RwStream* SectorPipelineExtRead(RwStream* stream, int32_t length, void*, int32_t, int32_t) {
    return ReadExtension(stream, length);
}

void RpPipelineExtLastRead(uint32_t* pluginId, uint32_t* pluginData) {
    *pluginId = g_lastRead[0];
    *pluginData = g_lastRead[1];
}

// Gives null when there is no current world, its info cannot be had or it has no render callback;
// otherwise the result is the callback's own.
RpWorldSector* WorldSectorRenderDispatch(RpWorldSector* sector) {
    RpWorldInfo world{};
    if (!RpCurrentWorld() || !RpWorldSectors().worldInfo(RpCurrentWorld(), &world) || !world.renderCallBack)
        return nullptr;
    return world.renderCallBack(sector);
}

// Null goes back to the pipeline built by WorldDriverOpen. While the pipeline module is closed the
// call does nothing.
void RpAtomicDefaultPipelineSet(RwPipeline* pipeline) {
    if (PipelinesOpen())
        *RwPipelineDefaultAtomic() = pipeline ? pipeline : g_atomicPipeline;
}

void RpWorldSectorDefaultPipelineSet(RwPipeline* pipeline) {
    if (PipelinesOpen())
        *RwPipelineDefaultWorldSector() = pipeline ? pipeline : g_sectorPipeline;
}

RwPipeline* RwD3D9AtomicPipeline() {
    return g_atomicPipeline;
}

RwPipeline* RwD3D9WorldSectorPipeline() {
    return g_sectorPipeline;
}

// The steps are chained on `ok`, so the first failure skips the rest and falls through to a single
// clean-up. Clearing both defaults first means a failed build does not leave an earlier pipeline
// installed.
RwBool WorldDriverOpen() {
    if (!PipelinesOpen())
        return 0;
    *RwPipelineDefaultAtomic() = nullptr;
    *RwPipelineDefaultWorldSector() = nullptr;
    g_atomicPipeline = BuildPipeline(RwD3D9GetAtomicAllInOneNode());
    bool ok = g_atomicPipeline != nullptr;
    if (ok)
        *RwPipelineDefaultAtomic() = g_atomicPipeline;
    ok = ok && RwD3D9LightSlotsOpen();
    if (ok)
        RwD3D9ShaderSupportOpen();
    if (ok) {
        g_sectorPipeline = BuildPipeline(RwD3D9GetWorldSectorAllInOneNode());
        ok = g_sectorPipeline != nullptr;
        if (ok)
            *RwPipelineDefaultWorldSector() = g_sectorPipeline;
    }
    if (!ok) {
        WorldDriverClose();
        return 0;
    }
    return 1;
}

// Goes through the parts in the reverse of their opening order. Each default is cleared before its
// pipeline is destroyed, so that drawing cannot pick up a dead one. After a failed open either
// pipeline may still be null here.
void WorldDriverClose() {
    if (PipelinesOpen())
        *RwPipelineDefaultWorldSector() = nullptr;
    RwPipelineDestroy(g_sectorPipeline);
    g_sectorPipeline = nullptr;
    RwD3D9ReleaseDynamicGeometry();
    RwD3D9ShaderCacheClear();
    RwD3D9LightSlotsRelease();
    if (PipelinesOpen())
        *RwPipelineDefaultAtomic() = nullptr;
    RwPipelineDestroy(g_atomicPipeline);
    g_atomicPipeline = nullptr;
}
