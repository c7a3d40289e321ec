-- The in-game screen's script, run at the start of every map before the map's
-- own script. It drives the command bar of Data\Menu\Projects\Ingame.xml:
-- the bar shows while anything is selected, and its buttons (each with a
-- one-letter shortcut) switch the 3D view's mouse state or send a command
-- through the table GUI. Map scripts may define the callbacks again.

GameGui = {
    -- Placements since the map started; a user script may read them.
    Placed = 0,
    Aborted = 0,
}

-- Without the game GUI (a headless tool, say) the bar does nothing.
function GameGui.Ready()
    return GUI ~= nil and XGUIEng ~= nil
end

-- True when at least one serf is selected.
function GameGui.SerfSelected()
    local selected = {GUI.GetSelectedEntities()}
    for i = 1, table.getn(selected) do
        if Logic.IsEntityInCategory(selected[i], EntityCategories.Serf) == 1 then
            return true
        end
    end
    return false
end

function GameGui.Build(category)
    if not GameGui.Ready() then
        return
    end
    if not GameGui.SerfSelected() then
        GUI.AddNote(XGUIEng.GetStringTableText("CommandBar/NothingToBuild"))
        return
    end
    GUI.ActivatePlaceBuildingState(category)
end

function GameGui.BuildFarm()
    GameGui.Build(UpgradeCategories.Farm)
end

function GameGui.BuildResidence()
    GameGui.Build(UpgradeCategories.Residence)
end

function GameGui.Walk()
    if GameGui.Ready() then
        GUI.WalkCommand()
    end
end

function GameGui.Attack()
    if GameGui.Ready() then
        GUI.ActivateAttackCommandState()
    end
end

function GameGui.Patrol()
    if GameGui.Ready() then
        GUI.ActivatePatrolCommandState()
    end
end

-- The player's first headquarters trains the serf.
function GameGui.BuySerf()
    if GameGui.Ready() then
        GUI.BuySerf(0)
    end
end

-- Leaves the current mouse state for the selection.
function GameGui.Cancel()
    if GameGui.Ready() then
        GUI.CancelState()
    end
end

function GameCallback_GUI_SelectionChanged()
    if not GameGui.Ready() then
        return
    end
    local count = table.getn({GUI.GetSelectedEntities()})
    if count > 0 then
        XGUIEng.ShowWidget("CommandBar", 1)
    else
        XGUIEng.ShowWidget("CommandBar", 0)
    end
end

-- The placement state stays current after a building is placed but places
-- nothing more until a button activates it again.
function GameCallback_GUI_AfterBuildingPlacement()
    GameGui.Placed = GameGui.Placed + 1
end

function GameCallback_GUI_ConstructBuildAbort()
    GameGui.Aborted = GameGui.Aborted + 1
end

function GameCallback_GUI_AfterCannonPlacement()
    GameGui.Placed = GameGui.Placed + 1
end

function GameCallback_GUI_ConstructCannonAbort()
    GameGui.Aborted = GameGui.Aborted + 1
end

-- The in-game menu: F10 opens and closes it; Enter in its name input saves
-- the game under that name and closes it. Opening it shows the volumes.
function GameGui.ShowMenu(flag)
    if not GameGui.Ready() then
        return
    end
    if flag == 1 then
        XGUIEng.SetCustomScrollBarSliderValue("InGameMenuMusic", Volumes.Get(Volumes.MusicKey, 50))
        XGUIEng.SetCustomScrollBarSliderValue("InGameMenuSound", Volumes.Get(Volumes.SoundKey, 100))
    end
    XGUIEng.ShowWidget("InGameMenu", flag)
end

function GameGui.ToggleMenu()
    if GameGui.Ready() then
        GameGui.ShowMenu(1 - XGUIEng.IsWidgetShown("InGameMenu"))
    end
end

-- Keeps the game's result, then ends the game; the main menu opens on the
-- page (the key is the one XMainMenu.lua reads), also when the game was
-- started from the command line and the menu opens for the first time.
function GameGui.LeaveFor(page)
    if GDB ~= nil then
        GDB.SetStringNoSave("Menu\\OpenPage", page)
    end
    Framework.GameResult_Update()
    Framework.CloseGame()
end

-- The main menu shows the game's result.
function GameGui.BackToMainMenu()
    GameGui.LeaveFor("Statistics")
end

-- The saved games are listed by the main menu.
function GameGui.LoadGame()
    GameGui.LeaveFor("Saves")
end

-- The first frame of the game (the notes' update runs it): a start from the
-- main menu's lists worked, so the menu's note of it goes (the keys are the
-- ones XMainMenu.lua sets).
function GameGui.Running()
    if GameGui.Started then
        return
    end
    GameGui.Started = true
    if GDB ~= nil then
        GDB.SetStringNoSave("Menu\\StartingKind", "")
        GDB.SetStringNoSave("Menu\\StartingName", "")
    end
end

-- A save's description: the map and the date, which the load list shows.
function GameGui.SaveDescription()
    local map = ""
    if Framework.GetCurrentMapName ~= nil then
        local name = Framework.GetCurrentMapName()
        local mapType, campaign = Framework.GetCurrentMapTypeAndCampaignName()
        map = Framework.GetMapNameAndDescription(name, mapType, campaign) or ""
        if map == "" then
            map = name
        end
    end
    local date = Framework.GetSystemTimeDateString and Framework.GetSystemTimeDateString() or ""
    -- "2026-12-17-14-05-33" becomes "2026-12-17 14:05".
    local day, hour, minute = string.match(date, "^(%d+-%d+-%d+)-(%d+)-(%d+)")
    if day ~= nil then
        date = day .. " " .. hour .. ":" .. minute
    end
    if map == "" then
        return date
    end
    return map .. ", " .. date
end

function GameCallback_GUI_SaveNameEntered(name)
    Framework.SaveGame(name, GameGui.SaveDescription(), 0)
end

-- The name input's callback (text, widget id).
function GameGui_SaveNameEntered(name, widget)
    GameCallback_GUI_SaveNameEntered(name)
    GameGui.ShowMenu(0)
end

function GameGui_MusicChanged(value, widget)
    Volumes.Set(Volumes.MusicKey, value)
end

function GameGui_SoundChanged(value, widget)
    Volumes.Set(Volumes.SoundKey, value)
end

-- The big windows share the middle of the screen: opening one closes the others.
GameGui.SharedWindows = { "StatisticsWindow", "DiplomacyWindow", "QuestWindow", "TradeWindow" }

function GameGui.IsSharedWindow(window)
    for _, shared in ipairs(GameGui.SharedWindows) do
        if shared == window then
            return true
        end
    end
    return false
end

function GameGui.ToggleWindow(window)
    if not GameGui.Ready() then
        return
    end
    local flag = 1 - XGUIEng.IsWidgetShown(window)
    if flag == 1 and GameGui.IsSharedWindow(window) then
        for _, other in ipairs(GameGui.SharedWindows) do
            if other ~= window then
                XGUIEng.ShowWidget(other, 0)
            end
        end
    end
    XGUIEng.ShowWidget(window, flag)
    -- The statistics window opens on the serfs' chart the first time.
    if flag == 1 and window == "StatisticsWindow" and not GameGui.StatisticsShown then
        GameGui.StatisticsShown = true
        GUI.StatisticsWindow_SelectStatistics(10)
    end
end

-- The keys of the windows.
GameGui.WindowKeys = {
    F2 = "StatisticsWindow",
    F3 = "DiplomacyWindow",
    F4 = "QuestWindow",
    F5 = "TradeWindow",
    F6 = "NotesWindowOutput",
    F7 = "NetworkWindow",
}

function GameGui.BindKeys()
    if Input == nil or Keys == nil then
        return
    end
    Input.KeyBindDown(Keys.F10, "GameGui.ToggleMenu()", 2)
    for key, window in pairs(GameGui.WindowKeys) do
        Input.KeyBindDown(Keys[key], "GameGui.ToggleWindow(\"" .. window .. "\")", 2)
    end
end

GameGui.BindKeys()

-- A loaded game gets this script's globals back from the save, but not its
-- key bindings, and its first frame has still to clear the main menu's note.
function GameCallback_LocalRecreateGameLogic()
    GameGui.Started = nil
    GameGui.BindKeys()
end

-- The network window's kick button of a player: the host sends that player's
-- machine out of the session (the network layer refuses it on a client and
-- for the host's own machine).
function GameGui.KickPlayer(player)
    if XNetwork == nil then
        return
    end
    local address = XNetwork.GameInformation_GetNetworkAddressByPlayerID(player)
    if address ~= nil and address ~= 0 then
        XNetwork.Manager_KickPlayerOutOfSession(address)
    end
end

-- The volumes the in-game menu sets, and a multiplayer game's messages.
if Script ~= nil then
    Script.Load("Data\\Script\\XVolumes.lua")
    Script.Load("Data\\Script\\XNetworkGame.lua")
end
