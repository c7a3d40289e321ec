#include "render/world/toolkit2d/Rt2DFontModule.h"

// No fonts are read yet: the module holds nothing to open or close.
RwBool Rt2DFontModuleOpen() {
    return 1;
}

void Rt2DFontModuleClose() {}
