/*
 * Makes, shares, looks up and streams emitter and particle classes through one set of templates,
 * with the public functions as thin typed wrappers. Classes sit on engine-wide circular rings in
 * the shared plug-in state, one ring per kind, and go when their last reference is released. A
 * streamed class is just two ids: reading reuses a class already on the ring, or else builds one
 * around a property table already on the table ring, so tables must be there before the classes
 * that name them.
 */
#include "render/core/RwChunk.h"
#include "render/core/RwError.h"
#include "render/core/RwMemory.h"
#include "render/core/RwStream.h"
#include "render/world/particles/RpPrtStd.h"
#include "render/world/particles/RpPrtStdGlobals.h"

#include <cstring>

// Emitter and particle classes share one shape; the templates below serve both.
namespace {

// Answers the ring head by reference, so adding or removing a class can change the head in the
// plug-in state itself.
template <typename Class>
Class*& Ring();
template <>
RpPrtStdEmitterClass*& Ring<RpPrtStdEmitterClass>() {
    return RpPrtStdState().emitterClasses;
}
template <>
RpPrtStdParticleClass*& Ring<RpPrtStdParticleClass>() {
    return RpPrtStdState().particleClasses;
}

// The one reference belongs to the caller. The null table and callbacks let the setters and
// Destroy run on a class that was never filled in; its id stays 0 until it is set.
template <typename Class>
Class* Create() {
    auto* created = static_cast<Class*>(RwMalloc(sizeof(Class), RpPrtStdMemoryHint));
    if (!created) {
        RwErrorRaise(RpPluginIdPrtStd, RwErrNoMemory, "particle class");
        return nullptr;
    }
    *created = Class{};
    created->refCount = 1;
    RpPrtStdRingAdd(Ring<Class>(), created);
    return created;
}

// Answers 1 even while other references keep the class alive, so success does not mean the memory
// is gone.
template <typename Class>
RwBool Destroy(Class* released) {
    if (--released->refCount > 0)
        return 1;
    RpPrtStdRingRemove(Ring<Class>(), released);
    if (released->callback)
        RwFree(released->callback);
    if (released->propTab)
        RpPrtStdPropTabDestroy(released->propTab);
    RwFree(released);
    return 1;
}

template <typename Class>
Class* SetPropTab(Class* target, RpPrtStdPropertyTable* table) {
    // Taken before the old table is released: setting the table the class already holds goes from
    // 1 to 2 and back to 1 instead of freeing it.
    if (table)
        ++table->refCount;
    if (target->propTab)
        RpPrtStdPropTabDestroy(target->propTab);
    target->propTab = table;
    // The entry after the last property is the block's total: padded sizes 4, 12 and 16 give
    // offsets 0, 4, 16 and an objSize of 32.
    target->objSize = table ? table->propOffset[table->numProp] : 0;
    return target;
}

template <typename Class, typename Sets>
Class* SetCallBacks(Class* target, int32_t count, const Sets* sets) {
    // The class owns a copy of the sets. It is made before the old one is freed, so failure leaves
    // the class as it was. A count of zero or less clears the callbacks.
    Sets* copy = nullptr;
    if (count > 0) {
        copy = static_cast<Sets*>(RwMalloc(sizeof(Sets) * size_t(count), RpPrtStdMemoryHint));
        if (!copy)
            return nullptr;
        std::memcpy(copy, sets, sizeof(Sets) * size_t(count));
    }
    if (target->callback)
        RwFree(target->callback);
    target->callback = copy;
    target->numCallback = count > 0 ? count : 0;
    return target;
}

template <typename Class>
Class* FindClass(int32_t id) {
    Class* head = Ring<Class>();
    if (!head)
        return nullptr;
    Class* found = head;
    do {
        // Steps before comparing, so the head is tested last and a ring of one still gets its
        // test.
        found = found->next;
        if (found->id == id)
            return found;
    } while (found != head);
    return nullptr;
}

RpPrtStdPropertyTable* FindTable(int32_t id) {
    RpPrtStdPropertyTable* head = RpPrtStdState().tables;
    if (!head)
        return nullptr;
    RpPrtStdPropertyTable* found = head;
    do {
        found = found->next;
        if (found->id == id)
            return found;
    } while (found != head);
    return nullptr;
}

template <typename Class>
Class* StreamRead(RwStream* stream, Class* (*setup)(Class*)) {
    int32_t ids[2] = {0, 0};
    if (!RwStreamReadInt32(stream, ids, sizeof(ids))) {
        RwErrorRaise(RpPluginIdPrtStd, RwErrStreamRead, "particle class");
        return nullptr;
    }
    // A class already on the ring wins: the table id just read is ignored and the set-up callback
    // does not run again.
    if (Class* found = FindClass<Class>(ids[0])) {
        ++found->refCount;
        return found;
    }
    RpPrtStdPropertyTable* table = FindTable(ids[1]);
    if (!table) {
        RwErrorRaise(RpPluginIdPrtStd, RwErrStreamRead, "class %d names no table %d", ids[0], ids[1]);
        return nullptr;
    }
    Class* made = Create<Class>();
    if (!made)
        return nullptr;
    SetPropTab(made, table);
    made->id = ids[0];
    // The id and table are in place by now, so the callback can choose callbacks by them. Its
    // answer is only tested for null.
    if (setup && !setup(made)) {
        Destroy(made);
        return nullptr;
    }
    return made;
}

}  // namespace

RpPrtStdEmitterClass* RpPrtStdEClassCreate() {
    return Create<RpPrtStdEmitterClass>();
}

RpPrtStdParticleClass* RpPrtStdPClassCreate() {
    return Create<RpPrtStdParticleClass>();
}

RwBool RpPrtStdEClassDestroy(RpPrtStdEmitterClass* emitterClass) {
    return Destroy(emitterClass);
}

RwBool RpPrtStdPClassDestroy(RpPrtStdParticleClass* particleClass) {
    return Destroy(particleClass);
}

RpPrtStdEmitterClass* RpPrtStdEClassSetPropTab(RpPrtStdEmitterClass* emitterClass, RpPrtStdPropertyTable* table) {
    return SetPropTab(emitterClass, table);
}

RpPrtStdParticleClass* RpPrtStdPClassSetPropTab(RpPrtStdParticleClass* particleClass, RpPrtStdPropertyTable* table) {
    return SetPropTab(particleClass, table);
}

RpPrtStdEmitterClass* RpPrtStdEClassSetCallBacks(RpPrtStdEmitterClass* emitterClass, int32_t count,
                                                 const RpPrtStdEmitterCallBacks* sets) {
    return SetCallBacks(emitterClass, count, sets);
}

RpPrtStdParticleClass* RpPrtStdPClassSetCallBacks(RpPrtStdParticleClass* particleClass, int32_t count,
                                                  const RpPrtStdParticleCallBacks* sets) {
    return SetCallBacks(particleClass, count, sets);
}

RpPrtStdEmitterClass* RpPrtStdEClassSetup(RpPrtStdEmitterClass* emitterClass) {
    RpPrtStdEClassSetupCallBack setup = RpPrtStdState().emitterSetup;
    return setup ? setup(emitterClass) : emitterClass;
}

RpPrtStdParticleClass* RpPrtStdPClassSetup(RpPrtStdParticleClass* particleClass) {
    RpPrtStdPClassSetupCallBack setup = RpPrtStdState().particleSetup;
    return setup ? setup(particleClass) : particleClass;
}

RpPrtStdEmitterClass* RpPrtStdEClassStreamRead(RwStream* stream) {
    return StreamRead<RpPrtStdEmitterClass>(stream, RpPrtStdEClassSetup);
}

RpPrtStdParticleClass* RpPrtStdPClassStreamRead(RwStream* stream) {
    return StreamRead<RpPrtStdParticleClass>(stream, RpPrtStdPClassSetup);
}

RwBool RpPrtStdClassStreamWrite(int32_t classId, const RpPrtStdPropertyTable* table, RwStream* stream) {
    // Without a table the id written is 0.
    const int32_t ids[2] = {classId, table ? table->id : 0};
    if (!RwStreamWriteChunkHeader(stream, RpPrtStdChunkType, sizeof(ids), RwLibraryVersion, RwLibraryBuild) ||
        !RwStreamWriteInt32(stream, ids, sizeof(ids))) {
        RwErrorRaise(RpPluginIdPrtStd, RwErrStreamWrite, "particle class %d", classId);
        return 0;
    }
    return 1;
}

// Takes no reference, unlike the stream read, so a caller that keeps the class must count its own.
RpPrtStdEmitterClass* RpPrtStdEClassGet(int32_t id) {
    return FindClass<RpPrtStdEmitterClass>(id);
}

RpPrtStdParticleClass* RpPrtStdPClassGet(int32_t id) {
    return FindClass<RpPrtStdParticleClass>(id);
}
