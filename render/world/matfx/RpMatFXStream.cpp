/*
 * Reads, writes and sizes the extension chunks that store a material's effects and the enabled
 * flag of atomics and world sectors. A material body is read through BodyReader, which counts down
 * the bytes left. The effect kind comes first, since setting it lays out the slots that the
 * following data must match. The write and size functions walk the same slots in the same order
 * and have to agree byte for byte. The flag functions use one word format for both object types.
 */
#include "render/core/RwChunk.h"
#include "render/core/RwError.h"
#include "render/core/RwRaster.h"
#include "render/core/RwStream.h"
#include "render/core/RwTexture.h"
#include "render/world/matfx/RpMatFXInternal.h"
#include "render/world/matfx/RpMatFXStream.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/objects/RwTextureStream.h"

#include <cstring>

using namespace RpMatFXInternal;

namespace {

// Reads within the extension sub-chunk, counting what it takes so that the
// stream ends exactly after it.
struct BodyReader {
    RwStream* stream;
    uint32_t left;

    // The count is tested before the stream is touched and lowered only after a successful read.
    bool Int(int32_t& value) {
        if (left < 4 || !RwStreamReadInt32(stream, &value, 4))
            return Fail("value");
        left -= 4;
        return true;
    }
    bool Float(float& value) {
        int32_t bits = 0;
        if (!Int(bits))
            return false;
        // The four bytes are copied bit for bit, since a cast would convert the number: 1.0f is
        // stored as 0x3F800000, which a cast would turn into 1065353216.0.
        std::memcpy(&value, &bits, 4);
        return true;
    }
    // A texture record: a presence flag, then the next texture chunk.
    // A texture that cannot be found (error 22) is no texture and no error.
    bool Texture(RwTexture*& texture) {
        texture = nullptr;
        int32_t present = 0;
        if (!Int(present))
            return false;
        if (present == 0)
            return true;
        for (;;) {
            uint32_t type = 0, length = 0, version = 0;
            // The order of the tests matters: `left` is unsigned, so the header size may be
            // subtracted only once it is known to fit. Otherwise a short body would wrap round to
            // a huge limit.
            if (left < RwChunkHeaderSize || !RwStreamReadChunkHeader(stream, &type, &length, &version, nullptr) ||
                length > left - RwChunkHeaderSize)
                return Fail("texture chunk");
            // Charges header and body together, before the body is skipped or read. The count
            // stays right only if RwTextureStreamRead consumes exactly `length` bytes.
            left -= RwChunkHeaderSize + length;
            if (type == RwChunkTexture) {
                if (!RwChunkVersionReadable(version))
                    return Fail("texture chunk version");
                break;
            }
            if (length && !RwStreamSkip(stream, length))
                return Fail("chunk before a texture");
        }
        texture = RwTextureStreamRead(stream);
        if (texture)
            return true;
        // A null texture is judged by the pending error. No error, or the core's texture error,
        // leaves `texture` null and lets the material load; another error is put back for the
        // caller and fails the read.
        RwError error{};
        RwErrorGet(&error);
        if (error.errorCode == RwErrNoError || (error.pluginID == RwPluginIdEngineCore && error.errorCode == RwErrTexture))
            return true;
        RwErrorSet(&error);
        return false;
    }
    bool Fail(const char* what) {
        RwErrorRaise(0, RwErrStreamRead, "material effects: %s", what);
        return false;
    }
};

bool ReadBump(BodyReader& in, RpMaterial* material, RpMatFXSlot& slot) {
    float coefficient = 0;
    RwTexture* bumped = nullptr;
    RwTexture* bump = nullptr;
    // Both records are read before the slot changes, so a failed read leaves the old textures in
    // place and has only `bumped` to release.
    if (!in.Float(coefficient) || !in.Texture(bumped))
        return false;
    if (!in.Texture(bump)) {
        if (bumped)
            RwTextureDestroy(bumped);
        return false;
    }
    if (bumped) {
        // The read references stay with the slot; a second chunk replaces the first's.
        if (slot.data.bumpMap.bumpedTexture)
            RwTextureDestroy(slot.data.bumpMap.bumpedTexture);
        if (slot.data.bumpMap.texture)
            RwTextureDestroy(slot.data.bumpMap.texture);
        slot.data.bumpMap.bumpedTexture = bumped;
        slot.data.bumpMap.texture = bump;
        const int32_t width = bumped->raster ? bumped->raster->width : 0;
        // A width of 256 gives 0.00390625; a texture without a raster gives 0 instead of a
        // division by zero.
        slot.data.bumpMap.invBumpWidth = width > 0 ? 1.0f / float(width) : 0.0f;
    } else if (bump) {
        // Unlike the branch above, the slot does not take over the read's reference here, so it is
        // dropped once the setter has been given the texture.
        RpMatFXMaterialSetBumpTexture(material, bump);
        RwTextureDestroy(bump);
    }
    RpMatFXMaterialSetBumpCoefficient(material, coefficient);
    return true;
}

// Reads the whole record before setting anything, so a record cut short does not change the slot.
// A record without a texture leaves the slot's current one alone.
bool ReadEnv(BodyReader& in, RpMaterial* material) {
    float coefficient = 0;
    int32_t frameBufferAlpha = 0;
    RwTexture* texture = nullptr;
    if (!in.Float(coefficient) || !in.Int(frameBufferAlpha) || !in.Texture(texture))
        return false;
    if (texture) {
        RpMatFXMaterialSetEnvTexture(material, texture);
        RwTextureDestroy(texture);
    }
    RpMatFXMaterialSetEnvCoefficient(material, coefficient);
    RpMatFXMaterialSetEnvFrameBufferAlpha(material, frameBufferAlpha);
    return true;
}

bool ReadDual(BodyReader& in, RpMaterial* material) {
    int32_t src = 0, dst = 0;
    RwTexture* texture = nullptr;
    if (!in.Int(src) || !in.Int(dst) || !in.Texture(texture))
        return false;
    if (texture) {
        RpMatFXMaterialSetDualTexture(material, texture);
        RwTextureDestroy(texture);
    }
    RpMatFXMaterialSetDualBlendModes(material, uint32_t(src), uint32_t(dst));
    return true;
}

// Must match WriteTexture: 4 bytes for the presence word and, with a texture, its chunk header and
// body.
int32_t RecordSize(const RwTexture* texture) {
    return texture ? 4 + int32_t(RwChunkHeaderSize + RwTextureStreamGetSize(texture)) : 4;
}

bool WriteInt(RwStream* stream, int32_t value) {
    return RwStreamWriteInt32(stream, &value, 4) != nullptr;
}

bool WriteFloat(RwStream* stream, float value) {
    return RwStreamWriteReal(stream, &value, 4) != nullptr;
}

bool WriteTexture(RwStream* stream, RwTexture* texture) {
    return WriteInt(stream, texture ? 1 : 0) && (!texture || RwTextureStreamWrite(texture, stream));
}

bool WriteSlot(RwStream* stream, const RpMatFXSlot& slot) {
    // The kind is written for a slot without fields too, because the reader expects one per slot.
    if (!WriteInt(stream, int32_t(slot.kind)))
        return false;
    switch (slot.kind) {
    case SlotBump:
        // The slot's coefficient changes sign on the way out, so 0.5 is written as -0.5. ReadBump
        // hands the stored value to RpMatFXMaterialSetBumpCoefficient rather than to the slot.
        return WriteFloat(stream, -slot.data.bumpMap.coef) && WriteTexture(stream, slot.data.bumpMap.bumpedTexture) &&
               WriteTexture(stream, slot.data.bumpMap.texture);
    case SlotEnv:
        return WriteFloat(stream, slot.data.envMap.coef) && WriteInt(stream, slot.data.envMap.useFrameBufferAlpha) &&
               WriteTexture(stream, slot.data.envMap.texture);
    case SlotDual:
        return WriteInt(stream, int32_t(slot.data.dual.srcBlendMode)) &&
               WriteInt(stream, int32_t(slot.data.dual.dstBlendMode)) && WriteTexture(stream, slot.data.dual.texture);
    // A UV transform is not stored: its slot is the kind word alone, and the reader takes no
    // fields for it either.
    default:
        return true;
    }
}

int32_t* FlagOf(const void* object, int32_t offset) {
    return reinterpret_cast<int32_t*>(static_cast<char*>(const_cast<void*>(object)) + offset);
}

}  // namespace

RwStream* RpMatFXMaterialStreamRead(RwStream* stream, int32_t length, void* object, int32_t, int32_t) {
    auto* material = static_cast<RpMaterial*>(object);
    BodyReader in{stream, uint32_t(length)};
    int32_t kind = 0;
    if (!in.Int(kind) || !RpMatFXMaterialSetEffectKind(material, uint32_t(kind)))
        return nullptr;
    RpMatFXMaterialData* data = DataOf(material);
    for (RpMatFXSlot& slot : data->slot) {
        int32_t slotKind = 0;
        if (!in.Int(slotKind))
            return nullptr;
        // Accessors find slots by the layout of the effect kind: another kind here has no slot to go to.
        if (uint32_t(slotKind) != slot.kind) {
            in.Fail("slot kind outside the layout of the effect kind");
            return nullptr;
        }
        const bool ok = slot.kind == SlotBump  ? ReadBump(in, material, slot)
                        : slot.kind == SlotEnv ? ReadEnv(in, material)
                        : slot.kind == SlotDual ? ReadDual(in, material)
                                                : true;
        if (!ok)
            return nullptr;
    }
    // Bytes beyond the known fields are skipped, so a longer body still leaves the stream at the
    // chunk's end.
    return in.left == 0 || RwStreamSkip(stream, in.left) ? stream : nullptr;
}

RwStream* RpMatFXMaterialStreamWrite(RwStream* stream, int32_t, const void* object, int32_t, int32_t) {
    const RpMatFXMaterialData* data = DataOf(static_cast<const RpMaterial*>(object));
    if (!data || !WriteInt(stream, int32_t(data->kind)))
        return nullptr;
    for (const RpMatFXSlot& slot : data->slot)
        if (!WriteSlot(stream, slot))
            return nullptr;
    return stream;
}

int32_t RpMatFXMaterialStreamGetSize(const void* object, int32_t, int32_t) {
    const RpMatFXMaterialData* data = DataOf(static_cast<const RpMaterial*>(object));
    if (!data || data->kind == rpMATFXEFFECTNULL)
        return 0;
    // An environment map without a texture, next to an empty slot, takes 24 bytes: 4 for the
    // effect kind, 4 + 8 + 4 for its own slot and 4 for the empty one.
    int32_t size = 4;
    for (const RpMatFXSlot& slot : data->slot) {
        size += 4;
        if (slot.kind == SlotBump)
            size += 4 + RecordSize(slot.data.bumpMap.bumpedTexture) + RecordSize(slot.data.bumpMap.texture);
        else if (slot.kind == SlotEnv)
            size += 8 + RecordSize(slot.data.envMap.texture);
        else if (slot.kind == SlotDual)
            size += 8 + RecordSize(slot.data.dual.texture);
    }
    return size;
}

RwStream* RpMatFXFlagStreamRead(RwStream* stream, int32_t length, void* object, int32_t offset, bool atomic) {
    int32_t value = 0;
    if (length < 4 || !RwStreamReadInt32(stream, &value, 4) || (length > 4 && !RwStreamSkip(stream, uint32_t(length - 4))))
        return nullptr;
    int32_t* flag = FlagOf(object, offset);
    // Enabling also sets the pipeline, so it is done only when the flag changes from 0. A stored 0
    // does not clear a flag that is already set.
    if (value != 0 && *flag == 0) {
        if (atomic)
            RpMatFXAtomicEnableEffects(static_cast<RpAtomic*>(object));
        else
            RpMatFXWorldSectorEnableEffects(static_cast<RpWorldSector*>(object));
        *flag = 1;
    }
    return stream;
}

RwStream* RpMatFXFlagStreamWrite(RwStream* stream, int32_t, const void* object, int32_t offset, int32_t) {
    return RwStreamWriteInt32(stream, FlagOf(object, offset), 4);
}

int32_t RpMatFXFlagStreamGetSize(const void* object, int32_t offset, int32_t) {
    return *FlagOf(object, offset) > 0 ? 4 : 0;
}
