#pragma once

#include "platform/devices/mss/SoundLibrary.h"

#include <cstdint>

namespace ESnd {

// A looped sound as the registry keeps it: the requested id, where it was
// asked for, and its handle (3D or 2D). `playId` tells the record's sound
// from a later one on the same handle.
struct CLoopedSound {
    uint32_t soundId = 0;
    bool is3D = false;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    Mss::HSample handle3D = nullptr;
    Mss::HSample handle2D = nullptr;
    uint32_t playId = 0;

    Mss::HSample Handle() const { return is3D ? handle3D : handle2D; }
    bool At(float px, float py, float pz) const { return x == px && y == py && z == pz; }
};

}  // namespace ESnd
