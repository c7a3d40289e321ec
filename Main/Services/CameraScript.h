#pragma once

#include "render/ext/tools/CameraHandle.h"
#include "script/ScriptTypes.h"

namespace EScr {
struct CLuaFunctionEntry;
}

namespace GK3VTools {

// The records of the script table "Camera".
EScr::CLuaFunctionEntry*& CameraTableList();

// Binds a script state to the camera handle: the table "Camera" in the
// state and the zoom callback on the handle, which calls the state's
// "GameCallback_Camera_CalculateZoom" with the zoom value (looked up again
// at the first zoom after the state changed). A previous binding is undone
// first; with a null state or handle nothing is bound. The game-time and
// flight functions pass the engine logic's current turn.
void RegisterCameraLua(EScr::CLuaState* state, ERwTools::ICameraHandle* handle);
// Removes the zoom callback from the handle and forgets state and handle.
void ShutdownCameraScript();

}  // namespace GK3VTools
