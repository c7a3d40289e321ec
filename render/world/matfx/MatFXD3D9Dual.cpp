#include "render/world/matfx/MatFXD3D9.h"

// The dual pass arrives next; until then the material texture alone is drawn.
void RpMatFXD3D9RenderDual(const RwD3D9InstanceData* data, const RwD3D9MeshInstance* mesh, uint32_t flags,
                           RwTexture* baseTexture, RwTexture*) {
    RpMatFXD3D9RenderPlain(data, mesh, flags, baseTexture);
}
