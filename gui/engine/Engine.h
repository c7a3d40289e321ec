#pragma once

#include <memory>
#include <string>

struct RwCamera;
struct lua_State;

namespace QN {
class CEvent;
class IStream;
}

namespace EGUIX {

class CLuaHelper;
class CProjectWidget;
class CRenderer;

// The GUI engine: the one object through which the framework drives the
// GUI. It makes the engine's singletons (string tables, renderer, texture
// and font managers, widget and group managers, event manager, script
// object) in that order and tears them down in the reverse order, keeps the
// data path and the current screen project (owned, null when none), and
// passes time, input and drawing to the project. One per process, reached
// through GetInstance (null before Create and after Destroy). A singleton
// that does not exist makes the operations needing it answer false or do
// nothing. Main thread only; never throws.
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

    // Replaces the current project with the one read from `path`; false
    // (and no project) when it cannot be read. `allRoots` makes every root
    // widget take part in hit tests and drawing.
    bool LoadProject(const char* path, bool allRoots);
    // The same from an open stream; `name` is the file's name in the log.
    bool LoadProject(QN::IStream& file, const char* name, bool allRoots);
    // Destroys the current project, when there is one; always true.
    bool DeleteCurrentProject();
    // Sends the update-time event with `time` to the current root widget;
    // false without a renderer.
    bool Update(float time);
    // Draws the current project between the renderer's BeginFrame and
    // EndFrame; false without a renderer, true otherwise.
    bool Render();
    // True when the current project consumed the input event; false without one.
    bool HandleInputEvent(const QN::CEvent& event);

    // The current project, null when none.
    CProjectWidget* GetCurrentProject() const { return m_project.get(); }
    // The data path given at creation, ending in "\" unless empty.
    const std::string& GetDataPath() const { return m_dataPath; }
    const std::string& GetLanguage() const { return m_language; }
    bool GetAllRootsFlag() const { return m_allRoots; }

private:
    CEngine();
    ~CEngine();
    void CreateSingletons(RwCamera* camera, lua_State* state);
    void DestroySingletons();

    std::string m_dataPath;
    std::string m_language;
    std::unique_ptr<CRenderer> m_renderer;
    std::unique_ptr<CLuaHelper> m_luaHelper;
    std::unique_ptr<CProjectWidget> m_project;
    bool m_allRoots = false;
};

}  // namespace EGUIX
