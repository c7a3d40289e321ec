#pragma once

#include "render/core/RwPlugin.h"

#include <cstdint>

// The plug-in registry of atomics: a block of `size` bytes on every atomic
// for the plug-in `pluginID`, counted from the end of the atomic record.
// Registration works only while no engine is open; RwEngineTerm forgets it.
int32_t RpAtomicRegisterPlugin(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                               RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB);
// The block's offset, or -1 when the plug-in is not registered.
int32_t RpAtomicGetPluginOffset(uint32_t pluginID);
