#pragma once

#include "logic/engine/Grid.h"
#include "logic/interfaces/C2DVector.h"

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
