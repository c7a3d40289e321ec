/*
 * Owns the single cutscene manager, moves the current cutscene on with each Update and links it to
 * Lua. Scripts start and cancel through the table "Cutscene", and the manager calls back global
 * functions named after the cutscene. The manager has to exist before RegisterCutsceneTable, which
 * hands the script state to the one it finds.
 */
#include "script/cutscene/CutsceneManager.h"

#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "core/PlatformUtils.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"
#include "script/ScriptCallbacks.h"

#include <memory>
#include <vector>

namespace ECS {

namespace {

std::unique_ptr<CManager>& Holder() {
    static std::unique_ptr<CManager> manager;
    return manager;
}

int ScriptStart(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    const char* name = EScr::LuaGetString(L, 1);
    CManager* manager = GetCutsceneManager();
    // Start itself doesn't check for a running cutscene and would replace m_current without an
    // OnEnd, so the check is made here.
    if (manager && name && name[0] && !manager->IsRunning())
        manager->Start(name);
    return 0;
}

int ScriptCancel(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    CManager* manager = GetCutsceneManager();
    if (manager && manager->IsRunning())
        manager->Cancel();
    return 0;
}

}  // namespace

void CManager::Load(const char* folder) {
    // m_current stays as it is. A cutscene loaded afresh is Stopped, or its name is gone, so the
    // next Update ends the old playback either way.
    m_cutscenes.clear();
    if (QN::IFileSystem* files = QN::CFileSystemMgr::Instance())
        LoadCutscenes(*files, folder ? folder : "", m_cutscenes);
}

void CManager::Save(const char* folder) {
    if (QN::IFileSystem* files = QN::CFileSystemMgr::Instance())
        SaveCutscenes(*files, folder ? folder : "", m_cutscenes);
}

void CManager::Cancel() {
    if (m_current.empty())
        return;
    const std::string name = m_current;
    auto found = m_cutscenes.find(name);
    if (found != m_cutscenes.end())
        StopCutscene(found->second);
    if (m_callbacks)
        m_callbacks->OnEnd(name.c_str());
    // Cleared before the script call, since a cutscene started by that function would otherwise be
    // wiped. The local copy keeps the name for the call.
    m_current.clear();
    CallScript(name, "Cancel");
}

bool CManager::Start(const char* name) {
    auto found = m_cutscenes.find(name ? name : "");
    if (found == m_cutscenes.end())
        return false;
    m_current = found->first;
    // Starts from the times of the last Update, so the next one covers exactly the step since
    // then.
    StartCutscene(found->second, m_lastGameTime, m_lastLogicTime);
    CallScript(m_current, "Start");
    if (m_callbacks)
        m_callbacks->OnStart(found->first.c_str());
    return true;
}

void CManager::Update(float gameTime, float logicTime) {
    // Stored even when nothing plays, because Start takes its start times from here.
    m_lastGameTime = gameTime;
    m_lastLogicTime = logicTime;
    if (m_current.empty())
        return;
    const std::string name = m_current;
    auto found = m_cutscenes.find(name);
    if (found != m_cutscenes.end())
        AdvanceCutscene(found->second, gameTime, logicTime);
    // On the frame that ends the cutscene, neither the camera nor the track's script calls are
    // processed.
    if (found == m_cutscenes.end() || found->second.state != ECutsceneState::Running) {
        if (m_callbacks)
            m_callbacks->OnEnd(name.c_str());
        m_current.clear();
        CallScript(name, "Finished");
        return;
    }
    CVector position;
    CVector lookAt;
    if (EvaluateCamera(found->second, position, lookAt) && m_callbacks)
        m_callbacks->OnCamera(position, lookAt);
    if (!m_state)
        return;
    std::vector<std::string> calls;
    CollectScriptCalls(found->second, calls);
    for (const std::string& call : calls)
        CallScript(name, call.c_str());
}

void CManager::CallScript(const std::string& name, const char* what) {
    // Name "Intro" with "Start" calls "Cutscene_Intro_Start"; names from the script track are
    // built the same way.
    if (m_state)
        EScr::CallFunction(m_state, ("Cutscene_" + name + "_" + what).c_str());
}

void CreateCutsceneManager() {
    Holder() = std::make_unique<CManager>();
}

void RecreateCutsceneManager() {
    Holder() = std::make_unique<CManager>();
}

void DestroyCutsceneManager() {
    Holder().reset();
}

// The holder keeps ownership. The pointer is null before creation and after destruction, and one
// obtained earlier dangles once the manager is recreated.
CManager* GetCutsceneManager() {
    return Holder().get();
}

void RegisterCutsceneTable(EScr::CLuaState* state) {
    if (!state)
        return;
    EScr::RegisterTableFunction(state, "Cutscene", "Start", &ScriptStart, "Starts a cutscene of the map (name).");
    EScr::RegisterTableFunction(state, "Cutscene", "Cancel", &ScriptCancel, "Cancels the running cutscene.");
    if (CManager* manager = GetCutsceneManager())
        manager->SetScriptState(state);
}

}  // namespace ECS
