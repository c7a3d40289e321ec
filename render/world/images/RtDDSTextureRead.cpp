#include "render/world/images/RtDDSTextureRead.h"

RwTexture* RtDDSTextureRead(const char*, const char*) {
    return nullptr;
}
