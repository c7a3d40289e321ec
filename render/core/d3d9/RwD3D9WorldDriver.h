#pragma once

#include "render/core/RwPlugin.h"
#include "render/core/RwTypes.h"

#include <cstdint>

struct RpWorldSector;
struct RwPipeline;
struct RwStream;

// The back end's share of the world plugin: plugin data and stream callbacks
// on world sectors, the pipeline extension (plugin 31) of worlds, atomics and
// sectors, the dispatch of sector rendering to the current world, the default
// atomic and world-sector pipelines and the world module's driver open and
// close. Registrations answer an offset or -1. Rendering thread only.

constexpr uint32_t RpPluginIdPipelineExtension = 31;
// The plugin id of the back end's own pipelines.
constexpr uint32_t RwD3D9PipelinePluginId = 2;

int32_t RpWorldSectorRegisterPlugin(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                                    RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB);
int32_t RpWorldSectorRegisterPluginStream(uint32_t pluginID, RwPluginDataChunkReadCallBack readCB,
                                          RwPluginDataChunkWriteCallBack writeCB,
                                          RwPluginDataChunkGetSizeCallBack getSizeCB);

// The extension's payload: the plugin id and plugin data of the object's own
// pipeline, 8 bytes, written only when it has one whose plugin id is not 0.
RwStream* PipelineExtWrite(RwStream* stream, int32_t length, const void* object, int32_t offset, int32_t size);
int32_t PipelineExtSize(const void* object, int32_t offset, int32_t size);
RwStream* SectorPipelineExtWrite(RwStream* stream, int32_t length, const void* sector, int32_t offset,
                                 int32_t size);
int32_t SectorPipelineExtSize(const void* sector, int32_t offset, int32_t size);
// Read and not applied. Exactly `length` bytes are consumed; null on a short read.
RwStream* WorldPipelineExtRead(RwStream* stream, int32_t length, void* object, int32_t offset, int32_t size);
RwStream* SectorPipelineExtRead(RwStream* stream, int32_t length, void* sector, int32_t offset, int32_t size);
// The last words read by either reader (scratch; for inspection only).
void RpPipelineExtLastRead(uint32_t* pluginId, uint32_t* pluginData);

// Calls the current world's sector-render callback; null without a world or callback.
RpWorldSector* WorldSectorRenderDispatch(RpWorldSector* sector);

// Null restores the back end's own pipeline. Need the pipeline module open.
void RpAtomicDefaultPipelineSet(RwPipeline* pipeline);
void RpWorldSectorDefaultPipelineSet(RwPipeline* pipeline);
// The back end's own pipelines while the world module is open, else null.
RwPipeline* RwD3D9AtomicPipeline();
RwPipeline* RwD3D9WorldSectorPipeline();

// Builds the default pipelines and opens the light slots and the shader
// support; a failure closes again and answers false.
RwBool WorldDriverOpen();
void WorldDriverClose();
