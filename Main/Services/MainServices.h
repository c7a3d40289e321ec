#pragma once

#include "Main/Services/DisplayService.h"
#include "Main/Services/FrameworkPartsService.h"
#include "Main/Services/GameGuiService.h"
#include "Main/Services/GameLogicService.h"
#include "Main/Services/GameModeService.h"
#include "Main/Services/GuiEngineService.h"
#include "Main/Services/NetworkService.h"
#include "Main/Services/RenderToolsService.h"
#include "Main/Services/ScriptService.h"
#include "Main/Services/SoundService.h"

namespace Framework {

// Everything the framework main object reaches outside itself. Not owned;
// every pointer is set (a null service stands in for what is not built).
// A game mode is given its own, smaller set: CGameModeServices.
struct CMainServices {
    IGameLogicService* gameLogic = nullptr;
    IRenderToolsService* renderTools = nullptr;
    IDisplayService* display = nullptr;
    IGuiEngineService* gui = nullptr;
    IGameGuiService* gameGui = nullptr;
    ISoundService* sound = nullptr;
    INetworkService* network = nullptr;
    IScriptService* script = nullptr;
    IGameModeService* gameModes = nullptr;
    IFrameworkPartsService* parts = nullptr;
};

}  // namespace Framework
