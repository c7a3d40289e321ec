#pragma once

#include "render/core/RwPlugin.h"

#include <cstdint>

struct RwStream;

// The extension chunk (type 3) of an object: one sub-chunk per plug-in with
// data, its header naming the plug-in id and the data's length. Errors are
// raised with the common codes (0x8000001a read, 0x8000001c write).

// Reads the extension chunk (what the core's RwPluginRegistryReadDataChunks
// reaches once installed): each sub-chunk goes to its plug-in's read
// callback or is skipped; then every always callback runs in registration
// order. A sub-chunk longer than what is left of the chunk fails. Null on
// failure.
const RwPluginRegistry* RpRegistryReadDataChunks(const RwPluginRegistry* registry, RwStream* stream,
                                                 void* object);
// Writes the extension chunk: a sub-chunk per plug-in with write and size
// callbacks and a positive size, in registration order. Null on failure.
const RwPluginRegistry* RwPluginRegistryWriteDataChunks(const RwPluginRegistry* registry, RwStream* stream,
                                                        const void* object);
// The extension chunk's length without its own header.
int32_t RwPluginRegistryGetSize(const RwPluginRegistry* registry, const void* object);
// Reads past an extension chunk sub-chunk by sub-chunk; null on failure.
const RwPluginRegistry* RwPluginRegistrySkipDataChunks(const RwPluginRegistry* registry, RwStream* stream);
// The registry when the plug-in's rights callback answers a positive value.
const RwPluginRegistry* RwPluginRegistryInvokeRights(const RwPluginRegistry* registry, uint32_t pluginID,
                                                     void* object, uint32_t extraData);
int32_t RwPluginRegistrySetStreamAlwaysCallBack(RwPluginRegistry* registry, uint32_t pluginID,
                                                RwPluginDataChunkAlwaysCallBack callback);
int32_t RwPluginRegistrySetStreamRightsCallBack(RwPluginRegistry* registry, uint32_t pluginID,
                                                RwPluginDataChunkRightsCallBack callback);

// Installs the readers above as the engine core's plug-in stream service.
void RpPluginDataChunksInstall();
