#pragma once

#include "core/Event.h"
#include "script/LuaFuncRef.h"

#include <cstdint>
#include <map>

namespace EScr {

// Receives the key events that nothing else took and runs the script
// bindings of those keys.
class IScriptInputHandler : public QN::IPostEvent {
public:
    // Deletes the handler.
    virtual void Destroy() = 0;
    ~IScriptInputHandler() override = default;
};

// Script texts bound to keys. A binding runs when the handler's mode mask and
// the binding's flags share a bit (1 debug keys, 2 game, 4 cutscene, 8 video).
// Key codes are compared whole, modifier bits included. The first handler of a
// state is published as the global "_QNIH" and reached by the tables "Input"
// and "Keys"; destroying the published handler sets "_QNIH" to a null light
// userdata, and the next handler made on the state is published then.
class CInputHandler : public IScriptInputHandler {
public:
    static constexpr uint32_t ModeDebugKeys = 1;
    static constexpr uint32_t ModeGame = 2;
    static constexpr uint32_t ModeCutscene = 4;
    static constexpr uint32_t ModeVideo = 8;

    // Game mode; debug keys on, and their unlock sequence working, only on a development machine.
    CInputHandler(CLuaState* L, bool developmentMachine);
    ~CInputHandler() override;
    CInputHandler(const CInputHandler&) = delete;
    CInputHandler& operator=(const CInputHandler&) = delete;

    // Runs the binding of a key-down (0x1001) or key-up (0x1002) event; other events do nothing.
    void PostEvent(const QN::CEvent& event) override;
    void Destroy() override;

    // Binds text to keyCode for 0x1001 or 0x1002; a null or empty text removes the binding.
    void Bind(uint32_t eventId, int32_t keyCode, const char* text, int32_t flags);

    uint32_t GetModeMask() const { return m_modeMask; }
    // Sets the one mode bit (2, 4 or 8), keeping the debug-keys bit.
    void SetMode(uint32_t mode);
    // A negative value turns debug keys off; otherwise one step of the unlock sequence.
    void EnableDebugKeys(int32_t value);

private:
    using BindingMap = std::map<int32_t, CLuaFuncRefCommandPtr>;

    CLuaState* m_state;
    BindingMap m_downBindings;
    BindingMap m_upBindings;
    uint32_t m_unlockProgress = 0;
    uint32_t m_modeMask;
    bool m_developmentMachine;
};

// A new handler on L; null for a null state.
CInputHandler* CreateInputHandler(CLuaState* L);
// The handler published in L's global "_QNIH", or null.
CInputHandler* GetInputHandler(CLuaState* L);

}  // namespace EScr
