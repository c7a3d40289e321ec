#pragma once

namespace EScr {
struct CLuaFunctionEntry;
}

namespace GGL {

// The game logic's script functions in the tables of the display and the
// game GUI: "Display".SetSnowStatusVelocity and "GUI".LockVillageCenters.
// Each only sets the floating-point mode and answers nothing. A game's
// script state binds the list (each record names its table).
EScr::CLuaFunctionEntry*& FloatingPointScriptRecords();

}  // namespace GGL
