#pragma once

#include "render/core/RwFreeList.h"
#include "render/core/RwTexture.h"

// The texture module's block in the engine instance, shared by its sources.
struct alignas(8) RwTextureGlobals {
    RwLinkList dictionaries;  // newest first
    RwFreeList textureFreeList;
    RwFreeList dictionaryFreeList;
    RwTexDictionary* current;
    RwTextureCallBackRead read;
    RwTextureCallBackFind find;
    RwBool readMipLevels;
    RwBool generateMipLevels;
    RwTextureCallBackMipGenerate mipGenerate;
    RwTextureCallBackMipName mipName;
    RwTexDictionary* defaultDictionary;  // the one made at open, null once destroyed
    int32_t openCount;
};

RwTextureGlobals* RwTextureModuleGlobals();
// The default read: a plain texture, or one with mip levels when the module says so.
RwTexture* RwTextureDefaultRead(const char* name, const char* mask);
