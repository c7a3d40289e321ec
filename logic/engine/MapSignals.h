#pragma once

#include "core/Signal.h"

namespace EGL {

// Fired with the map's size in cells (x, y) after a map is made, loaded or a
// saved game is read.
extern QN::TSignal<int, int> OnMapSizeChanged;
// Fired after the map script has run when a map is loaded, and after a saved game is read.
extern QN::TSignal<> OnMapLoaded;

}  // namespace EGL
