#pragma once

#include "script/LuaFunctionEntry.h"

namespace ESnd {

// The script functions of the tables Sound, Stream and SoundOptions.
EScr::CLuaFunctionEntry*& GetSoundLuaFunctionList();
// The script functions of the table Music and Sound.StartMusic.
EScr::CLuaFunctionEntry*& GetMusicLuaFunctionList();

}  // namespace ESnd
