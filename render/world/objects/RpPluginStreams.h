/*
 * Declares how a plug-in attaches stream callbacks to an extension it has registered. The general
 * setters take any registry, and the functions for single object types call them with their own.
 * The plug-in is registered first, then its callbacks are set, and only then are objects streamed.
 */
#pragma once

#include "render/core/RwPlugin.h"

#include <cstdint>

// The stream callbacks of a registered extension of the world objects: each
// answers the extension's offset, or -1 when the id is not registered.
int32_t RpRegistrySetStreamCallbacks(RwPluginRegistry* registry, uint32_t pluginID,
                                     RwPluginDataChunkReadCallBack readCB, RwPluginDataChunkWriteCallBack writeCB,
                                     RwPluginDataChunkGetSizeCallBack getSizeCB);
// The callback runs after all sub-chunks have been read, even when the stream held none for this
// plug-in; an answer of 0 makes the read fail.
int32_t RpRegistrySetStreamAlwaysCallBack(RwPluginRegistry* registry, uint32_t pluginID,
                                          RwPluginDataChunkAlwaysCallBack callback);
// The rights callback grants only with a positive answer; 0 and negative values refuse.
int32_t RpRegistrySetStreamRightsCallBack(RwPluginRegistry* registry, uint32_t pluginID,
                                          RwPluginDataChunkRightsCallBack callback);

// Each call sets read, write and size together, so passing null for one removes it.
int32_t AtomicSetStreamCallbacks(uint32_t pluginID, RwPluginDataChunkReadCallBack readCB,
                                 RwPluginDataChunkWriteCallBack writeCB, RwPluginDataChunkGetSizeCallBack getSizeCB);
int32_t AtomicSetStreamAlwaysCallBack(uint32_t pluginID, RwPluginDataChunkAlwaysCallBack callback);
int32_t AtomicSetStreamRightsCallBack(uint32_t pluginID, RwPluginDataChunkRightsCallBack callback);
int32_t ClumpSetStreamCallbacks(uint32_t pluginID, RwPluginDataChunkReadCallBack readCB,
                                RwPluginDataChunkWriteCallBack writeCB, RwPluginDataChunkGetSizeCallBack getSizeCB);
int32_t ClumpSetStreamAlwaysCallBack(uint32_t pluginID, RwPluginDataChunkAlwaysCallBack callback);
int32_t LightSetStreamCallbacks(uint32_t pluginID, RwPluginDataChunkReadCallBack readCB,
                                RwPluginDataChunkWriteCallBack writeCB, RwPluginDataChunkGetSizeCallBack getSizeCB);
int32_t MaterialSetStreamCallbacks(uint32_t pluginID, RwPluginDataChunkReadCallBack readCB,
                                   RwPluginDataChunkWriteCallBack writeCB,
                                   RwPluginDataChunkGetSizeCallBack getSizeCB);
int32_t MaterialSetStreamAlwaysCallBack(uint32_t pluginID, RwPluginDataChunkAlwaysCallBack callback);
