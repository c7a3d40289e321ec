#pragma once

#include "render/core/RwObject.h"
#include "render/core/RwTypes.h"

struct RwFrame;

// An engine object placed by a frame (a camera, a light, an atomic): its
// header's parent is the frame, and its link sits in the frame's circular
// list of attached objects, newest first. The frame calls `sync` when the
// object must catch up with a changed hierarchy.
struct RwObjectHasFrame {
    RwObject object;
    RwLLLink lFrame;
    RwObjectHasFrame* (*sync)(RwObjectHasFrame* object);
};

// Moves the object to the front of `frame`'s list and marks the frame dirty;
// a null frame only detaches it.
void RwObjectSetFrame(RwObjectHasFrame* object, RwFrame* frame);
// Takes the object out of its frame's list; its parent field stays (the caller
// is about to destroy it).
void RwObjectRemoveFromFrame(RwObjectHasFrame* object);
