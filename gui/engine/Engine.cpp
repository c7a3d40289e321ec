#include "gui/engine/Engine.h"

#include "gui/engine/ProjectWidget.h"
#include "gui/engine/Renderer.h"

namespace EGUIX {

namespace {

CEngine* g_engine = nullptr;

std::string WithTrailingBackslash(const char* path) {
    std::string text = path ? path : "";
    if (!text.empty() && text.back() != '\\')
        text += '\\';
    return text;
}

}  // namespace

CEngine* CEngine::GetInstance() {
    return g_engine;
}

void CEngine::Create(RwCamera* /*camera*/, lua_State* /*state*/, const char* dataPath, const char* /*language*/) {
    if (g_engine)
        return;
    g_engine = new CEngine();
    g_engine->m_dataPath = WithTrailingBackslash(dataPath);
}

void CEngine::Destroy() {
    delete g_engine;
    g_engine = nullptr;
}

CEngine::~CEngine() {
    DeleteCurrentProject();
}

bool CEngine::DeleteCurrentProject() {
    m_project.reset();
    return true;
}

bool CEngine::Render() {
    CRenderer* renderer = GetRenderer();
    if (!renderer)
        return false;
    if (!renderer->BeginFrame())
        return true;
    if (m_project)
        m_project->Render();
    renderer->EndFrame();
    return true;
}

}  // namespace EGUIX
