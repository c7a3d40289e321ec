#include "render/world/matfx/MatFXD3D9.h"

// The environment pass arrives next; until then the surface alone is drawn.
void RpMatFXD3D9RenderEnvMap(const RwD3D9InstanceData* data, const RwD3D9MeshInstance* mesh, uint32_t flags,
                             uint32_t slot, RwTexture* baseTexture, RwTexture*) {
    if (slot == 0)
        RpMatFXD3D9RenderPlain(data, mesh, flags, baseTexture);
}
