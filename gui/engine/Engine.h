#pragma once

#include <memory>
#include <string>

struct RwCamera;
struct lua_State;

namespace EGUIX {

class CProjectWidget;

// The GUI engine: the one object through which the framework drives the
// GUI. It keeps the data path and the current screen project (owned, null
// when none). One per process, reached through GetInstance (null before
// Create and after Destroy). Every operation tests the singleton it needs
// and answers false or does nothing without it. Never throws.
class CEngine {
public:
    CEngine(const CEngine&) = delete;
    CEngine& operator=(const CEngine&) = delete;

    // The engine, null while none exists.
    static CEngine* GetInstance();
    // Creates the engine drawing into `camera`; nothing when it exists.
    // `dataPath` gets a trailing "\"; a null or empty language means "en".
    static void Create(RwCamera* camera, lua_State* state, const char* dataPath, const char* language);
    // Tears the engine down (the current project first); nothing without one.
    static void Destroy();

    // Destroys the current project, when there is one; always true.
    bool DeleteCurrentProject();
    // Draws the current project between the renderer's BeginFrame and
    // EndFrame; false without a renderer, true otherwise.
    bool Render();

    // The current project, null when none.
    CProjectWidget* GetCurrentProject() const { return m_project.get(); }
    // The data path given at creation, ending in "\" unless empty.
    const std::string& GetDataPath() const { return m_dataPath; }

private:
    CEngine() = default;
    ~CEngine();

    std::string m_dataPath;
    std::unique_ptr<CProjectWidget> m_project;
};

}  // namespace EGUIX
