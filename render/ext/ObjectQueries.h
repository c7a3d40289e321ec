#pragma once

#include <cstdint>

struct RpAtomic;
struct RpClump;
struct RpHAnimHierarchy;
struct RpUserDataArray;
struct RwFrame;

namespace QNRw {

// Lookups over engine objects shared by the model loader, the effect manager
// and the display. User properties are the modelling tool's "key=value" lines
// in the frame's string array named "3dsmax User Properties" (exact case);
// keys carry their own separator ("effect="). Every query answers null when
// there is nothing to find and never allocates; the texts point into the
// user data and live as long as the frame.

// The user-properties array of the frame, or of the frame the atomic or clump hangs on.
RpUserDataArray* FindUserPropertiesArray(RwFrame* frame);
RpUserDataArray* FindUserPropertiesArray(const RpAtomic* atomic);
RpUserDataArray* FindUserPropertiesArray(const RpClump* clump);
// The text after the key in the first string beginning with it (key case ignored).
const char* FindUserProperty(const RpUserDataArray* array, const char* key);
const char* GetUserProperty(RwFrame* frame, const char* key);
const char* GetUserProperty(const RpAtomic* atomic, const char* key);
const char* GetUserProperty(const RpClump* clump, const char* key);
// The first atomic in the frame's list of attached objects.
RpAtomic* GetFirstAtomicOfFrame(RwFrame* frame);
// For RwFrameForAllChildren with `out` an RpHAnimHierarchy**: stores the
// hierarchy of a frame carrying one and stops the walk over its later
// siblings; otherwise searches the frame's children and goes on.
RwFrame* FindHierarchyCallBack(RwFrame* frame, void* out);

}  // namespace QNRw
