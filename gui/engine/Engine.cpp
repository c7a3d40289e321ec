/*
 * Owns the lifetime of the GUI and passes the framework's calls to the loaded project. The
 * instance pointer is set before the singletons are made and cleared after the destructor has
 * finished, so code running in either phase can still reach the engine. Loading replaces the
 * project; updating, drawing and input then work on whichever one is current.
 */
#include "gui/engine/Engine.h"

#include "core/StringTable.h"
#include "gui/engine/EventManager.h"
#include "gui/engine/FontManager.h"
#include "gui/engine/GuiEvents.h"
#include "gui/engine/LuaHelper.h"
#include "gui/engine/ProjectReader.h"
#include "gui/engine/ProjectWidget.h"
#include "gui/engine/Renderer.h"
#include "gui/engine/TextureManager.h"
#include "gui/engine/WidgetGroupManager.h"
#include "gui/engine/WidgetManager.h"

namespace EGUIX {

namespace {

CEngine* g_engine = nullptr;

// "data" becomes "data\", while "data\" stays as it is. An empty path stays empty, since a lone
// "\" would mean the root of the drive.
std::string WithTrailingBackslash(const char* path) {
    std::string text = path ? path : "";
    if (!text.empty() && text.back() != '\\')
        text += '\\';
    return text;
}

}  // namespace

CEngine::CEngine() = default;

CEngine* CEngine::GetInstance() {
    return g_engine;
}

void CEngine::Create(RwCamera* camera, lua_State* state, const char* dataPath, const char* language) {
    if (g_engine)
        return;
    g_engine = new CEngine();
    // Path and language must be set before CreateSingletons, which passes both to the string
    // tables.
    g_engine->m_dataPath = WithTrailingBackslash(dataPath);
    g_engine->m_language = language && language[0] ? language : "en";
    g_engine->CreateSingletons(camera, state);
}

void CEngine::Destroy() {
    delete g_engine;
    g_engine = nullptr;
}

// Without a camera there is nothing to draw into and no renderer. The group
// and event managers listen to the widget manager: it comes first.
void CEngine::CreateSingletons(RwCamera* camera, lua_State* state) {
    CStringTableAccess::Create(m_dataPath.c_str(), m_language.c_str());
    if (camera)
        m_renderer = std::make_unique<CRenderer>(camera);
    CTextureManager::Create();
    CFontManager::Create();
    CWidgetManager::Create();
    CWidgetGroupManager::Create();
    CEventManager::Create();
    m_luaHelper = std::make_unique<CLuaHelper>(state);
}

void CEngine::DestroySingletons() {
    // Reset by hand, because members are otherwise destroyed after the destructor's body, when the
    // managers are already gone.
    m_luaHelper.reset();
    CEventManager::Destroy();
    CWidgetGroupManager::Destroy();
    CWidgetManager::Destroy();
    CFontManager::Destroy();
    CTextureManager::Destroy();
    m_renderer.reset();
    CStringTableAccess::Destroy();
}

// The project goes first, so that its widgets unregister while the widget
// manager still exists.
CEngine::~CEngine() {
    DeleteCurrentProject();
    DestroySingletons();
}

bool CEngine::LoadProject(const char* path, bool allRoots) {
    DeleteCurrentProject();
    // Set before the read, so that code run by ReadProject already sees the new flag. The old
    // project is gone by then, and a failed read does not bring it back.
    m_allRoots = allRoots;
    m_project = ReadProject(path);
    return m_project != nullptr;
}

bool CEngine::LoadProject(QN::IStream& file, const char* name, bool allRoots) {
    DeleteCurrentProject();
    m_allRoots = allRoots;
    m_project = ReadProject(file, name);
    return m_project != nullptr;
}

bool CEngine::DeleteCurrentProject() {
    m_project.reset();
    return true;
}

bool CEngine::Update(float time) {
    if (!GetRenderer())
        return false;
    if (m_project)
        CEventManager::DeliverToProject(m_project.get(), CEventUpdateTime(time));
    return true;
}

bool CEngine::Render() {
    CRenderer* renderer = GetRenderer();
    if (!renderer)
        return false;
    // A frame that cannot begin is skipped without EndFrame and still counts as success.
    if (!renderer->BeginFrame())
        return true;
    if (m_project)
        m_project->Render();
    renderer->EndFrame();
    return true;
}

bool CEngine::HandleInputEvent(const QN::CEvent& event) {
    CEventManager* events = CEventManager::GetInstance();
    // Without a project Dispatch is not reached, so key downs are not counted either.
    return m_project && events && events->Dispatch(m_project.get(), event);
}

}  // namespace EGUIX
