#pragma once

#include "render/core/RwObject.h"
#include "render/core/RwPlugin.h"
#include "render/core/RwTypes.h"

#include <cstdint>

// Textures and texture dictionaries. A texture is a named, reference-counted
// use of a raster with a filter and addressing word; it owns its raster. A
// dictionary holds textures; one may be current, and textures read by
// RwTextureRead join it. Textures are found by name (the find callback), else
// read (the read callback; the default reads image files and can build mip
// levels). Names are at most 31 characters; longer ones are cut with error
// 0x8000001e. A dictionary destroyed while one of its textures is still held
// elsewhere detaches that texture (its dictionary becomes null).

struct RwRaster;
struct RwImage;

constexpr int32_t RwTextureNameLength = 32;
constexpr int32_t RwTextureReadNameLength = 256;

struct RwTexDictionary;

struct RwTexture {
    RwRaster* raster;
    RwTexDictionary* dictionary;
    RwLLLink inDictionary;
    char name[RwTextureNameLength];
    char mask[RwTextureNameLength];
    uint32_t filterAddressing;  // byte 0 filter, byte 1 addressing (u low nibble, v high)
    int32_t refCount;
};

struct RwTexDictionary {
    RwObject object;  // type 6
    RwLinkList textures;
    RwLLLink inModule;
};

constexpr uint8_t RwTexDictionaryObjectType = 6;

using RwTextureCallBackRead = RwTexture* (*)(const char* name, const char* mask);
using RwTextureCallBackFind = RwTexture* (*)(const char* name);
using RwTextureCallBackMipGenerate = RwRaster* (*)(RwRaster* raster, RwImage* image);
using RwTextureCallBackMipName = RwBool (*)(char* name, char* mask, uint8_t level, int32_t flags);
using RwTextureCallBack = RwTexture* (*)(RwTexture* texture, void* data);

RwTexture* RwTextureCreate(RwRaster* raster);
RwBool RwTextureDestroy(RwTexture* texture);
RwTexture* RwTextureSetName(RwTexture* texture, const char* name);
RwTexture* RwTextureSetMaskName(RwTexture* texture, const char* mask);
RwTexture* RwTextureSetRaster(RwTexture* texture, RwRaster* raster);
// Finds the texture (one more reference) or reads it (joining the current
// dictionary); null with error 22 when neither works.
RwTexture* RwTextureRead(const char* name, const char* mask);
int32_t RwTextureRegisterPlugin(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                                RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB);
int32_t RwTextureGetPluginOffset(uint32_t pluginID);
// The texture registry, for the stream readers and writers.
RwPluginRegistry* RwTextureGetRegistry();

RwBool RwTextureSetReadCallBack(RwTextureCallBackRead callback);
RwTextureCallBackRead RwTextureGetReadCallBack();
RwBool RwTextureSetReadMipLevels(RwBool enable);
RwBool RwTextureGetReadMipLevels();
RwBool RwTextureSetGenerateMipLevels(RwBool enable);
RwBool RwTextureGetGenerateMipLevels();

// Appends "m" and the level as one hex digit for levels 1-15 (to the mask too
// when it is not empty). Buffers are RwTextureReadNameLength bytes.
RwBool RwTextureMipLevelName(char* name, char* mask, uint8_t level, int32_t flags);
// Fills every lower level of the raster from level 0 (or from `image`).
RwRaster* RwTextureBuildMipLevels(RwRaster* raster, RwImage* image);
RwBool RwRasterBuildMipLevels(RwRaster* raster, RwImage* image);
// Reads the image named by the two 256-byte buffers for a raster of the given
// flags; width or height 0 asks the driver for the raster format, which is
// written back.
RwImage* RwTextureReadImageForRaster(const char* name, const char* mask, int32_t flags, int32_t* width,
                                     int32_t* height, int32_t* depth, int32_t* format);

RwTexDictionary* RwTexDictionaryCreate();
RwBool RwTexDictionaryDestroy(RwTexDictionary* dictionary);
RwTexture* RwTexDictionaryAddTexture(RwTexDictionary* dictionary, RwTexture* texture);
RwTexture* RwTexDictionaryFindNamedTexture(RwTexDictionary* dictionary, const char* name);
RwTexDictionary* RwTexDictionaryForAllTextures(RwTexDictionary* dictionary, RwTextureCallBack callback,
                                               void* data);
RwTexDictionary* RwTexDictionarySetCurrent(RwTexDictionary* dictionary);
RwTexDictionary* RwTexDictionaryGetCurrent();
int32_t RwTexDictionaryRegisterPlugin(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                                      RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB);

void* RwTextureModuleOpen(void* instance, int32_t offset, int32_t size);
void* RwTextureModuleClose(void* instance, int32_t offset, int32_t size);
// Registers the texture module on the engine (plugin 0x408); false on failure.
bool RwTexturePluginAttach();
