-- Main menu script, run once in the application state at start-up.
-- The framework calls LuaMainMenu.Init() after the menu's GUI is loaded and
-- LuaMainMenu.Reinit() each time the player returns to the menu.

LuaMainMenu = {
    Screen = "Start",
    Visits = 0,
}

-- The page widget of each screen in Data\Menu\Projects\MainMenu.xml.
LuaMainMenu.Pages = {
    Start = "MainMenuStart",
    Keys = "MainMenuKeysPage",
    Options = "MainMenuOptionsPage",
    Statistics = "MainMenuStatisticsPage",
}

-- Where the options page keeps the player's name.
LuaMainMenu.NameKey = "Config\\User\\Callsign"

function LuaMainMenu.Init()
    LuaMainMenu.Visits = 1
    LuaMainMenu.Show("Start")
end

-- Back from a game, the menu opens on that game's result.
function LuaMainMenu.Reinit()
    LuaMainMenu.Visits = LuaMainMenu.Visits + 1
    LuaMainMenu.Show("Statistics")
end

-- Switches the menu to another screen by name: its page is shown, the others
-- hidden (flags are numbers: 1 shows, 0 hides). Without the GUI, or for a
-- screen without a page, only the name is kept.
function LuaMainMenu.Show(screen)
    LuaMainMenu.Screen = screen
    if XGUIEng == nil or LuaMainMenu.Pages[screen] == nil then
        return
    end
    for name, page in pairs(LuaMainMenu.Pages) do
        if name == screen then
            XGUIEng.ShowWidget(page, 1)
        else
            XGUIEng.ShowWidget(page, 0)
        end
    end
    if screen == "Options" then
        LuaMainMenu.FillOptions()
    end
end

-- The options page shows the stored name and the music's volume (0-100).
function LuaMainMenu.FillOptions()
    if GDB ~= nil then
        XGUIEng.SetStringInputCustomWidgetString("MainMenuOptionsName", GDB.GetString(LuaMainMenu.NameKey) or "")
    end
    if Music ~= nil then
        local volume = math.floor(Music.GetVolumeAdjustment() * 100 + 0.5)
        XGUIEng.SetCustomScrollBarSliderValue("MainMenuOptionsVolume", volume)
    end
end

-- Enter in the name input (its callback).
function MainMenu_Options_NameEntered(name, widget)
    if GDB ~= nil then
        GDB.SetString(LuaMainMenu.NameKey, name)
    end
end

-- The volume slider moved (its callback).
function MainMenu_Options_VolumeChanged(value, widget)
    if Music ~= nil then
        Music.SetVolumeAdjustment(value / 100)
    end
end

-- The buttons of the start page.
function LuaMainMenu.StartGreenvale()
    Framework.StartMap("Greenvale", 0, "")
end

function LuaMainMenu.Quit()
    Framework.ExitGame()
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

-- The multiplayer and online pages.
if Script ~= nil then
    Script.Load("Data\\Script\\XNetworkMenu.lua")
end
