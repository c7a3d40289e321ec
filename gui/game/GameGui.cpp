/*
 * Forwards the framework's calls to the manager singleton and guards start and stop with one flag.
 * Init fills the manager before it starts the tools, and Shutdown undoes this in reverse. The
 * calls in between look the manager up without making one, so a late event cannot bring it back
 * after Shutdown.
 */
#include "gui/game/GameGui.h"

#include "gui/game/FeedbackManager.h"
#include "gui/game/Manager.h"

#include "render/ext/tools/ToolsManager.h"

namespace GGUI {
namespace {

// Kept apart from the manager's existence, because GetInstance can make a manager before Init has
// run.
bool s_initialized = false;

}  // namespace

bool Init(const SInitRecord& record) {
    if (s_initialized)
        return false;
    CManager::GetInstance()->SetInterfaces(record);
    EToolsManager::Startup();
    s_initialized = true;
    return true;
}

bool Shutdown() {
    if (!s_initialized)
        return false;
    EToolsManager::Shutdown();
    CManager::DestroyInstance();
    s_initialized = false;
    return true;
}

bool IsInitialized() {
    return s_initialized;
}

void OnEvent(const QN::CEvent& event) {
    if (CManager* manager = CManager::GetExisting())
        manager->PostEvent(event);
}

void Update(float seconds) {
    if (CManager* manager = CManager::GetExisting())
        manager->Update(seconds);
}

void RenderCursor(float seconds) {
    if (CManager* manager = CManager::GetExisting())
        manager->RenderCursor(seconds);
}

bool IsReady() {
    // Both are tested because the manager survives a failed start of its feedback.
    return CManager::GetExisting() && CFeedbackManager::GetInstance();
}

bool Save(const char* folder) {
    CManager* manager = CManager::GetExisting();
    if (!manager)
        return true;
    CFeedbackManager* feedback = CFeedbackManager::GetInstance();
    return (!feedback || feedback->Save(folder)) && manager->Save(folder);
}

bool Load(const char* folder) {
    CManager* manager = CManager::GetExisting();
    if (!manager)
        return true;
    CFeedbackManager* feedback = CFeedbackManager::GetInstance();
    return (!feedback || feedback->Load(folder)) && manager->Load(folder);
}

}  // namespace GGUI
