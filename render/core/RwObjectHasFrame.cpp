/*
 * Attaches engine objects to frames and detaches them, using the header's parent to tell whether
 * the link is in a list.
 */
#include "render/core/RwObjectHasFrame.h"

#include "render/core/RwFrame.h"

void RwObjectSetFrame(RwObjectHasFrame* object, RwFrame* frame) {
    // Unlinks before relinking; one link cannot sit in two lists.
    if (object->object.parent)
        RwLLLinkRemove(&object->lFrame);
    object->object.parent = frame;
    if (frame) {
        RwLinkListAddLLLink(&frame->objectList, &object->lFrame);
        RwFrameMarkDirty(frame);
    }
}

void RwObjectRemoveFromFrame(RwObjectHasFrame* object) {
    if (object->object.parent)
        RwLLLinkRemove(&object->lFrame);
}
