#include "Main/Services/FrameworkParts.h"

#include "Main/Framework/LoadingProgress.h"
#include "Main/Framework/Main.h"
#include "Main/Framework/MouseCursorManager.h"
#include "Main/Framework/TriggerDebugView.h"
#include "Main/GDBFile.h"
#include "Main/MainWindow.h"
#include "Main/ProgramState.h"
#include "Main/UserFolders.h"
#include "core/PlatformUtils.h"
#include "core/Registry.h"
#include "platform/win32/MessageQueue.h"
#include "script/ScriptTriggerSystem.h"

namespace Framework {

CFrameworkParts::CFrameworkParts(const GK3VTools::CUserFolders& folders) {
    m_folders.data = folders.GetDataFolder();
    m_folders.script = folders.GetScriptFolder();
    m_folders.saveGames = folders.GetSaveGameFolder();
    m_folders.debugSave = folders.GetDebugSaveFolder();
    m_folders.replays = folders.GetReplayFolder();
    m_folders.networkLogs = folders.GetNetworkLogFolder();
    m_folders.online = folders.GetOnlineLogFolder();
    CreateLoadingProgress([] {
        CMain* main = CMain::GetInstance();
        return main != nullptr ? main->GetScriptState() : nullptr;
    });
}

CFrameworkParts::~CFrameworkParts() {
    DestroyLoadingProgress();
}

double CFrameworkParts::GetTimeSeconds() {
    return QN::GetTimeSeconds();
}

void CFrameworkParts::PostQuitMessage(int exitCode) {
    Win32::PostQuitMessage(exitCode);
}

void CFrameworkParts::PostVideoEndMessage() {
    Win32::PostMessage(g_MainWindow, WM_BREAK_PUMP, 0, 0);
}

bool CFrameworkParts::ReadDevelopmentString(const char* name, std::string& value) {
    char buffer[260];
    if (!QN::ReadRegistryString(QN::RegistryLocalMachine, ProductKey, "Development", name, buffer, sizeof buffer)) {
        return false;
    }
    value = buffer;
    return true;
}

void CFrameworkParts::LoadOptions(const char* path) {
    GDB::LoadFile(m_options, path);
}

void CFrameworkParts::SaveOptions(const char* path) {
    GDB::SaveFile(m_options, path);
}

bool CFrameworkParts::ReadOptionInt(const char* key, int32_t& value) {
    if (!m_options.ExistsByPath(key)) {
        return false;
    }
    // The file is the user's: a value out of the int range must not reach the conversion.
    const float stored = m_options.GetValueByPath(key);
    value = stored >= -2147483648.0f && stored < 2147483648.0f ? static_cast<int32_t>(stored) : 0;
    return true;
}

void CFrameworkParts::WriteOptionInt(const char* key, int32_t value) {
    m_options.SetValueByPath(key, static_cast<float>(value));
}

bool CFrameworkParts::ReadOptionString(const char* key, std::string& value) {
    if (!m_options.ExistsByPath(key)) {
        return false;
    }
    value = m_options.GetStringByPath(key);
    return true;
}

void CFrameworkParts::WriteOptionString(const char* key, const std::string& value) {
    m_options.SetStringByPath(key, value);
}

void CFrameworkParts::SetCursorDisplayMode(int mode) {
    if (g_MouseCursorManager != nullptr)
        g_MouseCursorManager->SetDisplayMode(mode);
}

void CFrameworkParts::DestroyCursorManager() {
    Framework::DestroyCursorManager();
}

void CFrameworkParts::ResetLoadingProgress() {
    if (CLoadingProgress* progress = CLoadingProgress::GetInstance())
        progress->Reset();
}

void CFrameworkParts::ShowDebugView() {
    if (!m_debugView)
        m_debugView = std::make_unique<CTriggerDebugView>([] { return EScr::GetScriptTriggerSystem(); });
    m_debugView->Show();
}

void CFrameworkParts::HideDebugView() {
    if (m_debugView)
        m_debugView->Hide();
}

}  // namespace Framework
