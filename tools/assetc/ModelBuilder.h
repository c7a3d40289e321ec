#pragma once

#include "tools/assetc/ModelDescription.h"

#include <string>

struct RpClump;

namespace QNTools {

// Makes the objects a description names with the engine's own constructors:
// frames with their user properties, geometries with their materials,
// textures by name, morph targets and records, atomics, lights and cameras.
// The engine must be started with the world, morph and user-data plug-ins.
// Null with the reason in `error` when the engine refused an object (what
// was made is destroyed); the caller destroys the clump.
RpClump* BuildClump(const CModelDescription& model, std::string& error);

// The model file's bytes: the clump chunk as RpClumpStreamWrite writes it.
// Empty with the reason in `error` on failure.
std::string WriteModel(const CModelDescription& model, std::string& error);

}  // namespace QNTools
