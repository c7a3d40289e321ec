/*
 * Attaches an effect record to atomics as plugin data and offers callbacks that change it or the
 * atomic's own object flags. Registration hands the pipelines two accessors and gives the plugin
 * its construct, destruct and copy functions; later lookups add the registered offset to the
 * atomic's address. Two separate flag bytes are in play, one in the atomic's object header and one
 * in the record.
 */
#include "render/ext/AtomicEffectData.h"

#include "render/ext/EffectPipeline.h"
#include "render/ext/Engine.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpAtomicPlugins.h"

#include <new>

namespace QNRw {

namespace {

SAtomicEffectData* DataAt(void* object, int32_t offset) {
    return reinterpret_cast<SAtomicEffectData*>(static_cast<uint8_t*>(object) + offset);
}

// The plugin block is raw memory inside the atomic, so the record is built in place and must be
// destroyed explicitly in Destruct.
void* Construct(void* object, int32_t offset, int32_t) {
    new (DataAt(object, offset)) SAtomicEffectData();
    return object;
}

void* Destruct(void* object, int32_t offset, int32_t) {
    DataAt(object, offset)->~SAtomicEffectData();
    return object;
}

// This assigns over a live record, so the destination must have been through Construct; the
// handle's assignment then replaces the effect it held.
void* Copy(void* destination, const void* source, int32_t offset, int32_t) {
    *DataAt(destination, offset) = *DataAt(const_cast<void*>(source), offset);
    return destination;
}

uint8_t& ObjectFlags(RpAtomic* atomic) {
    return atomic->object.object.flags;
}

uint8_t Byte(void* data) {
    return data ? *static_cast<const uint8_t*>(data) : 0;
}

CEffect* EffectOf(RpAtomic* atomic) {
    SAtomicEffectData* record = GetAtomicEffectData(atomic);
    return record ? record->effect.Get() : nullptr;
}

uint8_t PlayerOf(RpAtomic* atomic) {
    const SAtomicEffectData* record = GetAtomicEffectData(atomic);
    return record ? record->player : 0;
}

}  // namespace

int32_t RegisterAtomicEffectExtension() {
    static_assert(sizeof(SAtomicEffectData) % 8 == 0, "blocks behind stay aligned");
    // The pipelines read each atomic's effect and player through these.
    SetAtomicEffectAccess({EffectOf, PlayerOf});
    return RpAtomicRegisterPlugin(int32_t(sizeof(SAtomicEffectData)), AtomicEffectPluginID, Construct, Destruct,
                                  Copy);
}

SAtomicEffectData* GetAtomicEffectData(RpAtomic* atomic) {
    const int32_t offset = AtomicEffectDataOffset();
    if (!atomic || offset < 0)
        return nullptr;
    return DataAt(atomic, offset);
}

RpAtomic* SetAtomicObjectFlag02(RpAtomic* atomic, void* data) {
    uint8_t& flags = ObjectFlags(atomic);
    // The mask isolates the top two bits, so only 0x40 alone blocks the flag: 0x44 clears it,
    // while 0x84 and 0xC4 let it be set.
    const bool set = Byte(data) != 0 && !(flags & AtomicFlagEmitters) && (flags & 0x04) &&
                     (flags & AtomicAlphaBlendMask) != AtomicFlagOnePass;
    flags = set ? uint8_t(flags | AtomicFlag02) : uint8_t(flags & ~AtomicFlag02);
    return atomic;
}

RpAtomic* SetAtomicBlendModeBits(RpAtomic* atomic, void* data) {
    uint8_t& flags = ObjectFlags(atomic);
    // The low five bits stay and the top three are replaced: flags 0x46 with byte 0xA5 become
    // 0xA6.
    flags = uint8_t((flags & 0x1F) | (Byte(data) & 0xE0));
    return atomic;
}

RpAtomic* SetAtomicPlayer(RpAtomic* atomic, void* data) {
    // Null data leaves the player as it was, although Byte would read it as 0.
    if (SAtomicEffectData* record = GetAtomicEffectData(atomic); record && data)
        record->player = Byte(data);
    return atomic;
}

RpAtomic* SetAtomicDataFlag02(RpAtomic* atomic, void*) {
    if (SAtomicEffectData* record = GetAtomicEffectData(atomic))
        record->flags |= SAtomicEffectData::Flag02;
    return atomic;
}

RpAtomic* SetAtomicDataFlag04(RpAtomic* atomic, void*) {
    if (SAtomicEffectData* record = GetAtomicEffectData(atomic))
        record->flags |= SAtomicEffectData::Flag04;
    return atomic;
}

RpAtomic* GetFirstAtomicCallBack(RpAtomic* atomic, void* data) {
    *static_cast<RpAtomic**>(data) = atomic;
    return nullptr;
}

}  // namespace QNRw
