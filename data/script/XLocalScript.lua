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
-- the game under that name and closes it.
function GameGui.ShowMenu(flag)
    if GameGui.Ready() then
        XGUIEng.ShowWidget("InGameMenu", flag)
    end
end

function GameGui.ToggleMenu()
    if GameGui.Ready() then
        GameGui.ShowMenu(1 - XGUIEng.IsWidgetShown("InGameMenu"))
    end
end

-- Keeps the game's result for the main menu's result page, then ends the game.
function GameGui.BackToMainMenu()
    Framework.GameResult_Update()
    Framework.CloseGame()
end

function GameCallback_GUI_SaveNameEntered(name)
    Framework.SaveGame(name, name, 0)
end

-- The name input's callback (text, widget id).
function GameGui_SaveNameEntered(name, widget)
    GameCallback_GUI_SaveNameEntered(name)
    GameGui.ShowMenu(0)
end

if Input ~= nil and Keys ~= nil then
    Input.KeyBindDown(Keys.F10, "GameGui.ToggleMenu()", 2)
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

-- A multiplayer game's messages.
if Script ~= nil then
    Script.Load("Data\\Script\\XNetworkGame.lua")
end
