#pragma once

#include "logic/engine/EditingInterfaces.h"

namespace EGL {

class CGLELandscape;

// The editors' view of the current world's landscape; null before a map.
CGLELandscape* EditedLandscape();
// The cell is on the low-resolution grid (or on the nodes) of the landscape.
bool IsOnLowRes(const CGLELandscape& landscape, CEditCell cell);
bool IsOnHiRes(const CGLELandscape& landscape, CEditCell cell);

}  // namespace EGL
