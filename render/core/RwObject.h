#pragma once

#include <cstdint>

// The header of frames and of every engine object attached to a frame.
struct RwObject {
    uint8_t type;  // 0 for a frame
    uint8_t subType;
    uint8_t flags;
    uint8_t privateFlags;
    void* parent;  // a frame's parent frame; an attached object's frame
};
