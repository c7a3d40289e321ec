#include "Main/GameModes/GameGui.h"

#include "gui/game/GameGui.h"
#include "gui/game/Manager.h"
#include "gui/game/scripting/GDScripting.h"
#include "logic/engine/GameLogic.h"
#include "logic/interfaces/CGLGUIInterface.h"

namespace Framework {

CGameGui::~CGameGui() {
    Shutdown();
}

void CGameGui::RegisterScriptTables(EScr::CLuaState* state) {
    // The registrars are done once the functions are in the table.
    const CGDScripting game(state);
    const CGGUIStaticScripting menu(state);
}

void CGameGui::Init(QN::IPostEvent* commandSink, void* logicInterface, EScr::CLuaState* state) {
    GGUI::SInitRecord record;
    EGL::CGLEGameLogic* engine = EGL::CGLEGameLogic::GetCurrent();
    record.engineInterface = engine ? engine->GetGUIInterface() : nullptr;
    record.commandSink = commandSink;
    record.guiInterface = static_cast<GGL::CGLGUIInterface*>(logicInterface);
    record.scriptState = state;
    GGUI::Init(record);
}

bool CGameGui::IsInitialised() const {
    return GGUI::IsInitialized();
}

bool CGameGui::IsReady() const {
    return GGUI::IsReady();
}

void CGameGui::Shutdown() {
    GGUI::Shutdown();
}

void CGameGui::Update(float realTime) {
    GGUI::Update(realTime);
}

void CGameGui::Render(float realTime) {
    GGUI::RenderCursor(realTime);
}

void CGameGui::PostEvent(const QN::CEvent& event) {
    GGUI::OnEvent(event);
}

}  // namespace Framework
