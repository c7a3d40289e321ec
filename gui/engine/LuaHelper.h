#pragma once

#include <cstdint>

struct lua_State;

namespace EGUIX {

// The GUI's script object: keeps the script state of the menu or the game
// (not owned) and registers the table "XGUIEng" in it, and keeps the id of
// the widget whose action or update function is running (0 otherwise).
// Made by the engine with the state; one per process: the one made first
// becomes the instance and stays it until destroyed. Never throws.
class CLuaHelper {
public:
    explicit CLuaHelper(lua_State* state = nullptr);
    CLuaHelper(const CLuaHelper&) = delete;
    CLuaHelper& operator=(const CLuaHelper&) = delete;
    virtual ~CLuaHelper();

    // The script object, null while none exists.
    static CLuaHelper* GetInstance();

    // Keeps the state and registers the table "XGUIEng" in it; a null state only clears it.
    virtual void SetLuaState(lua_State* state);
    // Replaces "XGUIEng.SetTextFromFile" in the kept state by a row that
    // reads its arguments and does nothing: game scripts read no files.
    virtual void RegisterSetTextFromFile();

    lua_State* GetLuaState() const { return m_state; }
    uint32_t GetCurrentWidgetID() const { return m_currentWidgetId; }
    void SetCurrentWidgetID(uint32_t id) { m_currentWidgetId = id; }
    // Calls the global script function of that name without arguments when
    // it exists; errors are reported by the script layer. False when nothing ran.
    bool CallApplicationCallback(const char* name);

private:
    lua_State* m_state = nullptr;
    uint32_t m_currentWidgetId = 0;
};

// Hands a script state to the GUI's script object; nothing without one.
void SetLuaState(lua_State* state);
// Makes the GUI's script object register "XGUIEng.SetTextFromFile"; nothing without one.
void RegisterSetTextFromFile();

}  // namespace EGUIX
