#pragma once

#include "script/ScriptTypes.h"

// Registers the game list into the table "GUI" of a game's script state when
// made; the functions stay after it is gone. Made without a state it
// registers nothing.
class CGDScripting {
public:
    explicit CGDScripting(EScr::CLuaState* state);
    EScr::CLuaState* GetState() const { return m_state; }

private:
    EScr::CLuaState* m_state;
};

// Registers the menu list (the statistics window's rows) into the table "GUI":
// at the program's start-up into the main menu's state, and at a game's
// start-up into the game's. The functions stay after it is gone. Made without
// a state it registers nothing.
class CGGUIStaticScripting {
public:
    explicit CGGUIStaticScripting(EScr::CLuaState* state);
    EScr::CLuaState* GetState() const { return m_state; }

private:
    EScr::CLuaState* m_state;
};
