#include "Main/GameModes/GameGui.h"

#include "Main/Framework/MouseCursorManager.h"
#include "Main/Services/GameMiniMapWorld.h"
#include "Main/Services/GameViewServices.h"

#include "gui/game/GameGui.h"
#include "gui/game/Manager.h"
#include "gui/game/MiniMap.h"
#include "gui/game/scripting/GDScripting.h"
#include "logic/engine/GameLogic.h"
#include "logic/interfaces/CGLGUIInterface.h"

namespace Framework {

CGameGui::CGameGui()
    : m_view(std::make_unique<CGameViewServices>()), m_miniMapWorld(std::make_unique<CGameMiniMapWorld>()) {}

CGameGui::~CGameGui() {
    Shutdown();
}

void CGameGui::RegisterScriptTables(EScr::CLuaState* state) {
    // The registrars are done once the functions are in the table.
    const CGDScripting game(state);
    const CGGUIStaticScripting menu(state);
}

void CGameGui::Init(QN::IPostEvent* commandSink, void* logicInterface, EScr::CLuaState* state,
                    GGUI::IFeedbackSound* feedbackSound) {
    GGUI::SInitRecord record;
    EGL::CGLEGameLogic* engine = EGL::CGLEGameLogic::GetCurrent();
    record.engineInterface = engine ? engine->GetGUIInterface() : nullptr;
    record.commandSink = commandSink;
    record.guiInterface = static_cast<GGL::CGLGUIInterface*>(logicInterface);
    record.scriptState = state;
    record.cursorAppearance = g_MouseCursorManager;
    record.feedbackSound = feedbackSound;
    if (!GGUI::Init(record))
        return;
    GGUI::CMiniMap::SetWorld(m_miniMapWorld.get());
    if (GGUI::CManager* manager = GGUI::CManager::GetExisting()) {
        manager->SetViewServices(m_view.get());
        m_view->SetViewingPlayer(manager->GetControlledPlayer());
    }
}

bool CGameGui::IsInitialised() const {
    return GGUI::IsInitialized();
}

bool CGameGui::IsReady() const {
    return GGUI::IsReady();
}

void CGameGui::Shutdown() {
    // The mouse effect leaves the GUI scene while the display is still there.
    if (GGUI::CManager* manager = GGUI::CManager::GetExisting())
        manager->SetViewServices(nullptr);
    GGUI::Shutdown();
    GGUI::CMiniMap::SetWorld(nullptr);
    m_view->DropPreview();
}

void CGameGui::Update(float realTime) {
    m_view->SetFrameTime(realTime);
    m_miniMapWorld->SetFrameTime(realTime);
    GGUI::Update(realTime);
    // The display marks what is selected now, whether or not a command or a
    // script has purged the selection since it changed.
    if (GGUI::CManager* manager = GGUI::CManager::GetExisting())
        m_view->SetSelectionList(manager->GetSelection());
}

void CGameGui::Render(float realTime) {
    GGUI::RenderCursor(realTime);
}

void CGameGui::PostEvent(const QN::CEvent& event) {
    GGUI::OnEvent(event);
}

}  // namespace Framework
