#pragma once

#include <memory>

#include "Main/Services/AdapterServices.h"
#include "Main/Services/GuiEngineService.h"
#include "Main/Services/NullFrameworkParts.h"
#include "core/Log.h"

namespace Framework {

// The program's adapters (display, main-menu GUI tables, sound, online), the
// GUI engine over that display, and stand-ins for the rest: each stand-in does
// nothing, answers null, 0 or false, and logs once that it is not there. A
// framework test replaces what it exercises.
class CNullServices {
public:
    CNullServices() {
        // The whole record is assigned here, so this comes first; done later, it would overwrite
        // the pointers set below.
        m_services = m_adapters.Services();
        m_services.gameLogic = &m_gameLogic;
        m_services.renderTools = &m_renderTools;
        m_services.gui = &m_gui;
        m_services.script = &m_script;
        m_services.gameModes = &m_gameModes;
        m_services.parts = &m_parts;
    }
    CNullServices(const CNullServices&) = delete;
    CNullServices& operator=(const CNullServices&) = delete;

    const CMainServices& Services() const { return m_services; }

private:
    // Logs "<name> is not there yet." the first time the stand-in is used.
    class CNotThereYet {
    public:
        explicit CNotThereYet(const char* name) : m_name(name) {}

        void Used() {
            if (!m_logged) {
                m_logged = true;
                QN::Log("%s is not there yet.\n", m_name);
            }
        }

    private:
        const char* m_name;
        bool m_logged = false;
    };

    class CNullGameLogicService : public IGameLogicService, CNotThereYet {
    public:
        CNullGameLogicService() : CNotThereYet("The game logic") {}
        void* GetGameLogic() override { Used(); return nullptr; }
    };

    class CNullRenderTools : public IRenderToolsService, CNotThereYet {
    public:
        CNullRenderTools() : CNotThereYet("The rendering engine") {}
        std::unique_ptr<IServiceObject> CreateEngine(const CEngineStartRecord&) override { Used(); return nullptr; }
        void PrepareDefaultCameraBehaviour() override { Used(); }
        void SetCameraHandlerMode(int) override { Used(); }
    };

    class CNullScript : public IScriptService, CNotThereYet {
    public:
        CNullScript() : CNotThereYet("Scripting") {}
        // Silent, unlike CreateState: null is returned without a log line.
        std::unique_ptr<IServiceObject> CreateDebuggerPort() override { return nullptr; }
        EScr::CLuaState* CreateState(IServiceObject*, bool) override { Used(); return nullptr; }
        void DestroyState(EScr::CLuaState*) override {}
        void RegisterFrameworkTables(EScr::CLuaState*, bool) override {}
        bool RunFile(EScr::CLuaState*, const char*) override { Used(); return false; }
        bool RunText(EScr::CLuaState*, const char*) override { Used(); return false; }
        std::unique_ptr<IScriptInputHandler> CreateInputHandler(EScr::CLuaState*) override { return nullptr; }
        void RecreateCutsceneManager() override {}
        void SetCutsceneCallbacks(ICutsceneCallbacks*) override {}
    };

    class CNullGameModes : public IGameModeService, CNotThereYet {
    public:
        CNullGameModes() : CNotThereYet("The game modes") {}
        bool InitEnvironment(const CEngineStartRecord&, ISoundSystem*, IServiceObject*) override {
            Used();
            return false;
        }
        // Stays consistent with InitEnvironment, which always fails.
        bool IsEnvironmentUp() override { return false; }
        void DestroyEnvironment() override {}
        void ApplyDisplayOptions() override {}
        std::unique_ptr<IGameMode> CreateSinglePlayerMode(IGameCallBacks&) override { Used(); return nullptr; }
        std::unique_ptr<IGameMode> CreateMultiPlayerMode(IGameCallBacks&) override { Used(); return nullptr; }
    };

    CNullGameLogicService m_gameLogic;
    CNullRenderTools m_renderTools;
    // Must stay declared before m_gui, whose initialiser already asks the adapters for the
    // display; members are built in declaration order.
    CAdapterServices m_adapters;
    // The GUI engine itself, over the display service.
    CGuiEngineService m_gui{m_adapters.Services().display};
    CNullScript m_script;
    CNullGameModes m_gameModes;
    CNullFrameworkParts m_parts;
    CMainServices m_services;
};

}  // namespace Framework
