/*
 * Rebuilds clumps, atomics, lights and materials from a chunk stream, and hooks the material
 * functions into the core's world object service. A clump read goes through its counts, the frame
 * list, the geometry list, the atomics, lights and cameras, then the extension; members name their
 * frames and geometries by index, so both lists must be complete before the first member. The two
 * lists are local objects that release on return whatever the clump did not take over. Rights
 * found in an atomic's or material's extension travel from the sub-chunk reader to the callback
 * through one thread-local pair.
 */
#include "render/world/objects/RpClumpStream.h"

#include "render/core/RpGeometry.h"
#include "render/core/RpWorldObjectServices.h"
#include "render/core/RwCamera.h"
#include "render/core/RwChunk.h"
#include "render/core/RwPipeline.h"
#include "render/core/RwError.h"
#include "render/core/RwFrame.h"
#include "render/core/RwFrameList.h"
#include "render/core/RwStream.h"
#include "render/core/RwTexture.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpAtomicPlugins.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpLight.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/objects/RpMeshStreams.h"
#include "render/world/objects/RpObjectModules.h"
#include "render/world/objects/RpPluginDataChunks.h"
#include "render/world/objects/RpPluginStreams.h"
#include "render/world/objects/RwTextureStream.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t PluginIdRightToRender = 0x1F;
// Four words: frame index, geometry index, flags, and a last one that is read but not used.
constexpr uint32_t AtomicStructBytes = 16;
// Six words: radius, red, green, blue, minus the cone cosine, and the combined flags and kind.
constexpr uint32_t LightStructBytes = 24;
constexpr uint32_t MaterialStructBytes = 28;

// The right-to-render sub-chunk read last on this thread; its reader clears
// it first and invokes the named rights callback after the extension chunk.
struct RightToRender {
    // Zero stands for no rights, and InvokeRights then does nothing.
    uint32_t pluginID;
    uint32_t extraData;
};
thread_local RightToRender t_rights;

RwStream* ReadRights(RwStream* stream, int32_t length, void*, int32_t, int32_t) {
    // Other lengths carry nothing this reader knows: skipped whole.
    if (length != 4 && length != 8)
        return length == 0 || RwStreamSkip(stream, uint32_t(length)) ? stream : nullptr;
    // A 4-byte chunk fills only the first word, so extraData stays 0.
    int32_t words[2] = {0, 0};
    if (!RwStreamReadInt32(stream, words, uint32_t(length)))
        return nullptr;
    t_rights = {uint32_t(words[0]), uint32_t(words[1])};
    return stream;
}

// Uses the pipeline unchecked, so it may only run for a material for which MaterialRightsSize
// returned 8.
RwStream* WriteMaterialRights(RwStream* stream, int32_t, const void* object, int32_t, int32_t) {
    const auto* material = static_cast<const RpMaterial*>(object);
    const int32_t words[2] = {int32_t(material->pipeline->pluginId), int32_t(material->pipeline->reserved)};
    return RwStreamWriteInt32(stream, words, sizeof(words));
}

int32_t MaterialRightsSize(const void* object, int32_t, int32_t) {
    const auto* material = static_cast<const RpMaterial*>(object);
    return material->pipeline && material->pipeline->pluginId ? 8 : 0;
}

// Relies on the caller having cleared t_rights before the extension was read; otherwise the pair
// of an earlier object on this thread would be applied to this one.
void InvokeRights(const RwPluginRegistry* registry, void* object) {
    if (t_rights.pluginID)
        RwPluginRegistryInvokeRights(registry, t_rights.pluginID, object, t_rights.extraData);
}

// Built byte by byte, so neither host byte order nor alignment matters: 01 02 00 00 gives 0x0201,
// or 513.
uint32_t LittleWord(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

float LittleFloat(const uint8_t* bytes) {
    const uint32_t word = LittleWord(bytes);
    float value = 0;
    // Copies the bits instead of converting the number: 00 00 80 3F becomes 1.0.
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

// Reads a struct chunk into a zeroed record of `size` bytes; the excess of a
// longer one is skipped. False when short or longer than `limit`.
bool ReadStruct(RwStream* stream, uint8_t* record, uint32_t size, uint32_t limit = UINT32_MAX) {
    uint32_t length = 0;
    if (!RwStreamFindChunk(stream, RwChunkStruct, &length, nullptr) || length > limit)
        return false;
    // The zeroing matters for a struct shorter than the record, which is accepted: with length 8
    // and size 12, the last 4 bytes stay zero. With length 16, 12 bytes are read and 4 skipped.
    std::memset(record, 0, size);
    const uint32_t kept = length < size ? length : size;
    return RwStreamRead(stream, record, kept) == kept && (length == kept || RwStreamSkip(stream, length - kept));
}

// T only selects the type of the null pointer, so a reader can raise and return in one statement.
template <typename T>
T* ReadFailed(const char* what) {
    RwErrorRaise(RpWorldErrorModule, RwErrStreamRead, "%s", what);
    return nullptr;
}

// The limit is the length of the enclosing chunk, which a nested geometry cannot exceed. Raises
// nothing itself; the callers report the failure.
RpGeometry* ReadGeometryChunk(RwStream* stream, uint32_t limit) {
    uint32_t length = 0;
    if (!RwStreamFindChunk(stream, RpChunkGeometry, &length, nullptr) || length > limit)
        return nullptr;
    return RpGeometryStreamRead(stream, length);
}

// The geometries of a clump, each holding the reader's reference until it goes.
class GeometryList {
public:
    GeometryList() = default;
    GeometryList(const GeometryList&) = delete;
    GeometryList& operator=(const GeometryList&) = delete;
    // Runs on success too, so an atomic must hold its own reference to its geometry by then.
    ~GeometryList() {
        for (RpGeometry* geometry : m_geometries)
            RpGeometryDestroy(geometry);
    }

    // On failure the geometries read so far stay in the list, and the destructor releases them.
    bool Read(RwStream* stream, uint32_t limit) {
        uint32_t length = 0;
        int32_t count = 0;
        if (!RwStreamFindChunk(stream, RwChunkGeometryList, &length, nullptr) || length > limit ||
            !RwStreamFindChunk(stream, RwChunkStruct, nullptr, nullptr) ||
            !RwStreamReadInt32(stream, &count, sizeof(count)))
            return false;
        // Every geometry takes at least a chunk header and its struct.
        if (count < 0 || count > RpClumpMaxMembers || uint64_t(count) * 2 * RwChunkHeaderSize > length)
            return false;
        // Reserved only after the count has passed its checks, so a corrupt count cannot request a
        // huge block.
        m_geometries.reserve(size_t(count));
        for (int32_t i = 0; i < count; ++i) {
            RpGeometry* geometry = ReadGeometryChunk(stream, length);
            if (!geometry)
                return false;
            m_geometries.push_back(geometry);
        }
        return true;
    }
    RpGeometry* const* Data() const { return m_geometries.data(); }
    int32_t Count() const { return int32_t(m_geometries.size()); }

private:
    std::vector<RpGeometry*> m_geometries;
};

// The frames of a clump: until the clump owns them, extra roots are destroyed with the list.
class FrameList {
public:
    FrameList() = default;
    FrameList(const FrameList&) = delete;
    FrameList& operator=(const FrameList&) = delete;
    ~FrameList() {
        // Once the clump owns the hierarchy, destroying the frames here would free them twice.
        if (m_read && !m_owned) {
            // Roots are found before any goes: destroying one frees the frames below it.
            std::vector<RwFrame*> roots;
            for (int32_t i = 0; i < m_list.numFrames; ++i)
                if (!m_list.frames[i]->object.parent)
                    roots.push_back(m_list.frames[i]);
            for (RwFrame* root : roots)
                RwFrameDestroyHierarchy(root);
        }
        // The list itself goes in either case, and last, because the loops above still read its
        // frame array.
        if (m_read)
            RwFrameListDeinitialize(&m_list);
    }

    bool Read(RwStream* stream, uint32_t limit) {
        uint32_t length = 0;
        if (!RwStreamFindChunk(stream, RwChunkFrameList, &length, nullptr) || length > limit ||
            !RwFrameListStreamRead(stream, &m_list))
            return false;
        // Set before the root check, so that a list rejected there still has its frames destroyed.
        // If frames 0 and 3 both lack a parent, Read returns false and the destructor destroys
        // both hierarchies.
        m_read = true;
        // Only the first frame's hierarchy goes to the clump; another root would be lost.
        for (int32_t i = 1; i < m_list.numFrames; ++i)
            if (!m_list.frames[i]->object.parent)
                return false;
        return true;
    }
    // The clump took the hierarchy.
    void Owned() { m_owned = true; }
    const RwFrameList* List() const { return &m_list; }
    // Doubles as the range check for the member readers: a negative index, or one at or past
    // numFrames, gives null, and so does index 0 of an empty list.
    RwFrame* Frame(int32_t index) const {
        return index >= 0 && index < m_list.numFrames ? m_list.frames[index] : nullptr;
    }

private:
    RwFrameList m_list{nullptr, 0};
    bool m_read = false;
    bool m_owned = false;
};

// Counts from the clump's struct: each member takes at least one chunk header.
bool CountsFit(const int32_t counts[3], uint32_t limit) {
    // Summed in 64 bits so the multiplication below cannot wrap. Counts of 2, 1 and 0 need room
    // for three chunk headers within the limit.
    uint64_t total = 0;
    for (int i = 0; i < 3; ++i) {
        if (counts[i] < 0 || counts[i] > RpClumpMaxMembers)
            return false;
        total += uint64_t(counts[i]);
    }
    return total * RwChunkHeaderSize <= limit;
}

// Reads the small struct that precedes each light and camera. It must hold at least the 4-byte
// index; of a 12-byte one the other 8 bytes are skipped, leaving the stream at the member's own
// chunk.
bool ReadFrameIndex(RwStream* stream, int32_t* index) {
    uint32_t length = 0;
    return RwStreamFindChunk(stream, RwChunkStruct, &length, nullptr) && length >= 4 &&
           RwStreamReadInt32(stream, index, sizeof(*index)) && (length == 4 || RwStreamSkip(stream, length - 4));
}

// When a later light fails, those already added stay with the clump, which the caller then
// disposes of through ClumpFailed.
bool ReadLights(RpClump* clump, const FrameList& frames, RwStream* stream, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        int32_t index = -1;
        // The index is checked before the light is created, so a bad one leaves no light to free.
        if (!ReadFrameIndex(stream, &index) || !frames.Frame(index) ||
            !RwStreamFindChunk(stream, RwChunkLight, nullptr, nullptr))
            return false;
        RpLight* light = RpLightStreamRead(stream);
        if (!light)
            return false;
        RwObjectSetFrame(&light->object, frames.Frame(index));
        RpClumpAddLight(clump, light);
    }
    return true;
}

// Same sequence as ReadLights, and likewise it fails on an index without a frame before making a
// camera.
bool ReadCameras(RpClump* clump, const FrameList& frames, RwStream* stream, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        int32_t index = -1;
        if (!ReadFrameIndex(stream, &index) || !frames.Frame(index) ||
            !RwStreamFindChunk(stream, RwChunkCamera, nullptr, nullptr))
            return false;
        RwCamera* camera = RwCameraStreamRead(stream);
        if (!camera)
            return false;
        RwCameraSetFrame(camera, frames.Frame(index));
        RpClumpAddCamera(clump, camera);
    }
    return true;
}

// Before RpClumpSetFrame the clump has no frames and FrameList destroys them; afterwards they
// belong to the clump. Calling this at either stage therefore leaves exactly one owner.
RpClump* ClumpFailed(RpClump* clump) {
    RpClumpDestroy(clump);
    return ReadFailed<RpClump>("clump");
}

// On failure the material is already destroyed here, so the caller must not destroy it again.
RpMaterial* ReadMaterialTexture(RpMaterial* material, RwStream* stream) {
    if (!RwStreamFindChunk(stream, RwChunkTexture, nullptr, nullptr)) {
        RpMaterialDestroy(material);
        return nullptr;
    }
    // A null texture is not a failure: its chunk was present, and the material simply stays
    // untextured.
    if (RwTexture* texture = RwTextureStreamRead(stream)) {
        MaterialSetTexture(material, texture);
        // Gives back the reader's reference; the material has to hold its own from
        // MaterialSetTexture.
        RwTextureDestroy(texture);
    }
    return material;
}

// The functions from here to the end of the namespace exist so that RpModelStreamsInstall can
// store their addresses in the service.
RwTexture* MaterialTexture(const RpMaterial* material) {
    return material->texture;
}

// The pointer leads into the material itself and is valid only while the material lives.
const RwRGBA* MaterialColour(const RpMaterial* material) {
    return &material->color;
}

void MaterialAddRef(RpMaterial* material) {
    ++material->refCount;
}

void ClumpMaterialDestroy(RpMaterial* material) {
    RpMaterialDestroy(material);
}

RwPipeline* MaterialPipeline(const RpMaterial* material) {
    return material->pipeline;
}

const RwSurfaceProperties* MaterialSurfaceProperties(const RpMaterial* material) {
    return &material->surfaceProps;
}

}  // namespace

RpClump* RpClumpStreamRead(RwStream* stream, uint32_t chunkLength) {
    uint8_t record[12];
    if (!ReadStruct(stream, record, sizeof(record), chunkLength))
        return ReadFailed<RpClump>("clump struct");
    // Atomics, lights and cameras, in that order. A struct of only 4 bytes gives an atomic count
    // and zero for the other two.
    const int32_t counts[3] = {int32_t(LittleWord(record)), int32_t(LittleWord(record + 4)),
                               int32_t(LittleWord(record + 8))};
    if (!CountsFit(counts, chunkLength))
        return ReadFailed<RpClump>("clump counts beyond their chunk");
    RpClump* clump = RpClumpCreate();
    if (!clump)
        return nullptr;
    FrameList frames;
    if (!frames.Read(stream, chunkLength))
        return ClumpFailed(clump);
    // A clump without frames is accepted and its atomics stay unbound, but a light or camera in it
    // makes the read fail, since no index then finds a frame.
    if (RwFrame* root = frames.Frame(0)) {
        RpClumpSetFrame(clump, root);
        // Must follow RpClumpSetFrame directly: a failure return in between would have both the
        // clump and the list destroy the hierarchy.
        frames.Owned();
    }
    GeometryList geometries;
    if (!geometries.Read(stream, chunkLength))
        return ClumpFailed(clump);
    // With an empty geometry list, Count() is 0 and each atomic reads a geometry chunk of its own.
    for (int32_t i = 0; i < counts[0]; ++i) {
        uint32_t length = 0;
        if (!RwStreamFindChunk(stream, RwChunkAtomic, &length, nullptr) || length > chunkLength)
            return ClumpFailed(clump);
        RpAtomic* atomic =
            AtomicStreamRead(frames.List(), geometries.Data(), geometries.Count(), stream, length);
        if (!atomic)
            return ClumpFailed(clump);
        // Added at once, so a failure further on has only the clump to destroy.
        RpClumpAddAtomic(clump, atomic);
    }
    // The order is that of the stream. The clump's extension comes last, so its plugin readers
    // find all members attached.
    if (!ReadLights(clump, frames, stream, counts[1]) || !ReadCameras(clump, frames, stream, counts[2]) ||
        !RpRegistryReadDataChunks(ClumpGetRegistry(), stream, clump))
        return ClumpFailed(clump);
    return clump;
}

RpAtomic* AtomicStreamRead(const RwFrameList* frames, RpGeometry* const* geometries, int32_t numGeometries,
                           RwStream* stream, uint32_t chunkLength) {
    uint8_t record[AtomicStructBytes];
    if (!ReadStruct(stream, record, sizeof(record), chunkLength))
        return ReadFailed<RpAtomic>("atomic struct");
    // Kept signed so that a stored 0xFFFFFFFF becomes -1 and fails the range check below.
    const auto frameIndex = int32_t(LittleWord(record));
    const auto geometryIndex = int32_t(LittleWord(record + 4));
    // An index counts only when its list has entries: with three frames 0 to 2 pass and 3 fails,
    // while with no frames any value is ignored.
    if ((frames->numFrames > 0 && (frameIndex < 0 || frameIndex >= frames->numFrames)) ||
        (numGeometries > 0 && (geometryIndex < 0 || geometryIndex >= numGeometries)))
        return ReadFailed<RpAtomic>("atomic frame or geometry index outside its list");
    RpAtomic* atomic = AtomicCreate();
    if (!atomic)
        return nullptr;
    // Only the low byte of the flags word is kept: 0x105 becomes 0x05.
    atomic->object.object.flags = uint8_t(LittleWord(record + 8));
    if (frames->numFrames > 0)
        RpAtomicSetFrame(atomic, frames->frames[frameIndex]);
    if (numGeometries > 0) {
        AtomicSetGeometry(atomic, geometries[geometryIndex], 0);
    } else {
        // The atomic's own geometry lies between its struct and its extension, so it has to be
        // read at this point.
        RpGeometry* geometry = ReadGeometryChunk(stream, chunkLength);
        if (!geometry) {
            RpAtomicDestroy(atomic);
            return ReadFailed<RpAtomic>("atomic geometry");
        }
        AtomicSetGeometry(atomic, geometry, 0);
        // Drops the reader's reference, leaving the geometry to the atomic.
        RpGeometryDestroy(geometry);
    }
    // Cleared only now, after any geometry, because a material read earlier on this thread leaves
    // its pair behind.
    t_rights = {};
    if (!RpRegistryReadDataChunks(AtomicGetRegistry(), stream, atomic)) {
        RpAtomicDestroy(atomic);
        return ReadFailed<RpAtomic>("atomic extension");
    }
    InvokeRights(AtomicGetRegistry(), atomic);
    return atomic;
}

RpLight* RpLightStreamRead(RwStream* stream) {
    uint8_t record[LightStructBytes];
    if (!ReadStruct(stream, record, sizeof(record)))
        return ReadFailed<RpLight>("light struct");
    // Flags sit in the low byte and the kind in bits 16 to 23: 0x00800003 gives flags 3 and kind
    // 0x80. The other bits are ignored.
    const uint32_t flagsAndKind = LittleWord(record + 20);
    RpLight* light = LightCreate(int32_t((flagsAndKind >> 16) & 0xFF));
    if (!light)
        return nullptr;
    light->radius = LittleFloat(record);
    const RwRGBAReal colour{LittleFloat(record + 4), LittleFloat(record + 8), LittleFloat(record + 12), 1.0f};
    // Goes through the setter so that the grey bit is worked out from the colour; alpha is not in
    // the stream and is fixed at 1.
    RpLightSetColor(light, &colour);
    light->minusCosAngle = LittleFloat(record + 16);
    // Replaces the default flags that LightCreate set.
    light->object.object.flags = uint8_t(flagsAndKind & 0xFF);
    if (!RpRegistryReadDataChunks(LightGetRegistry(), stream, light)) {
        LightDestroy(light);
        return ReadFailed<RpLight>("light extension");
    }
    return light;
}

RpMaterial* RpMaterialStreamRead(RwStream* stream) {
    uint8_t record[MaterialStructBytes];
    if (!ReadStruct(stream, record, sizeof(record)))
        return ReadFailed<RpMaterial>("material struct");
    RpMaterial* material = MaterialCreate();
    if (!material)
        return nullptr;
    // Bytes 0 to 3 and 8 to 11 of the record are not used.
    material->color = RwRGBA{record[4], record[5], record[6], record[7]};
    material->surfaceProps = RwSurfaceProperties{LittleFloat(record + 16), LittleFloat(record + 20),
                                                 LittleFloat(record + 24)};
    // A nonzero word at 12 announces a texture chunk between the struct and the extension.
    if (LittleWord(record + 12) != 0 && !ReadMaterialTexture(material, stream))
        return ReadFailed<RpMaterial>("material texture chunk");
    t_rights = {};
    if (!RpRegistryReadDataChunks(MaterialGetRegistry(), stream, material)) {
        RpMaterialDestroy(material);
        return ReadFailed<RpMaterial>("material extension");
    }
    InvokeRights(MaterialGetRegistry(), material);
    return material;
}

RwBool RpModelStreamsAttach() {
    // Size 0 reserves no bytes in the objects; the id is registered only to carry stream
    // callbacks. Atomics get just the reader, materials also a writer and a size.
    if (RpAtomicRegisterPlugin(0, PluginIdRightToRender, nullptr, nullptr, nullptr) < 0 ||
        AtomicSetStreamCallbacks(PluginIdRightToRender, ReadRights, nullptr, nullptr) < 0 ||
        MaterialRegisterPlugin(0, PluginIdRightToRender, nullptr, nullptr, nullptr) < 0 ||
        MaterialSetStreamCallbacks(PluginIdRightToRender, ReadRights, WriteMaterialRights, MaterialRightsSize) < 0)
        return 0;
    RpModelStreamsInstall();
    // The core's geometry registrations reach the stream service just installed.
    return RpMeshStreamsAttach();
}

void RpModelStreamsInstall() {
    RpPluginDataChunksInstall();
    // Starts from the current service, so entries not assigned below keep their values.
    RpWorldObjectService service = RpWorldObjects();
    service.materialStreamRead = RpMaterialStreamRead;
    service.materialAddRef = MaterialAddRef;
    service.materialDestroy = ClumpMaterialDestroy;
    service.materialTexture = MaterialTexture;
    service.materialColour = MaterialColour;
    service.materialPipeline = MaterialPipeline;
    service.materialSurfaceProperties = MaterialSurfaceProperties;
    service.geometryOwner = RpGeometryMeshOwner;
    service.geometryRegistry = RpGeometryRegistry();
    RpSetWorldObjectService(&service);
}
