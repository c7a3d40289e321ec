#pragma once

#include <cstdint>

// Plugin ids of the engine's core modules, in their registration order.
constexpr uint32_t RwPluginIdErrors = 0x40F;
constexpr uint32_t RwPluginIdVectors = 0x401;
constexpr uint32_t RwPluginIdColours = 0x40D;
constexpr uint32_t RwPluginIdMatrices = 0x402;
constexpr uint32_t RwPluginIdFrames = 0x403;
constexpr uint32_t RwPluginIdStreams = 0x404;
constexpr uint32_t RwPluginIdCameras = 0x405;
constexpr uint32_t RwPluginIdImages = 0x406;
constexpr uint32_t RwPluginIdRasters = 0x407;
constexpr uint32_t RwPluginIdTextures = 0x408;
constexpr uint32_t RwPluginIdPipelines = 0x409;
constexpr uint32_t RwPluginIdChunkGroups = 0x412;
constexpr uint32_t RwPluginIdImmediate = 0x40A;
constexpr uint32_t RwPluginIdResources = 0x40B;

// Registers the core modules on the engine in the order above; false when one
// registration failed. The order fixes every module's offset in the instance.
bool RwEngineRegisterCoreModules();

// How often the colour module (which has no block) is open.
int32_t RwColourModuleOpenCount();
