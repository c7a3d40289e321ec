/*
 * Finds things attached to engine frames: user properties, atomics and animation hierarchies. A
 * property query goes from an atomic or clump to its frame, from there to the frame's
 * user-properties array, and then to the first string that begins with the key. Null passes
 * through each of these steps, so callers can chain them without checks. The two callbacks deliver
 * their find through an out pointer and return null to end the engine's walk.
 */
#include "render/ext/ObjectQueries.h"

#include "render/core/RwFrame.h"
#include "render/core/RwObjectHasFrame.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/userdata/RpUserData.h"

#include <cctype>
#include <cstring>

namespace QNRw {

namespace {

// Other object kinds can hang on a frame too, so the type is checked before the cast. The cast
// works because an atomic begins with its RwObjectHasFrame.
RwObjectHasFrame* FindAtomic(RwObjectHasFrame* object, void* out) {
    if (object->object.type != RpObjectTypeAtomic)
        return object;
    *static_cast<RpAtomic**>(out) = reinterpret_cast<RpAtomic*>(object);
    return nullptr;
}

// Whether `text` begins with the `length` bytes of `key`, ASCII letter case ignored.
bool StartsWithIgnoringCase(const char* text, const char* key, size_t length) {
    // The terminator test keeps a text shorter than the key from being read past its end.
    for (size_t i = 0; i < length; ++i)
        if (!text[i] || std::tolower(static_cast<unsigned char>(text[i])) !=
                            std::tolower(static_cast<unsigned char>(key[i])))
            return false;
    return true;
}

}  // namespace

RpUserDataArray* FindUserPropertiesArray(RwFrame* frame) {
    if (!frame)
        return nullptr;
    const int32_t count = RpUserDataFrameCountArrays(frame);
    for (int32_t i = 0; i < count; ++i) {
        RpUserDataArray* array = RpUserDataFrameGetArray(frame, i);
        const char* name = array ? RpUserDataArrayGetName(array) : nullptr;
        if (array && RpUserDataArrayGetFormat(array) == rpSTRINGUSERDATA && name &&
            std::strcmp(name, RpUserPropertiesName) == 0)
            return array;
    }
    return nullptr;
}

RpUserDataArray* FindUserPropertiesArray(const RpAtomic* atomic) {
    return atomic ? FindUserPropertiesArray(RpAtomicGetFrame(atomic)) : nullptr;
}

RpUserDataArray* FindUserPropertiesArray(const RpClump* clump) {
    return clump ? FindUserPropertiesArray(RpClumpGetFrame(clump)) : nullptr;
}

// The answer points into the stored string and is not trimmed: key "effect=" on "Effect=Glow"
// gives "Glow", and on "effect=" an empty text, not null. An empty key is refused because it would
// match every string.
const char* FindUserProperty(const RpUserDataArray* array, const char* key) {
    if (!array || !key || !*key || RpUserDataArrayGetFormat(array) != rpSTRINGUSERDATA)
        return nullptr;
    const size_t length = std::strlen(key);
    const int32_t count = RpUserDataArrayGetNumElements(array);
    for (int32_t i = 0; i < count; ++i) {
        const char* text = RpUserDataArrayGetString(array, i);
        if (text && StartsWithIgnoringCase(text, key, length))
            return text + length;
    }
    return nullptr;
}

const char* GetUserProperty(RwFrame* frame, const char* key) {
    return FindUserProperty(FindUserPropertiesArray(frame), key);
}

const char* GetUserProperty(const RpAtomic* atomic, const char* key) {
    return FindUserProperty(FindUserPropertiesArray(atomic), key);
}

const char* GetUserProperty(const RpClump* clump, const char* key) {
    return FindUserProperty(FindUserPropertiesArray(clump), key);
}

RpAtomic* GetFirstAtomicOfFrame(RwFrame* frame) {
    RpAtomic* atomic = nullptr;
    if (frame)
        RwFrameForAllObjects(frame, FindAtomic, &atomic);
    return atomic;
}

// The inner walk's result reaches the caller through `out` alone, so with several hierarchies in
// different branches the last one stored stands. Nothing is written when none is found; the caller
// sets the pointer to null beforehand.
RwFrame* FindHierarchyCallBack(RwFrame* frame, void* out) {
    if (RpHAnimHierarchy* hierarchy = RpHAnimFrameGetHierarchy(frame)) {
        *static_cast<RpHAnimHierarchy**>(out) = hierarchy;
        return nullptr;
    }
    RwFrameForAllChildren(frame, FindHierarchyCallBack, out);
    return frame;
}

}  // namespace QNRw
