/*
 * Gives each atomic a ring of particle emitters and carries that ring through the atomic's life:
 * construction, copy, streaming, update, rendering and destruction. Registration resets the
 * engine-wide state and reserves one pointer per atomic; HeadOf finds that pointer, which holds
 * the newest emitter or null. Most work on emitters goes through RpPrtStdAtomicForAllEmitters,
 * which hands them to a callback, oldest first. Registration must come before emitters are added,
 * and engine stop releases whatever classes and tables are left.
 */
#include "render/core/RpGeometry.h"
#include "render/core/RwChunk.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwStream.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpAtomicPlugins.h"
#include "render/world/objects/RpPluginStreams.h"
#include "render/world/particles/RpPrtStd.h"
#include "render/world/particles/RpPrtStdGlobals.h"
#include "render/world/particles/RpPrtStdProperties.h"

namespace {

// Stays negative until registration succeeds; HeadOf may be used only once it is zero or more.
int32_t g_atomicOffset = -1;
// The smallest emitter record: five words.
constexpr int32_t EmitterRecordBytes = 20;

// Returns the slot itself by reference, so callers can replace the head as well as read it.
RpPrtStdEmitter*& HeadOf(const void* atomic) {
    return *reinterpret_cast<RpPrtStdEmitter**>(const_cast<uint8_t*>(static_cast<const uint8_t*>(atomic)) +
                                                g_atomicOffset);
}

// Releases every class and table until each is gone.
template <typename T>
void ReleaseRing(T*& head, RwBool (*destroy)(T*)) {
    while (head) {
        T* first = head->next;
        // Copied before the first call, because the last call frees the record. A table with
        // refCount 3 gets three calls; a count of 0 still gets one, so that the loop moves on.
        const int32_t references = first->refCount > 0 ? first->refCount : 1;
        for (int32_t i = 0; i < references; ++i)
            destroy(first);  // the last one frees it and takes it off the ring
    }
}

void* PrtStdEngineStart(void* instance, int32_t, int32_t) {
    return instance;
}

void* PrtStdEngineStop(void* instance, int32_t, int32_t) {
    RpPrtStdGlobals& state = RpPrtStdState();
    // Tables go after both class rings, so that a class which lets go of its table while being
    // destroyed still finds it alive.
    ReleaseRing(state.particleClasses, RpPrtStdPClassDestroy);
    ReleaseRing(state.emitterClasses, RpPrtStdEClassDestroy);
    ReleaseRing(state.tables, RpPrtStdPropTabDestroy);
    RpPrtStdReleaseScratch();
    return instance;
}

void* AtomicConstruct(void* object, int32_t, int32_t) {
    HeadOf(object) = nullptr;
    return object;
}

void* AtomicDestruct(void* object, int32_t, int32_t) {
    RpPrtStdEmitter*& head = HeadOf(object);
    if (!head)
        return object;
    // Cuts the ring into a plain list: with A, B, C and head C, C's link to A becomes null and A,
    // B, C are destroyed in that order. The slot is emptied first, so the atomic no longer points
    // at emitters that are going away.
    RpPrtStdEmitter* emitter = head->next;
    head->next = nullptr;
    head = nullptr;
    while (emitter) {
        RpPrtStdEmitter* next = emitter->next;
        RpPrtStdEmitterDestroy(emitter);
        emitter = next;
    }
    return object;
}

// Returns the source emitter even when no clone could be made, so the walk goes on to the next
// one.
RpPrtStdEmitter* CloneOnto(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* copy) {
    if (RpPrtStdEmitter* clone = RpPrtStdEmitterClone(emitter))
        RpPrtStdAtomicAddEmitter(static_cast<RpAtomic*>(copy), clone);
    (void)atomic;
    return emitter;
}

void* AtomicCopy(void* destination, const void* source, int32_t, int32_t) {
    // The copy must start with an empty ring, or the first clone would be linked into whatever the
    // slot held. Clones are added oldest first, which keeps the source's order.
    HeadOf(destination) = nullptr;
    RpPrtStdAtomicForAllEmitters(static_cast<RpAtomic*>(const_cast<void*>(source)), CloneOnto, destination);
    return destination;
}

// Restores the engine-wide read state however the read ends.
struct SAtomicRead {
    // RpPrtStdPropTabStreamRead looks at both values to decide whether a table needs widening.
    explicit SAtomicRead(int32_t version) {
        RpPrtStdState().version = version;
        RpPrtStdState().readingAtomic = true;
    }
    ~SAtomicRead() {
        RpPrtStdState().version = 0;
        RpPrtStdState().readingAtomic = false;
    }
};

RwStream* AtomicRead(RwStream* stream, int32_t length, void* object, int32_t, int32_t) {
    int32_t word = 0;
    if (!RwStreamReadInt32(stream, &word, sizeof(word)))
        return nullptr;
    // The low 24 bits hold the count and the top 8 the version: 0x04000002 means two emitters in
    // version 4.
    const int32_t count = word & 0xFFFFFF;
    const int32_t version = int32_t(uint32_t(word) >> 24);
    // Every emitter needs its record: the count cannot ask for more than the bytes hold.
    if (int64_t(count) * EmitterRecordBytes > int64_t(length) - 4) {
        RwErrorRaise(RpPluginIdPrtStd, RwErrStreamRead, "%d emitters in %d bytes", count, length);
        return nullptr;
    }
    auto* atomic = static_cast<RpAtomic*>(object);
    SAtomicRead reading(version);
    // A failed emitter leaves the stream out of step: the rest cannot be read.
    for (int32_t i = 0; i < count; ++i)
        if (!RpPrtStdEmitterStreamRead(atomic, stream))
            return nullptr;
    // An atomic read with no emitters keeps the render callback it had.
    if (count != 0)
        atomic->renderCallBack = RpPrtStdAtomicRender;
    return stream;
}

RpPrtStdEmitter* WriteOne(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* stream) {
    return RpPrtStdEmitterStreamWrite(atomic, emitter, static_cast<RwStream*>(stream));
}

RpPrtStdEmitter* CountOne(RpAtomic*, RpPrtStdEmitter* emitter, void* count) {
    ++*static_cast<int32_t*>(count);
    return emitter;
}

RpPrtStdEmitter* SizeOne(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* total) {
    int32_t size = 0;
    // A null answer stops the walk, which makes AtomicSize report 0.
    if (!RpPrtStdEmitterStreamGetSize(atomic, emitter, &size))
        return nullptr;
    *static_cast<int32_t*>(total) += size;
    return emitter;
}

RwStream* AtomicWrite(RwStream* stream, int32_t, const void* object, int32_t, int32_t) {
    auto* atomic = static_cast<RpAtomic*>(const_cast<void*>(object));
    int32_t count = 0;
    RpPrtStdAtomicForAllEmitters(atomic, CountOne, &count);
    // Packs the word as AtomicRead unpacks it; the count must stay below 2^24 or it would run into
    // the version bits.
    const int32_t word = count | (RpPrtStdStreamVersion << 24);
    if (!RwStreamWriteInt32(stream, &word, sizeof(word)) || !RpPrtStdAtomicForAllEmitters(atomic, WriteOne, stream))
        return nullptr;
    return stream;
}

int32_t AtomicSize(const void* object, int32_t, int32_t) {
    auto* atomic = static_cast<RpAtomic*>(const_cast<void*>(object));
    if (!HeadOf(atomic))
        return 0;
    // Starts at 4 for the word that AtomicWrite puts before the emitters.
    int32_t total = 4;
    return RpPrtStdAtomicForAllEmitters(atomic, SizeOne, &total) ? total : 0;
}

}  // namespace

RwBool RpPrtStdRegisterPlugin() {
    RpPrtStdGlobals& state = RpPrtStdState();
    // Puts every setting back to its default, so callbacks and the embed flag must be set after
    // registration to last.
    state = RpPrtStdGlobals{};
    state.emitterSetup = RpPrtStdEClassStdSetup;
    state.particleSetup = RpPrtStdPClassStdSetup;
    if (RwEngineRegisterPlugin(0, RpPluginIdPrtStd, PrtStdEngineStart, PrtStdEngineStop) < 0)
        return 0;
    // Each atomic stores only a pointer to its newest emitter; the emitters themselves live
    // elsewhere.
    g_atomicOffset = RpAtomicRegisterPlugin(int32_t(sizeof(RpPrtStdEmitter*)), RpPluginIdPrtStd, AtomicConstruct,
                                            AtomicDestruct, AtomicCopy);
    if (g_atomicOffset < 0)
        return 0;
    return AtomicSetStreamCallbacks(RpPluginIdPrtStd, AtomicRead, AtomicWrite, AtomicSize) >= 0 ? 1 : 0;
}

void RpPrtStdSetEClassSetupCallBack(RpPrtStdEClassSetupCallBack callback) {
    RpPrtStdState().emitterSetup = callback;
}

void RpPrtStdSetPClassSetupCallBack(RpPrtStdPClassSetupCallBack callback) {
    RpPrtStdState().particleSetup = callback;
}

// With null, tables are handed out just as they were read.
void RpPrtStdSetPropTabReadCallBack(RpPrtStdPropTabCallBack callback) {
    RpPrtStdState().tableRead = callback;
}

void RpPrtStdSetPropTabDestroyCallBack(RpPrtStdPropTabCallBack callback) {
    RpPrtStdState().tableDestroy = callback;
}

void RpPrtStdSetEmbedFlag(int32_t embed) {
    RpPrtStdState().embed = embed;
}

RwBool RpPrtStdAtomicHasEmitters(RpAtomic* atomic) {
    return g_atomicOffset >= 0 && HeadOf(atomic) != nullptr;
}

// Returns the atomic when every emitter was visited or there are none, and null when the callback
// answers anything but the emitter it was given.
RpAtomic* RpPrtStdAtomicForAllEmitters(RpAtomic* atomic, RpPrtStdEmitterWalk callback, void* data) {
    RpPrtStdEmitter* head = g_atomicOffset >= 0 ? HeadOf(atomic) : nullptr;
    if (!head)
        return atomic;
    RpPrtStdEmitter* emitter = head->next;
    for (;;) {
        // The successor and the end test are taken before the call, so the callback may destroy
        // the emitter it was given, but not the one after it. Emitters added during the walk are
        // not visited.
        RpPrtStdEmitter* next = emitter->next;
        const bool last = emitter == head;
        if (callback(atomic, emitter, data) != emitter)
            return nullptr;
        if (last)
            return atomic;
        emitter = next;
    }
}

// The emitter must not be on another ring, since adding it overwrites its link.
RpAtomic* RpPrtStdAtomicAddEmitter(RpAtomic* atomic, RpPrtStdEmitter* emitter) {
    RpPrtStdRingAdd(HeadOf(atomic), emitter);
    emitter->atomic = atomic;
    return atomic;
}

// Unlike the plain walk, this answers null for an atomic without emitters.
RpAtomic* RpPrtStdAtomicUpdate(RpAtomic* atomic, void* timeStep) {
    if (!RpPrtStdAtomicHasEmitters(atomic))
        return nullptr;
    if ((atomic->interpolator.morph.flags & RpInterpolatorDirtySphere) && atomic->geometry)
        AtomicUpdateBoundingSphere(atomic);
    // Clears only the radius, before the walk, so that the last update's size does not carry over
    // into this one.
    atomic->boundingSphere.radius = 0.0f;
    RpAtomic* result = RpPrtStdAtomicForAllEmitters(atomic, RpPrtStdEmitterUpdate, timeStep);
    // Keeps the geometry's first morph target in step with the atomic's sphere, even when the walk
    // stopped early.
    if (atomic->geometry && atomic->geometry->numMorphTargets > 0)
        atomic->geometry->morphTarget[0].boundingSphere = atomic->boundingSphere;
    atomic->object.object.privateFlags |= RpAtomicPrivateWorldBoundDirty;
    return result;
}

RpAtomic* RpPrtStdAtomicRender(RpAtomic* atomic) {
    return RpPrtStdAtomicForAllEmitters(atomic, RpPrtStdEmitterRender, nullptr);
}
