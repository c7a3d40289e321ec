/*
 * Lets materials play UV animations in numbered slots and turns the playing keys into texture
 * matrices for MatFX. Attaching registers an engine part, which prepares the dictionary schema and
 * the key frame schemes, and a material part, whose extension lies g_offset bytes into the
 * material. An animation enters a slot from a stream by name, from a copied material or from a
 * caller, and the slot then owns one reference, counted in the animation's custom data. Once slots
 * are filled, the channel matrices are matched to the channels their nodes drive. Moving the time
 * and applying the result to the matrices are separate calls, in that order.
 */
#include "render/core/RwChunk.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwStream.h"
#include "render/world/anim/RtAnim.h"
#include "render/world/fs/RtDict.h"
#include "render/world/matfx/RpMatFX.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/objects/RpPluginStreams.h"
#include "render/world/uvanim/RpUVAnim.h"
#include "render/world/uvanim/RpUVAnimKeys.h"

#include <cstring>

namespace {

// Byte offset of the extension inside a material, negative until the material plugin is
// registered. RpUVAnimMaterialGetExtension, RpUVAnimMaterialIsAnimated and
// RpUVAnimMaterialSetAnimation test it before they touch a material.
int32_t g_offset = -1;
int32_t g_starts = 0;

// Plain pointer arithmetic without a check, so g_offset must be valid by now. The const is cast
// away to let one helper serve both kinds of callback; those given a const material must keep from
// writing to it.
RpUVAnimMaterialExtension* ExtensionOf(const void* material) {
    return reinterpret_cast<RpUVAnimMaterialExtension*>(static_cast<char*>(const_cast<void*>(material)) + g_offset);
}

// The gate in front of customData: RpUVAnimGetCustomData casts without checking, so an animation
// from outside has to pass here before its name, channel map or count is read.
bool IsUVScheme(const RtAnimAnimation* animation) {
    const int32_t id = animation->interpInfo->customType;
    return id == rpUVANIMLINEARKEYFRAMES || id == rpUVANIMPARAMKEYFRAMES;
}

void* DictAddRef(void* entry) {
    return RpUVAnimAddRef(static_cast<RtAnimAnimation*>(entry));
}

// Gives up one reference only, so an animation that still plays in a material's slot outlives its
// dictionary entry.
RwBool DictDestroy(void* entry) {
    return RpUVAnimDestroy(static_cast<RtAnimAnimation*>(entry));
}

const char* DictName(void* entry) {
    return RpUVAnimGetName(static_cast<RtAnimAnimation*>(entry));
}

int32_t DictSize(const void* entry) {
    return RtAnimAnimationStreamGetSize(static_cast<const RtAnimAnimation*>(entry));
}

// Animations of other schemes have no custom record to name them: refused.
void* DictRead(RwStream* stream) {
    RtAnimAnimation* animation = RtAnimAnimationStreamRead(stream);
    if (animation && !IsUVScheme(animation)) {
        RwErrorRaise(0, RwErrStreamRead, "UV animation dictionary holds an animation of scheme 0x%x",
                     uint32_t(animation->interpInfo->customType));
        // Destroyed directly, not through RpUVAnimDestroy, which would look for a reference count
        // that this scheme does not have.
        RtAnimAnimationDestroy(animation);
        return nullptr;
    }
    return animation;
}

RwBool DictWrite(const void* entry, RwStream* stream) {
    return RtAnimAnimationStreamWrite(static_cast<const RtAnimAnimation*>(entry), stream);
}

RtDictSchema g_schema = {"UVAnim", RpUVAnimDictChunk, RtAnimChunkAnimation, 0x36000, nullptr, nullptr,
                         DictAddRef, DictDestroy, DictName, DictSize, DictRead, nullptr, DictWrite};

// If a scheme cannot be registered, the schema is taken down again before null is returned, so a
// failed start leaves neither a live schema nor a raised g_starts.
void* UVAnimEngineStart(void* instance, int32_t, int32_t) {
    if (!RtDictSchemaInit(&g_schema))
        return nullptr;
    // The toolkit empties its scheme table when the engine stops, so every start registers both.
    if (!EngineAnimRegisterScheme(&RpUVAnimLinearScheme()) || !EngineAnimRegisterScheme(&RpUVAnimParamScheme())) {
        RtDictSchemaDestruct(&g_schema);
        return nullptr;
    }
    ++g_starts;
    return instance;
}

void* UVAnimEngineStop(void* instance, int32_t, int32_t) {
    --g_starts;
    RtDictSchemaDestruct(&g_schema);
    return instance;
}

// Nodes of the interpolator that reach the channel map.
int32_t MappedNodes(const RtAnimInterpolator* interpolator) {
    // An animation may have more nodes than the map has entries; the clamp keeps reads of
    // nodeToUVChannelMap in bounds.
    return interpolator->numNodes < RpUVAnimMaxNodes ? interpolator->numNodes : RpUVAnimMaxNodes;
}

// Gives each channel that some node drives a matrix, and takes it from the others.
bool UpdateChannelMatrices(RpUVAnimMaterialExtension* extension) {
    // The needs of all slots are gathered before any matrix is touched, because two slots may
    // drive the same channel. If slot 0 drives channel 0 and nothing drives channel 1, uv[0] is
    // created when missing and uv[1] is destroyed and set to null.
    bool needed[2] = {false, false};
    for (RtAnimInterpolator* interpolator : extension->interp) {
        if (!interpolator || !interpolator->pCurrentAnim)
            continue;
        const RpUVAnimCustomData* custom = RpUVAnimGetCustomData(interpolator->pCurrentAnim);
        // Map values of 2 and above name no channel and are passed over.
        for (int32_t n = 0; n < MappedNodes(interpolator); ++n)
            if (custom->nodeToUVChannelMap[n] < 2)
                needed[custom->nodeToUVChannelMap[n]] = true;
    }
    for (int32_t c = 0; c < 2; ++c) {
        // A matrix that is already there is kept, so its pointer stays the same while some node
        // still drives the channel.
        if (needed[c] && !extension->uv[c] && !(extension->uv[c] = RwMatrixCreate()))
            return false;
        if (!needed[c] && extension->uv[c]) {
            RwMatrixDestroy(extension->uv[c]);
            extension->uv[c] = nullptr;
        }
    }
    return true;
}

// The animation's reference goes first, since its pointer is read from the interpolator that is
// freed next. An empty slot is left alone. The channel matrices are not adjusted here; that is up
// to the caller.
void ReleaseSlot(RpUVAnimMaterialExtension* extension, int32_t slot) {
    RtAnimInterpolator*& interpolator = extension->interp[slot];
    if (!interpolator)
        return;
    if (interpolator->pCurrentAnim)
        RpUVAnimDestroy(interpolator->pCurrentAnim);
    RwFree(interpolator);
    interpolator = nullptr;
}

// An interpolator playing `animation` in the slot; the caller's reference
// passes to the slot, or is dropped on failure.
bool Play(RpUVAnimMaterialExtension* extension, int32_t slot, RtAnimAnimation* animation) {
    RtAnimInterpolator* interpolator =
        EngineAnimInterpolatorCreate(RtAnimAnimationGetNumNodes(animation), animation->interpInfo->keyFrameSize);
    if (!interpolator || !RtAnimInterpolatorSetCurrentAnim(interpolator, animation)) {
        if (interpolator)
            RwFree(interpolator);
        RpUVAnimDestroy(animation);
        return false;
    }
    // The old interpolator goes only when the new one is ready, so a failure above leaves the slot
    // playing what it played before.
    ReleaseSlot(extension, slot);
    extension->interp[slot] = interpolator;
    return true;
}

void* MaterialConstruct(void* object, int32_t, int32_t) {
    // All null means empty slots and channels without a matrix, which is the state the other
    // functions take for unused.
    std::memset(ExtensionOf(object), 0, sizeof(RpUVAnimMaterialExtension));
    return object;
}

void* MaterialDestruct(void* object, int32_t, int32_t) {
    RpUVAnimMaterialExtension* extension = ExtensionOf(object);
    for (RwMatrix*& matrix : extension->uv) {
        if (matrix)
            RwMatrixDestroy(matrix);
        matrix = nullptr;
    }
    for (int32_t slot = 0; slot < RpUVAnimMaxSlots; ++slot)
        ReleaseSlot(extension, slot);
    return object;
}

// The copy plays the source's animations from the source's keys and time.
void* MaterialCopy(void* destination, const void* source, int32_t, int32_t) {
    const RpUVAnimMaterialExtension* from = ExtensionOf(source);
    RpUVAnimMaterialExtension* to = ExtensionOf(destination);
    for (int32_t slot = 0; slot < RpUVAnimMaxSlots; ++slot) {
        const RtAnimInterpolator* original = from->interp[slot];
        if (!original || !original->pCurrentAnim)
            continue;
        RtAnimInterpolator* copy = EngineAnimInterpolatorCreate(original->numNodes, original->maxInterpKeyFrameSize);
        // No reference has been taken for the copy yet, so the failure path frees the interpolator
        // alone and must not call RpUVAnimDestroy.
        if (!copy || !RtAnimInterpolatorSetCurrentAnim(copy, original->pCurrentAnim) ||
            !RtAnimInterpolatorCopy(copy, original)) {
            if (copy)
                RwFree(copy);
            // Slots before the failing one are emptied again: a failure in slot 2 releases slots 0
            // and 1.
            for (int32_t done = 0; done < slot; ++done)
                ReleaseSlot(to, done);
            return nullptr;
        }
        // The next-frame pointer can be shared because both interpolators play the same animation
        // and so walk the same keys.
        copy->currentTime = original->currentTime;
        copy->pNextFrame = original->pNextFrame;
        // The reference is taken before the destination's slot is released; if that slot already
        // plays this animation, its count cannot reach zero in between.
        RpUVAnimAddRef(original->pCurrentAnim);
        ReleaseSlot(to, slot);
        to->interp[slot] = copy;
    }
    return UpdateChannelMatrices(to) ? destination : nullptr;
}

RwStream* ReadFail(const char* what, int32_t value) {
    RwErrorRaise(0, RwErrStreamRead, "UV animation material: %s %d", what, value);
    return nullptr;
}

// The data is a struct header, a 4-byte slot mask and one fixed-length name for each set bit, in
// rising slot order. Names are looked up in the dictionary that is current during this call, so it
// has to be set before the materials are read. Without a dictionary or a match, the slot gets a
// default animation bearing the name, and a later write puts the same name back.
RwStream* MaterialRead(RwStream* stream, int32_t length, void* object, int32_t, int32_t) {
    RpUVAnimMaterialExtension* extension = ExtensionOf(object);
    uint32_t structLength = 0;
    int32_t mask = 0;
    if (!RwStreamFindChunk(stream, RwChunkStruct, &structLength, nullptr) || structLength < 4 ||
        structLength + RwChunkHeaderSize > uint32_t(length) || !RwStreamReadInt32(stream, &mask, 4))
        return ReadFail("no struct in a chunk of", length);
    // Counted from the length of the whole plugin data, so that the skip at the end lands exactly
    // behind it. With room for two names and a mask of 1, one name is read and the other is
    // skipped.
    uint32_t left = uint32_t(length) - RwChunkHeaderSize - 4;
    RtDict* dictionary = RtDictSchemaGetCurrentDict(&g_schema);
    for (int32_t slot = 0; slot < RpUVAnimMaxSlots; ++slot) {
        if (!(mask & (1 << slot)))
            continue;
        char name[RpUVAnimNameLength];
        if (left < RpUVAnimNameLength || RwStreamRead(stream, name, RpUVAnimNameLength) != RpUVAnimNameLength)
            return ReadFail("name cut short in slot", slot);
        left -= RpUVAnimNameLength;
        // A name that fills its field has no terminator of its own; this one bounds the lookup.
        name[RpUVAnimNameLength - 1] = '\0';
        auto* animation = dictionary ? static_cast<RtAnimAnimation*>(RtDictFindNamedEntry(dictionary, name)) : nullptr;
        // Either way there is one reference to hand over: a new one on the dictionary's animation,
        // or the one a default animation starts with. Play consumes it even when it fails, so
        // nothing is released here.
        animation = animation ? RpUVAnimAddRef(animation) : RpUVAnimCreateDefault(name);
        if (!animation || !Play(extension, slot, animation))
            return ReadFail("no animation for slot", slot);
    }
    if (!UpdateChannelMatrices(extension))
        return nullptr;
    return left == 0 || RwStreamSkip(stream, left) ? stream : nullptr;
}

// Must use the same test as the mask in MaterialWrite, or the written size would not match the
// number of names.
int32_t UsedSlots(const RpUVAnimMaterialExtension* extension) {
    int32_t used = 0;
    for (const RtAnimInterpolator* interpolator : extension->interp)
        used += interpolator && interpolator->pCurrentAnim ? 1 : 0;
    return used;
}

// Two used slots give the header size + 4 + 2 * RpUVAnimNameLength; a material with no playing
// slot gives 0.
int32_t MaterialSize(const void* object, int32_t, int32_t) {
    const int32_t used = UsedSlots(ExtensionOf(object));
    return used ? int32_t(RwChunkHeaderSize) + 4 + RpUVAnimNameLength * used : 0;
}

RwStream* MaterialWrite(RwStream* stream, int32_t, const void* object, int32_t, int32_t) {
    const RpUVAnimMaterialExtension* extension = ExtensionOf(object);
    int32_t mask = 0;
    for (int32_t slot = 0; slot < RpUVAnimMaxSlots; ++slot)
        if (extension->interp[slot] && extension->interp[slot]->pCurrentAnim)
            mask |= 1 << slot;
    // The struct's payload without its own header, hence smaller than MaterialSize by
    // RwChunkHeaderSize.
    const uint32_t size = 4 + RpUVAnimNameLength * uint32_t(UsedSlots(extension));
    if (!RwStreamWriteChunkHeader(stream, RwChunkStruct, size, RwLibraryVersion, RwLibraryBuild) ||
        !RwStreamWriteInt32(stream, &mask, 4))
        return nullptr;
    for (int32_t slot = 0; slot < RpUVAnimMaxSlots; ++slot) {
        if (!(mask & (1 << slot)))
            continue;
        // The zeroed buffer and the copy limit of one less than its length leave each name padded
        // and terminated in the stream.
        char name[RpUVAnimNameLength] = {};
        const char* source = RpUVAnimGetName(extension->interp[slot]->pCurrentAnim);
        std::memcpy(name, source, strnlen(source, RpUVAnimNameLength - 1));
        if (!RwStreamWrite(stream, name, RpUVAnimNameLength))
            return nullptr;
    }
    return stream;
}

}  // namespace

RwBool RpUVAnimPluginAttach() {
    if (RwEngineRegisterPlugin(0, RpPluginIdUVAnim, UVAnimEngineStart, UVAnimEngineStop) < 0)
        return 0;
    // A negative result stays in g_offset, where the functions that test it read it as no
    // extension.
    g_offset = MaterialRegisterPlugin(sizeof(RpUVAnimMaterialExtension), RpPluginIdUVAnim, MaterialConstruct,
                                      MaterialDestruct, MaterialCopy);
    if (g_offset < 0 || MaterialSetStreamCallbacks(RpPluginIdUVAnim, MaterialRead, MaterialWrite, MaterialSize) < 0)
        return 0;
    return 1;
}

RtDictSchema* RpUVAnimGetDictSchema() {
    return &g_schema;
}

RpUVAnimCustomData* RpUVAnimGetCustomData(const RtAnimAnimation* animation) {
    return static_cast<RpUVAnimCustomData*>(animation->customData);
}

const char* RpUVAnimGetName(const RtAnimAnimation* animation) {
    return RpUVAnimGetCustomData(animation)->name;
}

// Needs customData to be in place already. The record is cleared first, so the name ends up
// terminated, nodes beyond numNodes map to channel 0, and `name` must not point into this same
// record. Nodes past RpUVAnimMaxNodes are dropped. The count of 1 belongs to the caller.
RtAnimAnimation* RpUVAnimCreateCustomData(RtAnimAnimation* animation, const char* name, int32_t numNodes,
                                          const uint32_t* nodeToChannel) {
    if (!IsUVScheme(animation) || !animation->customData)
        return nullptr;
    RpUVAnimCustomData* custom = RpUVAnimGetCustomData(animation);
    std::memset(custom, 0, sizeof(*custom));
    std::memcpy(custom->name, name, strnlen(name, RpUVAnimNameLength - 1));
    for (int32_t i = 0; i < numNodes && i < RpUVAnimMaxNodes; ++i)
        custom->nodeToUVChannelMap[i] = nodeToChannel[i];
    custom->refCount = 1;
    return animation;
}

RtAnimAnimation* RpUVAnimAddRef(RtAnimAnimation* animation) {
    ++RpUVAnimGetCustomData(animation)->refCount;
    return animation;
}

// The last reference destroys the animation, so the pointer is not to be used after giving up
// one's own. The answer is 1 whether or not that happened.
RwBool RpUVAnimDestroy(RtAnimAnimation* animation) {
    if (--RpUVAnimGetCustomData(animation)->refCount <= 0)
        RtAnimAnimationDestroy(animation);
    return 1;
}

// One node on channel 0 with two equal keys at times 0 and 1, so the texture stays unmoved at any
// time between them. The caller gets the first reference.
RtAnimAnimation* RpUVAnimCreateDefault(const char* name) {
    RtAnimAnimation* animation = RtAnimAnimationCreate(rpUVANIMLINEARKEYFRAMES, 2, 0, 1.0f);
    if (!animation)
        return nullptr;
    const uint32_t map[1] = {0};
    RpUVAnimCreateCustomData(animation, name, 1, map);
    auto* keys = static_cast<RpUVAnimKeyFrame*>(animation->pFrames);
    for (int32_t i = 0; i < 2; ++i) {
        // Each key names the other, as first keys name their node's second key.
        keys[i].prevFrame = &keys[1 - i];
        keys[i].time = float(i);
        const float identity[6] = {1, 0, 0, 1, 0, 0};
        std::memcpy(keys[i].data, identity, sizeof(identity));
    }
    return animation;
}

RpUVAnimMaterialExtension* RpUVAnimMaterialGetExtension(const RpMaterial* material) {
    return g_offset < 0 ? nullptr : ExtensionOf(material);
}

// The matrices keep their last result, so they are reset first; otherwise the transforms would
// pile up from call to call. Each node is then multiplied into its channel's matrix in rising slot
// and node order, which matters when several drive one channel.
RpMaterial* RpUVAnimMaterialApplyInterpolators(RpMaterial* material) {
    RpUVAnimMaterialExtension* extension = ExtensionOf(material);
    for (RwMatrix* matrix : extension->uv)
        if (matrix)
            RwMatrixSetIdentity(matrix);
    for (RtAnimInterpolator* interpolator : extension->interp) {
        if (!interpolator || !interpolator->pCurrentAnim)
            continue;
        const RpUVAnimCustomData* custom = RpUVAnimGetCustomData(interpolator->pCurrentAnim);
        for (int32_t n = 0; n < MappedNodes(interpolator); ++n) {
            const uint32_t channel = custom->nodeToUVChannelMap[n];
            if (channel > 1 || !extension->uv[channel])
                continue;
            RwMatrix node;
            interpolator->keyFrameApplyCB(&node, RtAnimInterpolatorGetInterpFrame(interpolator, n));
            RwMatrixTransform(extension->uv[channel], &node, RwCombinePreConcat);
        }
    }
    // A channel that no node drives is passed as null.
    RpMatFXMaterialSetUVTransformMatrices(material, extension->uv[0], extension->uv[1]);
    return material;
}

// Moves the interpolators only; the matrices follow at the next
// RpUVAnimMaterialApplyInterpolators.
RpMaterial* RpUVAnimMaterialSetCurrentTime(RpMaterial* material, float time) {
    for (RtAnimInterpolator* interpolator : ExtensionOf(material)->interp)
        if (interpolator)
            RtAnimInterpolatorSetCurrentTime(interpolator, time);
    return material;
}

RpMaterial* RpUVAnimMaterialAddAnimTime(RpMaterial* material, float deltaTime) {
    for (RtAnimInterpolator* interpolator : ExtensionOf(material)->interp)
        if (interpolator)
            RtAnimInterpolatorAddAnimTime(interpolator, deltaTime);
    return material;
}

RwBool RpUVAnimMaterialIsAnimated(const RpMaterial* material) {
    if (g_offset < 0)
        return 0;
    for (const RtAnimInterpolator* interpolator : ExtensionOf(material)->interp)
        if (interpolator)
            return 1;
    return 0;
}

// The caller keeps its own reference and the slot gets a new one. Taking it before Play also
// covers setting the animation the slot already plays: a count of 1 rises to 2 and falls back to 1
// when the old interpolator goes, never to 0.
RpMaterial* RpUVAnimMaterialSetAnimation(RpMaterial* material, int32_t slot, RtAnimAnimation* animation) {
    if (g_offset < 0 || slot < 0 || slot >= RpUVAnimMaxSlots || !IsUVScheme(animation))
        return nullptr;
    RpUVAnimMaterialExtension* extension = ExtensionOf(material);
    if (!Play(extension, slot, RpUVAnimAddRef(animation)))
        return nullptr;
    // Null at this point means a matrix could not be made; the animation is in the slot all the
    // same.
    return UpdateChannelMatrices(extension) ? material : nullptr;
}
