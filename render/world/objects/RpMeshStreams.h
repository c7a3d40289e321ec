#pragma once

#include "render/core/RwTypes.h"

// The mesh-set (0x50E) and native-data (0x510) sub-chunks of geometries and
// world sectors: the callbacks hand the object, its mesh set and the material
// list the meshes index (the geometry's own, a sector's world's) to the
// engine core's readers, writers and sizers. A mesh set read replaces the
// object's; a reader's failure fails the extension chunk. Sectors take part
// once the world plug-in has installed their registry.

// Registers both extensions and their stream callbacks; false on failure.
RwBool RpMeshStreamsAttach();
