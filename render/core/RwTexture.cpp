/*
 * Keeps named, reference-counted textures and the dictionaries that hold them, with the shared
 * state in one block inside the engine instance. The open function must run first: it makes the
 * free lists, the default dictionary and the callbacks that the rest relies on. A read by name
 * tries the find callback, then the read callback, and puts a newly read texture in the current
 * dictionary. The close destroys the default dictionary before the free lists its memory came
 * from.
 */
#include "render/core/RwTexture.h"

#include "render/core/RwCoreModules.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwFreeList.h"
#include "render/core/RwImage.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTextureModule.h"

#include <cstring>

namespace {

constexpr uint32_t TexturesPerBlock = 128;
constexpr uint32_t DictionariesPerBlock = 5;
constexpr uint32_t TextureListHint = RwHintLifetimeEngine | 0x6;
constexpr uint32_t DictionaryListHint = RwHintLifetimeEngine | 0x408;
constexpr uint32_t TextureHint = RwHintLifetimeObject | 0x6;
constexpr uint32_t DictionaryHint = RwHintLifetimeObject | 0x16;
constexpr uint32_t DefaultFilterAddressing = 0x1101;

// Stays -1 until the module is registered or opened; RwTextureModuleGlobals finds the block
// through it.
int32_t g_textureOffset = -1;
RwPluginRegistry g_textureRegistry = RwPluginRegistryOf(sizeof(RwTexture));
RwPluginRegistry g_dictionaryRegistry = RwPluginRegistryOf(sizeof(RwTexDictionary));

char FoldCase(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// The loop stops at the shorter name's end, so the last comparison decides: "Grass" equals
// "GRASS", but against "grass1" a terminator meets '1' and the names differ.
bool NamesEqual(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (FoldCase(*a) != FoldCase(*b))
            return false;
    return *a == *b;
}

// A long name is reported and still stored: 40 characters leave 31 and a terminator. Null gives an
// empty field.
void CopyName(char* field, const char* name) {
    const size_t length = name ? std::strlen(name) : 0;
    if (length >= size_t(RwTextureNameLength))
        RwErrorRaise(0, RwErrNameTooLong, "texture name \"%.31s...\"", name);
    const size_t kept = length < size_t(RwTextureNameLength) ? length : size_t(RwTextureNameLength - 1);
    if (kept)
        std::memcpy(field, name, kept);
    field[kept] = '\0';
}

// With a current dictionary set, only that one is searched, and a miss there does not fall back to
// the others. With none set, the first match in the module's list order wins.
RwTexture* DefaultFind(const char* name) {
    RwTextureGlobals* globals = RwTextureModuleGlobals();
    if (globals->current)
        return RwTexDictionaryFindNamedTexture(globals->current, name);
    RwLinkList* list = &globals->dictionaries;
    for (RwLLLink* link = list->link.next; link != &list->link; link = link->next) {
        RwTexDictionary* dictionary = RW_LINK_OWNER(link, RwTexDictionary, inModule);
        if (RwTexture* texture = RwTexDictionaryFindNamedTexture(dictionary, name))
            return texture;
    }
    return nullptr;
}

void* TextureOpen(void* instance, int32_t offset, int32_t) {
    auto* globals = reinterpret_cast<RwTextureGlobals*>(static_cast<char*>(instance) + offset);
    // Stored before the rest because RwTexDictionaryCreate, called below, reaches the globals
    // through it.
    g_textureOffset = offset;
    // The item size comes from the registry and is read once here, so texture and dictionary
    // plugins have to be registered before the open.
    if (!RwFreeListCreateAndPreallocate(uint32_t(g_textureRegistry.size), TexturesPerBlock, 8, 1,
                                        &globals->textureFreeList, TextureListHint))
        return nullptr;
    if (!RwFreeListCreateAndPreallocate(uint32_t(g_dictionaryRegistry.size), DictionariesPerBlock, 8, 1,
                                        &globals->dictionaryFreeList, DictionaryListHint)) {
        RwFreeListDestroy(&globals->textureFreeList);
        return nullptr;
    }
    RwLinkListInitialize(&globals->dictionaries);
    ++globals->openCount;
    globals->current = nullptr;
    globals->defaultDictionary = RwTexDictionaryCreate();
    if (!globals->defaultDictionary) {
        RwFreeListDestroy(&globals->dictionaryFreeList);
        RwFreeListDestroy(&globals->textureFreeList);
        --globals->openCount;
        return nullptr;
    }
    globals->current = globals->defaultDictionary;
    globals->readMipLevels = 0;
    globals->generateMipLevels = 0;
    globals->read = RwTextureDefaultRead;
    globals->find = DefaultFind;
    globals->mipGenerate = RwTextureBuildMipLevels;
    globals->mipName = RwTextureMipLevelName;
    return instance;
}

void* TextureClose(void* instance, int32_t offset, int32_t) {
    auto* globals = reinterpret_cast<RwTextureGlobals*>(static_cast<char*>(instance) + offset);
    RwLinkList* list = &globals->dictionaries;
    // The default dictionary is looked up by address, so nothing happens when it was destroyed
    // earlier. The break is needed because the link just visited lies in the freed dictionary.
    for (RwLLLink* link = list->link.next; link != &list->link; link = link->next) {
        if (RW_LINK_OWNER(link, RwTexDictionary, inModule) == globals->defaultDictionary) {
            RwTexDictionaryDestroy(globals->defaultDictionary);
            break;
        }
    }
    globals->defaultDictionary = nullptr;
    RwFreeListDestroy(&globals->dictionaryFreeList);
    RwFreeListDestroy(&globals->textureFreeList);
    --globals->openCount;
    return instance;
}

}  // namespace

RwTextureGlobals* RwTextureModuleGlobals() {
    return static_cast<RwTextureGlobals*>(RwEnginePluginBlock(g_textureOffset));
}

// The new texture holds one reference and takes over the raster; when null comes back the raster
// is still the caller's. Plugin constructors run last and so see the fields filled in.
RwTexture* RwTextureCreate(RwRaster* raster) {
    RwTextureGlobals* globals = RwTextureModuleGlobals();
    auto* texture = static_cast<RwTexture*>(g_rwEngineInstance->freeListAlloc(&globals->textureFreeList, TextureHint));
    if (!texture)
        return nullptr;
    texture->raster = raster;
    texture->dictionary = nullptr;
    texture->inDictionary = {nullptr, nullptr};
    texture->name[0] = '\0';
    texture->mask[0] = '\0';
    texture->filterAddressing = DefaultFilterAddressing;
    texture->refCount = 1;
    RwPluginRegistryInitObject(&g_textureRegistry, texture);
    return texture;
}

// Drops one reference and tears down only when none is left: from 2 it goes to 1 and returns.
// During the teardown a destructor's take and drop runs 1, 2, 1 and ends at the early return.
// Destructors run first, while the raster and dictionary are still attached.
RwBool RwTextureDestroy(RwTexture* texture) {
    if (--texture->refCount > 0)
        return 1;
    // Held while the destructors run, so that one taking and dropping a reference does not recurse.
    ++texture->refCount;
    RwPluginRegistryDeinitObject(&g_textureRegistry, texture);
    if (texture->dictionary) {
        RwLLLinkRemove(&texture->inDictionary);
        texture->dictionary = nullptr;
    }
    if (texture->raster)
        RwRasterDestroy(texture->raster);
    texture->raster = nullptr;
    --texture->refCount;
    g_rwEngineInstance->freeListFree(&RwTextureModuleGlobals()->textureFreeList, texture);
    return 1;
}

RwTexture* RwTextureSetName(RwTexture* texture, const char* name) {
    CopyName(texture->name, name);
    return texture;
}

RwTexture* RwTextureSetMaskName(RwTexture* texture, const char* mask) {
    CopyName(texture->mask, mask);
    return texture;
}

RwTexture* RwTextureSetRaster(RwTexture* texture, RwRaster* raster) {
    // Null only clears the field; the raster it held is not destroyed and needs another owner.
    if (!raster) {
        texture->raster = nullptr;
        return texture;
    }
    if (!g_rwEngineInstance->standardFunctions[RwSlotTextureSetRaster](texture, raster, 0))
        return nullptr;
    return texture;
}

// A found texture gains a reference for the caller. One from the default read arrives with a count
// of 1 and joining the dictionary adds none, so RwTexDictionaryDestroy drops that same reference;
// a second read of the name makes it 2.
RwTexture* RwTextureRead(const char* name, const char* mask) {
    RwTextureGlobals* globals = RwTextureModuleGlobals();
    if (RwTexture* found = globals->find(name)) {
        ++found->refCount;
        return found;
    }
    RwTexture* texture = globals->read(name, mask);
    if (!texture) {
        // A file that is there but gives no texture is damaged, not missing.
        const bool damaged = name && RwImageFileExists(name);
        RwErrorRaise(RwPluginIdEngineCore, RwErrTexture, "texture \"%s\" %s", name ? name : "",
                     damaged ? "is damaged" : "not found");
        return nullptr;
    }
    if (globals->current)
        RwTexDictionaryAddTexture(globals->current, texture);
    return texture;
}

int32_t RwTextureRegisterPlugin(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                                RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB) {
    return RwPluginRegistryAddPlugin(&g_textureRegistry, size, pluginID, constructCB, destructCB, copyCB);
}

RwPluginRegistry* RwTextureGetRegistry() {
    return &g_textureRegistry;
}

int32_t RwTextureGetPluginOffset(uint32_t pluginID) {
    return RwPluginRegistryGetPluginOffset(&g_textureRegistry, pluginID);
}

// The callback must not be null, since RwTextureRead calls it unchecked. Opening the module sets
// it back to RwTextureDefaultRead.
RwBool RwTextureSetReadCallBack(RwTextureCallBackRead callback) {
    RwTextureModuleGlobals()->read = callback;
    return 1;
}
RwTextureCallBackRead RwTextureGetReadCallBack() {
    return RwTextureModuleGlobals()->read;
}
RwBool RwTextureSetReadMipLevels(RwBool enable) {
    RwTextureModuleGlobals()->readMipLevels = enable;
    return 1;
}
RwBool RwTextureGetReadMipLevels() {
    return RwTextureModuleGlobals()->readMipLevels;
}
// The default read looks at this flag only when reading of mip levels is on too.
RwBool RwTextureSetGenerateMipLevels(RwBool enable) {
    RwTextureModuleGlobals()->generateMipLevels = enable;
    return 1;
}
RwBool RwTextureGetGenerateMipLevels() {
    return RwTextureModuleGlobals()->generateMipLevels;
}

// Goes through the mipGenerate hook, which the open sets to RwTextureBuildMipLevels.
RwBool RwRasterBuildMipLevels(RwRaster* raster, RwImage* image) {
    return RwTextureModuleGlobals()->mipGenerate(raster, image) ? 1 : 0;
}

// Links the dictionary into the module's list but does not make it current.
RwTexDictionary* RwTexDictionaryCreate() {
    RwTextureGlobals* globals = RwTextureModuleGlobals();
    auto* dictionary =
        static_cast<RwTexDictionary*>(g_rwEngineInstance->freeListAlloc(&globals->dictionaryFreeList, DictionaryHint));
    if (!dictionary)
        return nullptr;
    dictionary->object = {RwTexDictionaryObjectType, 0, 0, 0, nullptr};
    RwLinkListInitialize(&dictionary->textures);
    RwLinkListAddLLLink(&globals->dictionaries, &dictionary->inModule);
    RwPluginRegistryInitObject(&g_dictionaryRegistry, dictionary);
    return dictionary;
}

// Each texture loses one reference, so one with a count of 2 survives with 1. The loop takes the
// list's head afresh, because RwTextureDestroy may have freed the texture just handled. Clearing
// current and defaultDictionary keeps later calls from using freed memory.
RwBool RwTexDictionaryDestroy(RwTexDictionary* dictionary) {
    RwTextureGlobals* globals = RwTextureModuleGlobals();
    if (globals->current == dictionary)
        globals->current = nullptr;
    RwLinkList* list = &dictionary->textures;
    while (!RwLinkListEmpty(list)) {
        RwTexture* texture = RW_LINK_OWNER(list->link.next, RwTexture, inDictionary);
        // Detach first: a texture still held elsewhere must not point at the freed dictionary.
        RwLLLinkRemove(&texture->inDictionary);
        texture->dictionary = nullptr;
        RwTextureDestroy(texture);
    }
    RwPluginRegistryDeinitObject(&g_dictionaryRegistry, dictionary);
    RwLLLinkRemove(&dictionary->inModule);
    if (globals->defaultDictionary == dictionary)
        globals->defaultDictionary = nullptr;
    g_rwEngineInstance->freeListFree(&globals->dictionaryFreeList, dictionary);
    return 1;
}

// Moves the texture without touching its count. It has a single pair of links, so it must leave
// the old list first. Names are not compared, so duplicates can exist and a lookup gives the first
// in list order.
RwTexture* RwTexDictionaryAddTexture(RwTexDictionary* dictionary, RwTexture* texture) {
    if (texture->dictionary)
        RwLLLinkRemove(&texture->inDictionary);
    texture->dictionary = dictionary;
    RwLinkListAddLLLink(&dictionary->textures, &texture->inDictionary);
    return texture;
}

RwTexture* RwTexDictionaryFindNamedTexture(RwTexDictionary* dictionary, const char* name) {
    if (!name)
        return nullptr;
    RwLinkList* list = &dictionary->textures;
    for (RwLLLink* link = list->link.next; link != &list->link; link = link->next) {
        RwTexture* texture = RW_LINK_OWNER(link, RwTexture, inDictionary);
        if (NamesEqual(texture->name, name))
            return texture;
    }
    return nullptr;
}

RwTexDictionary* RwTexDictionaryForAllTextures(RwTexDictionary* dictionary, RwTextureCallBack callback,
                                               void* data) {
    RwLinkList* list = &dictionary->textures;
    for (RwLLLink* link = list->link.next; link != &list->link;) {
        // Taken before the call so that the callback may remove or destroy the texture it is
        // given, though not the one after it. A null answer ends the walk early.
        RwLLLink* next = link->next;
        if (!callback(RW_LINK_OWNER(link, RwTexture, inDictionary), data))
            break;
        link = next;
    }
    return dictionary;
}

// Null is allowed: DefaultFind then searches the whole list of dictionaries, and newly read
// textures join none.
RwTexDictionary* RwTexDictionarySetCurrent(RwTexDictionary* dictionary) {
    RwTextureModuleGlobals()->current = dictionary;
    return dictionary;
}

RwTexDictionary* RwTexDictionaryGetCurrent() {
    return RwTextureModuleGlobals()->current;
}

int32_t RwTexDictionaryRegisterPlugin(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                                      RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB) {
    return RwPluginRegistryAddPlugin(&g_dictionaryRegistry, size, pluginID, constructCB, destructCB, copyCB);
}

void* RwTextureModuleOpen(void* instance, int32_t offset, int32_t size) {
    return TextureOpen(instance, offset, size);
}

void* RwTextureModuleClose(void* instance, int32_t offset, int32_t size) {
    return TextureClose(instance, offset, size);
}

// A negative offset means failure. The free lists and callbacks are set up only when TextureOpen
// runs, so success here does not yet allow textures to be created.
bool RwTexturePluginAttach() {
    g_textureOffset = RwEngineRegisterPlugin(sizeof(RwTextureGlobals), RwPluginIdTextures, TextureOpen, TextureClose);
    return g_textureOffset >= 0;
}
