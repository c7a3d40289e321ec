-- Main menu script, run once in the application state at start-up.
-- The framework calls LuaMainMenu.Init() after the menu's GUI is loaded and
-- LuaMainMenu.Reinit() each time the player returns to the menu.

LuaMainMenu = {
    Screen = "Start",
    Visits = 0,
}

function LuaMainMenu.Init()
    LuaMainMenu.Screen = "Start"
    LuaMainMenu.Visits = 1
end

function LuaMainMenu.Reinit()
    LuaMainMenu.Screen = "Start"
    LuaMainMenu.Visits = LuaMainMenu.Visits + 1
end

-- Switches the menu to another screen by name.
function LuaMainMenu.Show(screen)
    LuaMainMenu.Screen = screen
end

-- The multiplayer session asks the menu for option values by key
-- ("Config\User\Callsign", "Config\Internet\Connection").
function MPMenu_ApplicationAccess_GetGlobalString(key)
    return GDB.GetString(key)
end

function MPMenu_ApplicationAccess_GetGlobalValue(key)
    return GDB.GetValue(key)
end
