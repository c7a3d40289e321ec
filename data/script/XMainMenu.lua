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

-- The multiplayer and online sessions read and write option values by key
-- ("Config\User\Callsign", "Config\Internet\Connection", "Config\Vexlink\...").
function MPMenu_ApplicationAccess_GetGlobalString(key)
    return GDB.GetString(key)
end

function MPMenu_ApplicationAccess_GetGlobalValue(key)
    return GDB.GetValue(key)
end

function MPMenu_ApplicationAccess_SetGlobalString(key, text)
    GDB.SetString(key, text)
end

function MPMenu_ApplicationAccess_SetGlobalValue(key, value)
    GDB.SetValue(key, value)
end

function MPMenu_ApplicationAccess_DoesGlobalValueExist(key)
    if GDB.IsKeyValid(key) then
        return 1
    end
    return 0
end
