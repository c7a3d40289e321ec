#pragma once

struct lua_State;

namespace EGUIX {

// The GUI's script object: keeps the script state of the menu or the game
// and registers the table "XGUIEng" in it. One per process; the one made
// first becomes the instance and stays it until destroyed. Never throws.
class CLuaHelper {
public:
    CLuaHelper(const CLuaHelper&) = delete;
    CLuaHelper& operator=(const CLuaHelper&) = delete;
    virtual ~CLuaHelper();

    // The script object, null while none exists.
    static CLuaHelper* GetInstance();

    // Keeps the state and registers the table "XGUIEng" in it.
    virtual void SetLuaState(lua_State* state) = 0;
    // Registers "XGUIEng.SetTextFromFile" in the kept state.
    virtual void RegisterSetTextFromFile() = 0;

protected:
    CLuaHelper();
};

// Hands a script state to the GUI's script object; nothing without one.
void SetLuaState(lua_State* state);
// Makes the GUI's script object register "XGUIEng.SetTextFromFile"; nothing without one.
void RegisterSetTextFromFile();

}  // namespace EGUIX
