/*
 * Writes clumps, lights and materials as the chunks that the readers in RpClumpStream.cpp take
 * back, so the order of words and chunks must stay the same on both sides. A clump is first
 * flattened into lists of frames, atomics, lights, cameras and distinct geometries, and pointers
 * then become positions in those lists. Lights and materials put their length in the header before
 * any content, so their size functions must agree exactly with what is written.
 */
#include "render/core/RpGeometry.h"
#include "render/core/RwCamera.h"
#include "render/core/RwChunk.h"
#include "render/core/RwError.h"
#include "render/core/RwFrame.h"
#include "render/core/RwStream.h"
#include "render/core/RwTexture.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpChunkWriters.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpClumpStream.h"
#include "render/world/objects/RpLight.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/objects/RpObjectModules.h"
#include "render/world/objects/RpPluginDataChunks.h"
#include "render/world/objects/RpPluginWriting.h"
#include "render/world/objects/RwTextureStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {


// Lets floats share one word list with integers: 1.0f becomes 0x3F800000.
int32_t FloatBits(float value) {
    int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The length follows from the number of words, so six words give a 24-byte struct. Adding or
// dropping a word in a caller also changes the chunk sizes computed ahead of it.
bool WriteStruct(RwStream* stream, const std::vector<int32_t>& words) {
    return RwStreamWriteChunkHeader(stream, RwChunkStruct, uint32_t(words.size() * 4), RwLibraryVersion,
                                    RwLibraryBuild) &&
           RwStreamWriteInt32(stream, words.data(), uint32_t(words.size() * 4));
}

// A clump's frames depth first from its root, parents before children.
std::vector<RwFrame*> FramesOf(const RpClump* clump) {
    std::vector<RwFrame*> frames;
    if (RwFrame* root = RpClumpGetFrame(clump))
        frames.push_back(root);
    // The list grows while it is walked, so the loop uses an index; an iterator would not survive
    // the insert.
    for (size_t i = 0; i < frames.size(); ++i) {
        std::vector<RwFrame*> children;
        for (RwFrame* child = frames[i]->child; child; child = child->next)
            children.push_back(child);
        // Placing children right behind their parent gives the depth-first order. For root A with
        // children B and C, and D below B, the list goes from A to A B C to A B D C.
        frames.insert(frames.begin() + std::ptrdiff_t(i) + 1, children.begin(), children.end());
    }
    return frames;
}

// Returns -1 when the item is absent, which is also what a null pointer gets as long as the list
// holds none.
template <typename T>
int32_t IndexOf(const std::vector<T*>& items, const void* item) {
    const auto found = std::find(items.begin(), items.end(), item);
    return found == items.end() ? -1 : int32_t(found - items.begin());
}

// Members in the order a reader adds them back (each new one goes to the head).
template <typename T>
std::vector<T*> Reversed(std::vector<T*> items) {
    std::reverse(items.begin(), items.end());
    return items;
}

// The callback captures nothing so that it can be passed as a plain function pointer; the vector
// reaches it through the data argument.
std::vector<RpAtomic*> AtomicsOf(const RpClump* clump) {
    std::vector<RpAtomic*> atomics;
    RpClumpForAllAtomics(const_cast<RpClump*>(clump),
                         [](RpAtomic* atomic, void* data) {
                             static_cast<std::vector<RpAtomic*>*>(data)->push_back(atomic);
                             return atomic;
                         },
                         &atomics);
    // Writing in reverse of the walk keeps the member order the same after a write and a read.
    return Reversed(atomics);
}

std::vector<RpLight*> LightsOf(const RpClump* clump) {
    std::vector<RpLight*> lights;
    RpClumpForAllLights(const_cast<RpClump*>(clump),
                        [](RpLight* light, void* data) {
                            static_cast<std::vector<RpLight*>*>(data)->push_back(light);
                            return light;
                        },
                        &lights);
    return Reversed(lights);
}

std::vector<RwCamera*> CamerasOf(const RpClump* clump) {
    std::vector<RwCamera*> cameras;
    RpClumpForAllCameras(const_cast<RpClump*>(clump),
                         [](RwCamera* camera, void* data) {
                             static_cast<std::vector<RwCamera*>*>(data)->push_back(camera);
                             return camera;
                         },
                         &cameras);
    return Reversed(cameras);
}

bool WriteAtomic(const RpAtomic* atomic, const std::vector<RwFrame*>& frames,
                 const std::vector<RpGeometry*>& geometries, RwStream* stream) {
    return RpWriteChunk(stream, RwChunkAtomic, [&](RwStream* body) {
        // The last word is a filler that the atomic reader does not use.
        return WriteStruct(body, {IndexOf(frames, RpAtomicGetFrame(atomic)), IndexOf(geometries, atomic->geometry),
                                  int32_t(atomic->object.object.flags), 0}) &&
               RwPluginRegistryWriteDataChunks(AtomicGetRegistry(), body, atomic);
    });
}

bool WriteClumpBody(const RpClump* clump, RwStream* stream) {
    const std::vector<RwFrame*> frames = FramesOf(clump);
    const std::vector<RpAtomic*> atomics = AtomicsOf(clump);
    const std::vector<RpLight*> lights = LightsOf(clump);
    const std::vector<RwCamera*> cameras = CamerasOf(clump);
    std::vector<RpGeometry*> geometries;
    // A shared geometry is listed once: atomics using G, H, G give the list G, H and the indices
    // 0, 1, 0. An atomic without a geometry adds nothing.
    for (const RpAtomic* atomic : atomics)
        if (atomic->geometry && IndexOf(geometries, atomic->geometry) < 0)
            geometries.push_back(atomic->geometry);
    // The three counts come first because the reader checks them before it creates the clump.
    if (!WriteStruct(stream, {int32_t(atomics.size()), int32_t(lights.size()), int32_t(cameras.size())}) ||
        !RwFrameListStreamWrite(frames.data(), int32_t(frames.size()), stream))
        return false;
    // Written even when there are no geometries, since the reader fails without a geometry list
    // chunk.
    const bool list = RpWriteChunk(stream, RwChunkGeometryList, [&](RwStream* body) {
        if (!WriteStruct(body, {int32_t(geometries.size())}))
            return false;
        for (const RpGeometry* geometry : geometries)
            if (!RpGeometryStreamWrite(geometry, body))
                return false;
        return true;
    });
    if (!list)
        return false;
    for (const RpAtomic* atomic : atomics)
        if (!WriteAtomic(atomic, frames, geometries, stream))
            return false;
    // The frame index goes in a struct of its own ahead of the light chunk, where ReadFrameIndex
    // expects it. Cameras follow the same pattern.
    for (const RpLight* light : lights)
        if (!WriteStruct(stream, {IndexOf(frames, light->object.object.parent)}) ||
            !RpLightStreamWrite(light, stream))
            return false;
    for (const RwCamera* camera : cameras)
        if (!WriteStruct(stream, {IndexOf(frames, RwCameraGetFrame(camera))}) || !RwCameraStreamWrite(camera, stream))
            return false;
    return RwPluginRegistryWriteDataChunks(ClumpGetRegistry(), stream, clump) != nullptr;
}

template <typename T>
T* WriteFailed(const char* what) {
    RwErrorRaise(RpWorldErrorModule, RwErrStreamWrite, "%s", what);
    return nullptr;
}

}  // namespace

// Needs no size in advance, as RpWriteChunk is given the body as a callback. A light that fails
// inside raises its own error before this one.
const RpClump* RpClumpStreamWrite(const RpClump* clump, RwStream* stream) {
    if (!RpWriteChunk(stream, RpChunkClump, [&](RwStream* body) { return WriteClumpBody(clump, body); }))
        return WriteFailed<const RpClump>("clump");
    return clump;
}

// One header and 24 bytes for the struct, then one header and the plugin data for the extension.
uint32_t RpLightStreamGetSize(const RpLight* light) {
    return RwChunkHeaderSize + 24 + RwChunkHeaderSize + uint32_t(RwPluginRegistryGetSize(LightGetRegistry(), light));
}

const RpLight* RpLightStreamWrite(const RpLight* light, RwStream* stream) {
    // The kind goes to bits 16 and up, where the reader looks for it: flags 3 and kind 0x80 make
    // 0x00800003.
    const uint32_t flagsAndKind = uint32_t(light->object.object.flags) | uint32_t(light->object.object.subType) << 16;
    if (!RwStreamWriteChunkHeader(stream, RwChunkLight, RpLightStreamGetSize(light), RwLibraryVersion,
                                  RwLibraryBuild) ||
        !WriteStruct(stream, {FloatBits(light->radius), FloatBits(light->color.red), FloatBits(light->color.green),
                              FloatBits(light->color.blue), FloatBits(light->minusCosAngle), int32_t(flagsAndKind)}) ||
        !RwPluginRegistryWriteDataChunks(LightGetRegistry(), stream, light))
        return WriteFailed<const RpLight>("light");
    return light;
}

// The texture part counts its header separately and disappears when there is no texture, just as
// the writer then leaves out the chunk.
uint32_t RpMaterialStreamGetSize(const RpMaterial* material) {
    return RwChunkHeaderSize + 28 +
           (material->texture ? RwChunkHeaderSize + RwTextureStreamGetSize(material->texture) : 0) +
           RwChunkHeaderSize + uint32_t(RwPluginRegistryGetSize(MaterialGetRegistry(), material));
}

const RpMaterial* RpMaterialStreamWrite(const RpMaterial* material, RwStream* stream) {
    const RwRGBA& c = material->color;
    // Red takes the lowest byte, matching record[4] in the reader: opaque pure red is 0xFF0000FF.
    const int32_t colour = int32_t(uint32_t(c.red) | uint32_t(c.green) << 8 | uint32_t(c.blue) << 16 |
                                   uint32_t(c.alpha) << 24);
    const RwSurfaceProperties& s = material->surfaceProps;
    // The fourth word tells the reader whether a texture chunk follows, so it must depend on the
    // same test as the texture write below. The first and third words are zeros the reader does
    // not use.
    if (!RwStreamWriteChunkHeader(stream, RpChunkMaterial, RpMaterialStreamGetSize(material), RwLibraryVersion,
                                  RwLibraryBuild) ||
        !WriteStruct(stream, {0, colour, 0, material->texture ? 1 : 0, FloatBits(s.ambient), FloatBits(s.specular),
                              FloatBits(s.diffuse)}) ||
        (material->texture && !RwTextureStreamWrite(material->texture, stream)) ||
        !RwPluginRegistryWriteDataChunks(MaterialGetRegistry(), stream, material))
        return WriteFailed<const RpMaterial>("material");
    return material;
}
