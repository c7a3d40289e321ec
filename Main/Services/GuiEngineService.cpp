/*
 * Forwards the framework's and the game modes' GUI calls to the single EGUIX engine, looking it up
 * on each call instead of keeping a pointer. The two load functions create the engine when none
 * exists, using the language remembered from the last Create. Input, updates and drawing are
 * skipped while there is no engine or renderer.
 */
#include "Main/Services/GuiEngineService.h"

#include "Main/Mounts.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "gui/engine/Engine.h"
#include "gui/engine/LuaHelper.h"
#include "gui/engine/Renderer.h"

#include <filesystem>

namespace Framework {

namespace {

RwCamera* MainCamera(IDisplayService* display) {
    return display ? static_cast<RwCamera*>(display->GetMainRwCamera()) : nullptr;
}

std::string CurrentFolder() {
    // The overload with an error code gives an empty path on failure where the other one would
    // throw.
    std::error_code error;
    return std::filesystem::current_path(error).string();
}

}  // namespace

// The camera argument is not used; the engine gets the display's main camera. An empty or null
// language keeps the one already stored.
void CGuiEngineService::Create(IDisplayCamera*, EScr::CLuaState* state, const char* dataFolder,
                               const char* language) {
    if (language && language[0])
        m_language = language;
    EGUIX::CEngine::Create(MainCamera(m_display), state, dataFolder, m_language.c_str());
}

void CGuiEngineService::Destroy() {
    EGUIX::CEngine::Destroy();
}

bool CGuiEngineService::Exists() {
    return EGUIX::CEngine::GetInstance() != nullptr;
}

void CGuiEngineService::SetLuaState(EScr::CLuaState* state) {
    EGUIX::SetLuaState(state);
}

bool CGuiEngineService::HandleInputEvent(const QN::CEvent& event) {
    EGUIX::CEngine* engine = EGUIX::CEngine::GetInstance();
    return engine && engine->HandleInputEvent(event);
}

bool CGuiEngineService::LoadProject(const char* path) {
    // An engine made here starts without a script state; SetLuaState or RegisterScriptTables
    // supplies one.
    if (!EGUIX::CEngine::GetInstance())
        EGUIX::CEngine::Create(MainCamera(m_display), nullptr, CurrentFolder().c_str(), m_language.c_str());
    return EGUIX::CEngine::GetInstance()->LoadProject(path, false);
}

bool CGuiEngineService::LoadBaseProject(const char* path) {
    // Opened before the engine is created, so a missing project does not leave a new, empty engine
    // behind.
    std::unique_ptr<QN::IStream> file = ECore::OpenBaseDataFile(path);
    if (!file) {
        QN::Log("The base data hold no screen project \"%s\".\n", path ? path : "");
        return false;
    }
    if (!EGUIX::CEngine::GetInstance())
        EGUIX::CEngine::Create(MainCamera(m_display), nullptr, CurrentFolder().c_str(), m_language.c_str());
    return EGUIX::CEngine::GetInstance()->LoadProject(*file, path, false);
}

void CGuiEngineService::Update(double seconds) {
    // The cast selects the float overload; passing the double on would make this function call
    // itself without end.
    Update(static_cast<float>(seconds));
}

void CGuiEngineService::Update(float realTime) {
    if (EGUIX::CEngine* engine = EGUIX::CEngine::GetInstance())
        engine->Update(realTime);
}

void CGuiEngineService::Render() {
    if (EGUIX::CEngine* engine = EGUIX::CEngine::GetInstance())
        engine->Render();
}

void CGuiEngineService::RegisterScriptTables(EScr::CLuaState* state) {
    // The state goes in first because the registration that follows takes no state of its own.
    EGUIX::SetLuaState(state);
    EGUIX::RegisterSetTextFromFile();
}

void CGuiEngineService::DrawText(int32_t x, int32_t y, const char* text) {
    if (EGUIX::CRenderer* renderer = EGUIX::GetRenderer())
        renderer->RenderTextDefaultFont(text, 0, static_cast<float>(x), static_cast<float>(y));
}

}  // namespace Framework
