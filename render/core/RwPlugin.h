#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

struct RwStream;

// Plugin registries. Every kind of engine object has one registry; a module
// registers a block of private data on every object of that kind and gets back
// the block's offset inside the object. Registration works only while no
// engine instance is open. A known id raises 0x80000017 and answers the offset
// it already has. The object's creator runs the constructors in registration
// order (a failing one unwinds the ones before it), its destroyer the
// destructors in reverse order, its copier the copy callbacks in order.
// RwEngineTerm forgets every registration: each registry returns to its base size.
// Offsets are multiples of 4 only: a registry whose blocks hold pointers keeps
// every block size a multiple of 8 so the blocks behind stay aligned.
using RwPluginObjectConstructor = void* (*)(void* object, int32_t offset, int32_t size);
using RwPluginObjectDestructor = void* (*)(void* object, int32_t offset, int32_t size);
using RwPluginObjectCopy = void* (*)(void* destination, const void* source, int32_t offset, int32_t size);
using RwPluginDataChunkReadCallBack = RwStream* (*)(RwStream* stream, int32_t length, void* object,
                                                     int32_t offset, int32_t size);
using RwPluginDataChunkWriteCallBack = RwStream* (*)(RwStream* stream, int32_t length, const void* object,
                                                      int32_t offset, int32_t size);
using RwPluginDataChunkGetSizeCallBack = int32_t (*)(const void* object, int32_t offset, int32_t size);
using RwPluginDataChunkAlwaysCallBack = RwBool (*)(void* object, int32_t offset, int32_t size);
using RwPluginDataChunkRightsCallBack = RwBool (*)(void* object, int32_t offset, int32_t size,
                                                    uint32_t extraData);

struct RwPluginRegistryEntry;

struct RwPluginRegistry {
    int32_t size;         // the object's size with every plugin block
    int32_t baseSize;     // the object's size without plugins
    int32_t maximumSize;  // 0: no limit
    RwPluginRegistryEntry* first;
    RwPluginRegistryEntry* last;
};

// A registry of an object kind of `baseSize` bytes with no plugins.
constexpr RwPluginRegistry RwPluginRegistryOf(int32_t baseSize) {
    return RwPluginRegistry{baseSize, baseSize, 0, nullptr, nullptr};
}

struct RwPluginRegistryEntry {
    int32_t offset;
    int32_t size;  // as requested
    uint32_t pluginID;
    RwPluginDataChunkReadCallBack readCB;
    RwPluginDataChunkWriteCallBack writeCB;
    RwPluginDataChunkGetSizeCallBack getSizeCB;
    RwPluginDataChunkAlwaysCallBack alwaysCB;
    RwPluginDataChunkRightsCallBack rightsCB;
    RwPluginObjectConstructor constructCB;
    RwPluginObjectDestructor destructCB;
    RwPluginObjectCopy copyCB;
    RwPluginRegistryEntry* next;
    RwPluginRegistryEntry* prev;
    RwPluginRegistry* parentRegistry;
};

// The block's offset, or -1. Null callbacks do nothing; the size is rounded up to 4.
int32_t RwPluginRegistryAddPlugin(RwPluginRegistry* registry, int32_t size, uint32_t pluginID,
                                  RwPluginObjectConstructor constructCB, RwPluginObjectDestructor destructCB,
                                  RwPluginObjectCopy copyCB);
// The offset of the plugin's block, or -1 when it is not registered.
int32_t RwPluginRegistryGetPluginOffset(const RwPluginRegistry* registry, uint32_t pluginID);
// Null when a constructor failed; the plugins before it are destroyed again.
const RwPluginRegistry* RwPluginRegistryInitObject(const RwPluginRegistry* registry, void* object);
const RwPluginRegistry* RwPluginRegistryDeinitObject(const RwPluginRegistry* registry, void* object);
const RwPluginRegistry* RwPluginRegistryCopyObject(const RwPluginRegistry* registry, void* destination,
                                                   const void* source);

// The plugin module: the pool of registry entries. Opened by RwEngineInit;
// closing it returns every registry to its base size.
RwBool RwPluginModuleOpen();
RwBool RwPluginModuleClose();
