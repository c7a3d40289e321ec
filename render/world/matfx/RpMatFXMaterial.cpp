/*
 * Keeps the effect settings of a material in a block taken from a free list, whose pointer lives
 * inside the material at the offset stored in the shared plug-in state. Setting the effect kind
 * comes first: it takes the block and labels its two slots. The other setters and getters then
 * look up the slot of their kind through FindSlot and touch only that slot's data. Textures in
 * slots are counted references that ClearBlock releases according to the slot labels, while frames
 * and matrices are plain pointers that are never freed here.
 */
#include "render/core/RwFreeList.h"
#include "render/core/RwTexture.h"
#include "render/world/matfx/RpMatFXInternal.h"
#include "render/world/objects/RpMaterial.h"

#include <cstring>

using namespace RpMatFXInternal;

namespace {

// Passed along with each block allocation; the value is 0x30120.
constexpr uint32_t BlockHint = RpPluginIdMatFX | 0x30000;
constexpr uint32_t DualSrcDefault = 5;  // source alpha
constexpr uint32_t DualDstDefault = 6;  // inverse source alpha

// Slot kinds of slot 0 and slot 1 for an effect kind; other kinds have none.
void SetLayout(RpMatFXMaterialData* data, uint32_t kind) {
    // The row is the effect kind. Kind 3 has the bump map in slot 0 and the environment map in
    // slot 1; kind 6 has the UV transform in slot 0 and the dual texture in slot 1. Only the
    // labels are written, so old contents must be cleared before a label changes, or they would be
    // read as another union member.
    static constexpr uint32_t Layout[7][2] = {
        {SlotNone, SlotNone}, {SlotBump, SlotNone}, {SlotEnv, SlotNone}, {SlotBump, SlotEnv},
        {SlotDual, SlotNone}, {SlotUV, SlotNone},   {SlotUV, SlotDual},
    };
    const bool known = kind < 7;
    data->slot[0].kind = known ? Layout[kind][0] : SlotNone;
    data->slot[1].kind = known ? Layout[kind][1] : SlotNone;
}

// Takes the pointer by reference so that the slot's own field becomes null and cannot be released
// twice.
void ReleaseTexture(RwTexture*& texture) {
    if (texture)
        RwTextureDestroy(texture);
    texture = nullptr;
}

}  // namespace

namespace RpMatFXInternal {

State& Plugin() {
    static State state;
    return state;
}

// Returns a reference to the pointer stored in the material, so callers can assign a new block or
// null through it. No check is made here: with the initial offset of -1 the address would lie
// before the material.
RpMatFXMaterialData*& DataOf(const RpMaterial* material) {
    auto* bytes = reinterpret_cast<char*>(const_cast<RpMaterial*>(material)) + Plugin().materialOffset;
    return *reinterpret_cast<RpMatFXMaterialData**>(bytes);
}

RpMatFXMaterialData* TakeBlock() {
    if (!Plugin().blocks)
        return nullptr;
    auto* data = static_cast<RpMatFXMaterialData*>(RwFreeListAlloc(Plugin().blocks, BlockHint));
    // Zeroing gives effect kind 0, empty slots and null pointers, so ClearBlock on a fresh block
    // releases nothing.
    if (data)
        std::memset(data, 0, sizeof(*data));
    return data;
}

void ClearBlock(RpMatFXMaterialData* data) {
    // The slot label decides which union member is live, so the labels must still be intact here;
    // the memset that wipes them comes last.
    for (RpMatFXSlot& slot : data->slot) {
        switch (slot.kind) {
        case SlotBump:
            ReleaseTexture(slot.data.bumpMap.bumpedTexture);
            ReleaseTexture(slot.data.bumpMap.texture);
            break;
        case SlotEnv:
            ReleaseTexture(slot.data.envMap.texture);
            break;
        case SlotDual:
            ReleaseTexture(slot.data.dual.texture);
            break;
        default:  // UV transform matrices are not owned
            break;
        }
    }
    std::memset(data, 0, sizeof(*data));
}

// Does nothing without a block, so repeated calls are harmless. The textures are released before
// the memory goes back to the free list, and the last assignment clears the pointer inside the
// material, since data is a reference to it.
void ReleaseBlock(RpMaterial* material) {
    RpMatFXMaterialData*& data = DataOf(material);
    if (!data)
        return;
    ClearBlock(data);
    RwFreeListFree(Plugin().blocks, data);
    data = nullptr;
}

// Before the plug-in is attached, without a block or without a matching slot the answer is null,
// which is the one failure the accessors below have to test for. No layout uses a kind in both
// slots, so the first match is the only one.
RpMatFXSlot* FindSlot(const RpMaterial* material, uint32_t slotKind) {
    if (Plugin().materialOffset < 0)
        return nullptr;
    RpMatFXMaterialData* data = DataOf(material);
    if (!data)
        return nullptr;
    for (RpMatFXSlot& slot : data->slot)
        if (slot.kind == slotKind)
            return &slot;
    return nullptr;
}

// Each call is balanced by one RwTextureDestroy, which drops a reference. Handing the argument
// back allows an assignment in the same expression.
RwTexture* AddRef(RwTexture* texture) {
    if (texture)
        ++texture->refCount;
    return texture;
}

}  // namespace RpMatFXInternal

namespace {

// The offset kept from the last attach is stale once that engine has ended: an
// engine started without the plug-in has no block pointer there.
bool AttachedToThisEngine() {
    const int32_t offset = Plugin().materialOffset;
    // The first test keeps the initial -1 from ever counting as a match.
    return offset >= 0 && MaterialGetPluginOffset(RpPluginIdMatFX) == offset;
}

}  // namespace

RpMatFXMaterialData* RpMatFXMaterialGetData(const RpMaterial* material) {
    return AttachedToThisEngine() ? DataOf(material) : nullptr;
}

RpMaterial* RpMatFXMaterialSetEffectKind(RpMaterial* material, uint32_t kind) {
    if (!AttachedToThisEngine())
        return nullptr;
    RpMatFXMaterialData*& data = DataOf(material);
    if (!data && !(data = TakeBlock()))
        return nullptr;
    // Going from kind 1 to 3 clears the block, so the bump texture has to be set again; setting 1
    // on a block of kind 1 keeps it. Kind 0 empties the block but leaves it attached to the
    // material.
    if (kind == rpMATFXEFFECTNULL || (data->kind != rpMATFXEFFECTNULL && data->kind != kind))
        ClearBlock(data);
    // A kind of 7 or more is stored as given but gets no slots, so the slot setters then answer
    // null.
    data->kind = kind;
    SetLayout(data, kind);
    // This has to follow SetLayout, because the blend setter finds its slot by label. Setting the
    // same dual kind again also puts the defaults back, so custom blend modes belong after this
    // call.
    if (kind == rpMATFXEFFECTDUAL || kind == rpMATFXEFFECTDUALUVTRANSFORM)
        RpMatFXMaterialSetDualBlendModes(material, DualSrcDefault, DualDstDefault);
    return material;
}

// A material without a block and one whose effect was set to kind 0 give the same answer.
uint32_t RpMatFXMaterialGetEffectKind(const RpMaterial* material) {
    const RpMatFXMaterialData* data = RpMatFXMaterialGetData(material);
    return data ? data->kind : rpMATFXEFFECTNULL;
}

RpMaterial* RpMatFXMaterialSetBumpFrame(RpMaterial* material, RwFrame* frame) {
    RpMatFXSlot* slot = FindSlot(material, SlotBump);
    if (!slot)
        return nullptr;
    slot->data.bumpMap.frame = frame;
    return material;
}

RpMaterial* RpMatFXMaterialSetBumpCoefficient(RpMaterial* material, float coefficient) {
    RpMatFXSlot* slot = FindSlot(material, SlotBump);
    if (!slot)
        return nullptr;
    // Stored negated and negated again by the getter: 0.5 is kept as -0.5 and read back as 0.5.
    // Code reading the slot directly sees the negative value.
    slot->data.bumpMap.coef = -coefficient;
    return material;
}

RwTexture* RpMatFXMaterialGetBumpTexture(const RpMaterial* material) {
    const RpMatFXSlot* slot = FindSlot(material, SlotBump);
    return slot ? slot->data.bumpMap.texture : nullptr;
}

RwTexture* RpMatFXMaterialGetBumpedTexture(const RpMaterial* material) {
    const RpMatFXSlot* slot = FindSlot(material, SlotBump);
    return slot ? slot->data.bumpMap.bumpedTexture : nullptr;
}

RwFrame* RpMatFXMaterialGetBumpFrame(const RpMaterial* material) {
    const RpMatFXSlot* slot = FindSlot(material, SlotBump);
    return slot ? slot->data.bumpMap.frame : nullptr;
}

float RpMatFXMaterialGetBumpCoefficient(const RpMaterial* material) {
    const RpMatFXSlot* slot = FindSlot(material, SlotBump);
    return slot ? -slot->data.bumpMap.coef : 0.0f;
}

// Passing null just drops the current texture and leaves the slot empty.
RpMaterial* RpMatFXMaterialSetEnvTexture(RpMaterial* material, RwTexture* texture) {
    RpMatFXSlot* slot = FindSlot(material, SlotEnv);
    if (!slot)
        return nullptr;
    // The new reference comes first in case the same texture is set again: a count of 1 goes to 2
    // and back to 1, whereas releasing first would destroy the texture about to be stored.
    AddRef(texture);
    ReleaseTexture(slot->data.envMap.texture);
    slot->data.envMap.texture = texture;
    return material;
}

RpMaterial* RpMatFXMaterialSetEnvFrame(RpMaterial* material, RwFrame* frame) {
    RpMatFXSlot* slot = FindSlot(material, SlotEnv);
    if (!slot)
        return nullptr;
    slot->data.envMap.frame = frame;
    return material;
}

RpMaterial* RpMatFXMaterialSetEnvFrameBufferAlpha(RpMaterial* material, RwBool useFrameBufferAlpha) {
    RpMatFXSlot* slot = FindSlot(material, SlotEnv);
    if (!slot)
        return nullptr;
    // Kept exactly as passed, not reduced to 0 or 1, and the getter returns the same value.
    slot->data.envMap.useFrameBufferAlpha = useFrameBufferAlpha;
    return material;
}

RpMaterial* RpMatFXMaterialSetEnvCoefficient(RpMaterial* material, float coefficient) {
    RpMatFXSlot* slot = FindSlot(material, SlotEnv);
    if (!slot)
        return nullptr;
    // Unlike the bump coefficient, this one keeps its sign.
    slot->data.envMap.coef = coefficient;
    return material;
}

RwTexture* RpMatFXMaterialGetEnvTexture(const RpMaterial* material) {
    const RpMatFXSlot* slot = FindSlot(material, SlotEnv);
    return slot ? slot->data.envMap.texture : nullptr;
}

RwFrame* RpMatFXMaterialGetEnvFrame(const RpMaterial* material) {
    const RpMatFXSlot* slot = FindSlot(material, SlotEnv);
    return slot ? slot->data.envMap.frame : nullptr;
}

RwBool RpMatFXMaterialGetEnvFrameBufferAlpha(const RpMaterial* material) {
    const RpMatFXSlot* slot = FindSlot(material, SlotEnv);
    return slot ? slot->data.envMap.useFrameBufferAlpha : 0;
}

float RpMatFXMaterialGetEnvCoefficient(const RpMaterial* material) {
    const RpMatFXSlot* slot = FindSlot(material, SlotEnv);
    return slot ? slot->data.envMap.coef : 0.0f;
}

// The dual slot is slot 0 for kind 4 and slot 1 for kind 6; the lookup by label serves both.
// References are swapped in the same order as for the environment texture.
RpMaterial* RpMatFXMaterialSetDualTexture(RpMaterial* material, RwTexture* texture) {
    RpMatFXSlot* slot = FindSlot(material, SlotDual);
    if (!slot)
        return nullptr;
    AddRef(texture);
    ReleaseTexture(slot->data.dual.texture);
    slot->data.dual.texture = texture;
    return material;
}

// Neither mode is checked against the valid range of blend codes.
RpMaterial* RpMatFXMaterialSetDualBlendModes(RpMaterial* material, uint32_t srcBlendMode, uint32_t dstBlendMode) {
    RpMatFXSlot* slot = FindSlot(material, SlotDual);
    if (!slot)
        return nullptr;
    slot->data.dual.srcBlendMode = srcBlendMode;
    slot->data.dual.dstBlendMode = dstBlendMode;
    return material;
}

RwTexture* RpMatFXMaterialGetDualTexture(const RpMaterial* material) {
    const RpMatFXSlot* slot = FindSlot(material, SlotDual);
    return slot ? slot->data.dual.texture : nullptr;
}

// Both output pointers are written through in every case, so neither may be null.
const RpMaterial* RpMatFXMaterialGetDualBlendModes(const RpMaterial* material, uint32_t* srcBlendMode,
                                                   uint32_t* dstBlendMode) {
    const RpMatFXSlot* slot = FindSlot(material, SlotDual);
    *srcBlendMode = slot ? slot->data.dual.srcBlendMode : 0;
    *dstBlendMode = slot ? slot->data.dual.dstBlendMode : 0;
    return slot ? material : nullptr;
}

// Both pointers are replaced together, so to change one the caller must pass the other again. The
// matrices have to outlive their use through this material, as no copy is made.
RpMaterial* RpMatFXMaterialSetUVTransformMatrices(RpMaterial* material, RwMatrix* baseTransform,
                                                  RwMatrix* dualTransform) {
    RpMatFXSlot* slot = FindSlot(material, SlotUV);
    if (!slot)
        return nullptr;
    slot->data.uvTransform.baseTransform = baseTransform;
    slot->data.uvTransform.dualTransform = dualTransform;
    return material;
}

// Either output may be null here, unlike with the blend modes. Without a slot the outputs given
// are set to null, so the caller never reads a stale pointer.
const RpMaterial* RpMatFXMaterialGetUVTransformMatrices(const RpMaterial* material, RwMatrix** baseTransform,
                                                        RwMatrix** dualTransform) {
    const RpMatFXSlot* slot = FindSlot(material, SlotUV);
    if (baseTransform)
        *baseTransform = slot ? slot->data.uvTransform.baseTransform : nullptr;
    if (dualTransform)
        *dualTransform = slot ? slot->data.uvTransform.dualTransform : nullptr;
    return slot ? material : nullptr;
}
