#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

struct RpGeometry;

// The instancing plugin: attaches the per-light slots and the per-geometry
// instancing flags, and keeps the list of geometries whose instance data uses
// dedicated dynamic vertex buffers, whose contents a device reset loses. After
// a reset the restore hook marks each listed geometry for a full re-instance
// at its next draw. Rendering thread only.

// True when both plugins registered; then installs the restore hook, which
// calls the restore callback that was installed before it.
RwBool RwD3D9InstancingPluginAttach();
void RwD3D9DeviceRestoreHook();

// A geometry is listed at most once; null is ignored.
void RwD3D9AddDynamicGeometry(RpGeometry* geometry);
void RwD3D9RemoveDynamicGeometry(RpGeometry* geometry);
bool RwD3D9IsDynamicGeometry(const RpGeometry* geometry);
// Empties the list and frees its entries.
void RwD3D9ReleaseDynamicGeometry();
