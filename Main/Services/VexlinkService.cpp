/*
 * Drives the online session through global objects that the ENetworkVexlink functions create, hand
 * out and destroy; the service keeps no pointer of its own. The folder, update and script state
 * calls look their object up each time and do nothing when it is absent.
 */
#include "Main/Services/VexlinkService.h"

#include "net/vexlink/ApplicationInfo.h"
#include "net/vexlink/LuaCallbackSink.h"
#include "net/vexlink/Manager.h"

namespace Framework {

namespace {

// A state passed while there is no sink is dropped, not remembered, so it has to be set again once
// the sink exists.
void SetSinkState(int index, EScr::CLuaState* state) {
    if (ENetworkVexlink::CLuaCallbackSink* sink = ENetworkVexlink::GetLuaCallbackSink())
        sink->SetLuaState(index, state);
}

}  // namespace

// Runs the teardown again even after an explicit DestroyApplicationInfo.
CVexlinkService::~CVexlinkService() {
    DestroyApplicationInfo();
}

void CVexlinkService::CreateApplicationInfo(const char* language, const char* gameVersion, const char* gameName) {
    ENetworkVexlink::CreateApplicationInfo(language, gameVersion, gameName);
}

void CVexlinkService::SetOnlineConfigFolder(const char* folder) {
    if (ENetworkVexlink::CApplicationInfo* info = ENetworkVexlink::GetApplicationInfo())
        info->SetConfigFolder(folder);
}

void CVexlinkService::DestroyApplicationInfo() {
    // The manager ends first, while the application information still exists.
    ENetworkVexlink::DestroyManager();
    ENetworkVexlink::DestroyApplicationInfo();
}

void CVexlinkService::UpdateOnlineManager() {
    if (ENetworkVexlink::CManager* manager = ENetworkVexlink::GetManager())
        manager->Update();
}

void CVexlinkService::SetMenuLuaState(EScr::CLuaState* state) {
    SetSinkState(ENetworkVexlink::CLuaCallbackSink::MenuState, state);
}

void CVexlinkService::SetGameLuaState(EScr::CLuaState* state) {
    SetSinkState(ENetworkVexlink::CLuaCallbackSink::GameState, state);
}

}  // namespace Framework
