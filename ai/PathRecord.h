#pragma once

#include "logic/engine/PathFinder.h"

#include <cstdint>

namespace GAI {

// The result of the computer players' last tile path search: its status and
// the coarse route (packed cells y * 65536 + x).
struct SPathRecord {
    int32_t status = 0;
    EGL::CCoarsePath ring;
};

// The one record the whole subsystem shares.
SPathRecord& GetPathRecord();

}  // namespace GAI
