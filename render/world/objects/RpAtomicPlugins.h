#pragma once

#include "render/core/RwPlugin.h"

#include <cstdint>

// The plug-in registry of atomics: a block of `size` bytes on every atomic
// for the plug-in `pluginID`. Registration works only while no engine is
// open; RwEngineTerm forgets it. Until the atomic record arrives with the
// world objects, blocks are counted from offset 0.
int32_t RpAtomicRegisterPlugin(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                               RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB);
// The block's offset, or -1 when the plug-in is not registered.
int32_t RpAtomicGetPluginOffset(uint32_t pluginID);
