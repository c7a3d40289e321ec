#pragma once

#include "logic/engine/C2DVector.h"
#include "logic/engine/Grid.h"

namespace EGL {

// The last free position found on a line (CGLELandscape::GetLastFreePositionOnLine),
// kept with the line's ends and the grid's version it was found on.
struct CFreeLineNote {
    C2DVector from;
    C2DVector to;
    C2DVector free;
    CGridVersion version;  // none until a line is noted
};

}  // namespace EGL
