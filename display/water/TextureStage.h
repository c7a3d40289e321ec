#pragma once

#include "render/ext/ResourceManager.h"

#include <cstdint>

struct RwTexture;

namespace ED {

// Binds the raster of the handle's texture (loading it on first use) to the
// texture stage; a handle without a texture unbinds the stage. True when the
// device accepted it.
bool SetStageTexture(const QN::TResourcePtr<RwTexture*>& texture, uint32_t stage);

}  // namespace ED
