-- The main menu's multiplayer pages, loaded by XMainMenu.lua: a game over the
-- local network (host one, search for one, join it, the session's lobby with
-- its players, their colours and whether they are ready, the start) and the
-- online service (log-in, the lobby with its rooms and chat, a room of one's
-- own or of another, the room's game, the match results). Their widgets are
-- the pages "NetworkMenuLanPage" and "NetworkMenuOnlinePage" of
-- Data\Menu\Projects\MainMenu.xml. Each page's status line has an update
-- function that runs every frame while the page is shown: it updates the
-- sessions and shows what they say.

LuaNetworkMenu = {
    Lan = {
        Mode = nil,         -- nil, "search", "host" or "client"
        Servers = {},       -- the sessions found: {a, b, c, d}
        Maps = {},          -- the multiplayer maps the host offers
        MapIndex = 1,
        Status = "",
    },
    Online = {
        Account = "",
        Groups = {},        -- group indices of the buttons
        Chat = {},          -- the newest chat lines
        Status = "",
        Results = "",
        Session = nil,      -- the room's multiplayer session: nil, "host" or "client"
        Players = {},       -- the host's players by account, in the order they joined the room
    },
}

LuaNetworkMenu.MapType = 2           -- maps\multiplayer
LuaNetworkMenu.MaxServers = 6
LuaNetworkMenu.MaxGroups = 8
LuaNetworkMenu.MaxChatLines = 16
LuaNetworkMenu.NameKey = "Config\\User\\Callsign"
LuaNetworkMenu.AccountKey = "Config\\Vexlink\\Account"

function LuaNetworkMenu.Text(key)
    if XGUIEng == nil then
        return key
    end
    return XGUIEng.GetStringTableText("NetworkMenu/" .. key) or key
end

-- A text of another machine or of the online service (a name, a session's
-- description) as it stands on the screen: its "@" starts no markup.
function LuaNetworkMenu.Plain(text)
    return LuaMainMenu.Plain(text)
end

function LuaNetworkMenu.Address(a, b, c, d)
    return a .. "." .. b .. "." .. c .. "." .. d
end

-- Whether the multiplayer session exists and is in one of its states.
function LuaNetworkMenu.SessionState()
    if XNetwork.Manager_DoesExist() ~= 1 then
        return -1
    end
    return XNetwork.State_Get()
end

function LuaNetworkMenu.StopSession()
    if XNetwork.Manager_DoesExist() == 1 then
        XNetwork.Broadcast_Stop()
        XNetwork.Manager_Stop()
        XNetwork.Manager_Destroy()
    end
end

-- The pages join the menu's screens; opening one fills it.
if LuaMainMenu ~= nil then
    LuaMainMenu.Pages.Lan = "NetworkMenuLanPage"
    LuaMainMenu.Pages.Online = "NetworkMenuOnlinePage"
    local show = LuaMainMenu.Show
    function LuaMainMenu.Show(screen)
        show(screen)
        if XGUIEng == nil then
            return
        end
        -- The menu's title would stand over the pages' lists.
        local own = screen == "Lan" or screen == "Online"
        XGUIEng.ShowWidget("MainMenuTitle", own and 0 or 1)
        if screen == "Lan" then
            LuaNetworkMenu.Lan.Open()
        elseif screen == "Online" then
            LuaNetworkMenu.Online.Open()
        end
    end
    -- Back from an online game, the menu opens on the service's lobby with the match results.
    local reinit = LuaMainMenu.Reinit
    function LuaMainMenu.Reinit()
        reinit()
        if XNetworkVexlink ~= nil and XNetworkVexlink.Manager_DoesExist() == 1 and
            XNetworkVexlink.Manager_GetState() >= 4 then
            LuaMainMenu.Show("Online")
        end
    end
end

-------------------------------------------------------------------------------
-- The local network
-------------------------------------------------------------------------------

local Lan = LuaNetworkMenu.Lan

function Lan.Open()
    Lan.Mode = nil
    Lan.Status = ""
    Lan.Servers = {}
    XGUIEng.SetStringInputCustomWidgetString("NetworkMenuLanName", GDB.GetString(LuaNetworkMenu.NameKey) or "")
    XGUIEng.ShowWidget("NetworkMenuLanLobby", 0)
    Lan.ShowServers()
end

-- Enter in the name input: the name the other players see.
function NetworkMenu_Lan_NameEntered(name, widget)
    GDB.SetString(LuaNetworkMenu.NameKey, name)
end

-- A name typed but not entered counts too.
function Lan.StoreName()
    local name = XGUIEng.GetStringInputCustomWidgetString("NetworkMenuLanName")
    if name ~= nil and name ~= "" then
        GDB.SetString(LuaNetworkMenu.NameKey, name)
    end
end

function Lan.SetStatus(key)
    Lan.Status = LuaNetworkMenu.Text(key)
end

-- A new session manager, started as host or as client.
function Lan.StartNetwork(host, players)
    LuaNetworkMenu.StopSession()
    Lan.StoreName()
    local flag = 0
    if host then
        flag = 1
    end
    XNetwork.StartUp_Network_SetServerFlag(flag)
    XNetwork.StartUp_Game_SetNumberOfMPPlayers(players)
    XNetwork.Manager_Create()
    if XNetwork.Manager_StartNetwork() ~= 1 then
        LuaNetworkMenu.StopSession()
        Lan.SetStatus("NetworkFailed")
        return false
    end
    return true
end

-- The multiplayer maps of the map list.
function Lan.ListMaps()
    Lan.Maps = {}
    local names = {Framework.GetMapNames(0, Framework.GetNumberOfMaps(LuaNetworkMenu.MapType, ""), LuaNetworkMenu.MapType, "")}
    for i = 2, table.getn(names) do
        if Framework.GetMapMultiplayerInformation(names[i], LuaNetworkMenu.MapType, "") == 1 then
            table.insert(Lan.Maps, names[i])
        end
    end
end

-- The host's map: the game information starts again with it.
function Lan.SetMap(name)
    local _, players, options, guid = Framework.GetMapMultiplayerInformation(name, LuaNetworkMenu.MapType, "")
    XNetwork.GameInformation_SetMap(name, players, options, guid or "", LuaNetworkMenu.MapType)
    XNetwork.Broadcast_Update()
end

function Lan.Host()
    Lan.ListMaps()
    if table.getn(Lan.Maps) == 0 then
        Lan.SetStatus("NoMap")
        return
    end
    Lan.MapIndex = 1
    for i, name in ipairs(Lan.Maps) do
        if name == "Greenvale" then
            Lan.MapIndex = i
        end
    end
    local _, players = Framework.GetMapMultiplayerInformation(Lan.Maps[Lan.MapIndex], LuaNetworkMenu.MapType, "")
    if not Lan.StartNetwork(true, players) then
        return
    end
    if XNetwork.Manager_StartSession() ~= 1 then
        LuaNetworkMenu.StopSession()
        Lan.SetStatus("NetworkFailed")
        return
    end
    Lan.Mode = "host"
    Lan.SetMap(Lan.Maps[Lan.MapIndex])
    XNetwork.Broadcast_Start()
    Lan.SetStatus("Hosting")
    Lan.ShowServers()
    Lan.ShowLobby()
end

function Lan.NextMap()
    if Lan.Mode ~= "host" or table.getn(Lan.Maps) == 0 then
        return
    end
    local count = table.getn(Lan.Maps)
    Lan.MapIndex = Lan.MapIndex - math.floor(Lan.MapIndex / count) * count + 1
    Lan.SetMap(Lan.Maps[Lan.MapIndex])
end

function Lan.Search()
    if not Lan.StartNetwork(false, 2) then
        return
    end
    Lan.Servers = {}
    if XNetwork.Broadcast_Start() ~= 1 then
        LuaNetworkMenu.StopSession()
        Lan.SetStatus("NetworkFailed")
        return
    end
    Lan.Mode = "search"
    Lan.SetStatus("Searching")
    XGUIEng.ShowWidget("NetworkMenuLanLobby", 0)
end

function Lan.Join(index)
    local server = Lan.Servers[index + 1]
    if Lan.Mode ~= "search" or server == nil then
        return
    end
    XNetwork.Broadcast_Stop()
    XNetwork.StartUp_Session_SetServerIP(server[1], server[2], server[3], server[4])
    if XNetwork.Manager_StartSession() ~= 1 then
        LuaNetworkMenu.StopSession()
        Lan.Mode = nil
        Lan.SetStatus("JoinFailed")
        Lan.ShowServers()
        return
    end
    Lan.Mode = "client"
    Lan.Servers = {}
    Lan.SetStatus("Joined")
    Lan.ShowServers()
    Lan.ShowLobby()
end

function Lan.Leave()
    if XNetwork.Manager_DoesExist() == 1 then
        XNetwork.Manager_LocalPlayerWantsToLeaveGame()
    end
    LuaNetworkMenu.StopSession()
    Lan.Mode = nil
    Lan.Status = ""
    Lan.ShowServers()
    XGUIEng.ShowWidget("NetworkMenuLanLobby", 0)
end

function Lan.Back()
    Lan.Leave()
    LuaMainMenu.Show("Start")
end

function Lan.NextColor(player)
    if Lan.Mode ~= "host" then
        return
    end
    local colour = XNetwork.GameInformation_GetLogicPlayerColor(player)
    XNetwork.GameInformation_SetLogicPlayerColor(player, XNetwork.GameInformation_GetNextFreeLogicPlayerColor(colour))
end

-- The host gives every user who joined the first free slot.
function Lan.AssignSlots()
    local maximum = XNetwork.GameInformation_GetMapMaximumNumberOfHumanPlayer()
    for index = 0, XNetwork.UserInSession_GetNumber() - 1 do
        local address = XNetwork.UserInSession_GetNetworkAddressByIndex(index)
        if XNetwork.UserInSession_IsNetworkAddressAValidUser(address) == 1 and
            XNetwork.GameInformation_GetPlayerIDByNetworkAddress(address) == 0 then
            for player = 1, maximum do
                if XNetwork.GameInformation_IsHumanPlayerAttachedToPlayerID(player) ~= 1 then
                    XNetwork.GameInformation_SetLogicPlayerNetworkAddress(player, address)
                    break
                end
            end
        end
    end
end

function Lan.Start()
    if Lan.Mode ~= "host" then
        return
    end
    if XNetwork.GameInformation_CanStartGame(false) ~= 1 then
        Lan.SetStatus("CannotStart")
        return
    end
    XNetwork.Broadcast_Stop()
    if XNetwork.Host_StartGame() == 1 then
        Lan.SetStatus("Starting")
    end
end

-- The buttons of the sessions found.
function Lan.ShowServers()
    for i = 0, LuaNetworkMenu.MaxServers - 1 do
        local button = "NetworkMenuLanServer" .. i
        local server = Lan.Servers[i + 1]
        if server ~= nil then
            XGUIEng.SetText(button, server.Text)
            XGUIEng.ShowWidget(button, 1)
        else
            XGUIEng.ShowWidget(button, 0)
        end
    end
end

function Lan.FindServers()
    Lan.Servers = {}
    local count = XNetwork.Broadcast_Client_GetNumberOfServer()
    for i = 0, math.min(count, LuaNetworkMenu.MaxServers) - 1 do
        local a, b, c, d, description = XNetwork.Broadcast_Client_GetServerInformation(i)
        if a ~= 0 then
            table.insert(Lan.Servers, {a, b, c, d,
                Text = LuaNetworkMenu.Plain(description) .. "  " .. LuaNetworkMenu.Address(a, b, c, d)})
        end
    end
    Lan.ShowServers()
end

-- The session's lobby: the map and a row per slot with the player's name,
-- whether the player is ready, and the colour.
function Lan.ShowLobby()
    XGUIEng.ShowWidget("NetworkMenuLanLobby", 1)
    local host = Lan.Mode == "host"
    local map = XNetwork.GameInformation_GetMapName()
    local title = Framework.GetMapNameAndDescription(map, XNetwork.GameInformation_GetMapType(), "")
    if title == nil or title == "" then
        title = map
    end
    XGUIEng.SetText("NetworkMenuLanMap", LuaNetworkMenu.Text("Map") .. " " .. title)
    XGUIEng.ShowWidget("NetworkMenuLanNextMap", host and 1 or 0)
    XGUIEng.ShowWidget("NetworkMenuLanStart", host and 1 or 0)
    local maximum = XNetwork.GameInformation_GetMapMaximumNumberOfHumanPlayer()
    for player = 1, 8 do
        local row = "NetworkMenuLanPlayer" .. player
        local colour = "NetworkMenuLanColor" .. player
        if player > maximum then
            XGUIEng.ShowWidget(row, 0)
            XGUIEng.ShowWidget(colour, 0)
        else
            XGUIEng.ShowWidget(row, 1)
            XGUIEng.ShowWidget(colour, 1)
            XGUIEng.SetText(row, player .. ". " .. Lan.SlotText(player, host))
            XGUIEng.SetText(colour, LuaNetworkMenu.Text("Colour") .. " " .. XNetwork.GameInformation_GetLogicPlayerColor(player))
            XGUIEng.DisableButton(colour, host and 0 or 1)
        end
    end
end

function Lan.SlotText(player, host)
    if XNetwork.GameInformation_IsHumanPlayerAttachedToPlayerID(player) ~= 1 then
        return LuaNetworkMenu.Text("Free")
    end
    local name = LuaNetworkMenu.Plain(XNetwork.GameInformation_GetLogicPlayerUserName(player))
    -- The host knows whether each machine is complete; a client sees the slots the host gave.
    local ready = true
    if host then
        local address = XNetwork.GameInformation_GetNetworkAddressByPlayerID(player)
        ready = XNetwork.UserInSession_IsNetworkAddressAValidUser(address) == 1
    end
    if ready then
        return name .. " - " .. LuaNetworkMenu.Text("Ready")
    end
    return name .. " - " .. LuaNetworkMenu.Text("NotReady")
end

-- Every frame while the page is shown.
function Lan.Update()
    if Lan.Mode ~= nil and XNetwork.Manager_DoesExist() == 1 then
        XNetwork.Manager_Update()
    end
    -- A callback of the update may have ended the session.
    local state = LuaNetworkMenu.SessionState()
    if Lan.Mode == "search" and state >= 0 then
        Lan.FindServers()
    elseif (Lan.Mode == "host" or Lan.Mode == "client") and state >= XNetworkConstants.StateSessionStarted then
        if Lan.Mode == "host" and state == XNetworkConstants.StateSessionStarted then
            Lan.AssignSlots()
        end
        Lan.ShowLobby()
    end
    local status = Lan.Status
    if state >= 0 and XNetwork.GameSystem_IsHanging() == 1 then
        status = XNetwork.GameSystem_GetReasonForHanging()
    end
    XGUIEng.SetText("NetworkMenuLanStatus", status)
end

-- The host removed this machine, or the session failed: the text says why.
function Lan.Ended(text)
    LuaNetworkMenu.StopSession()
    Lan.Mode = nil
    Lan.Status = text
    XGUIEng.ShowWidget("NetworkMenuLanLobby", 0)
    Lan.ShowServers()
end

-------------------------------------------------------------------------------
-- The online service
-------------------------------------------------------------------------------

local Online = LuaNetworkMenu.Online

function Online.SetStatus(text)
    Online.Status = text
end

function Online.Open()
    if XNetwork.Manager_DoesExist() ~= 1 then
        Online.Session = nil
    end
    Online.Account = GDB.GetString(LuaNetworkMenu.AccountKey) or ""
    XGUIEng.SetText("NetworkMenuOnlineAccountText", Online.Account)
    XGUIEng.SetStringInputCustomWidgetString("NetworkMenuOnlineAccount", Online.Account)
    if XNetworkVexlink.Manager_DoesExist() == 1 and XNetworkVexlink.Manager_GetState() >= 4 then
        Online.FinishRoomGame()
        Online.ShowLobby()
        return
    end
    XGUIEng.ShowWidget("NetworkMenuOnlineLogIn", 1)
    XGUIEng.ShowWidget("NetworkMenuOnlineLobby", 0)
    Online.EditAccount()
end

-- Back from the room's game, its room is done with: the master finishes the
-- game and closes the room, the others leave it.
function Online.FinishRoomGame()
    if XNetwork.Manager_DoesExist() == 1 or XNetworkVexlink.Lobby_State_IsGameStarted() ~= 1 then
        return
    end
    if XNetworkVexlink.Lobby_Group_IsLocalUserGroupMaster(XNetworkVexlink.Lobby_Group_GetIndexOfCurrent()) == 1 then
        XNetworkVexlink.Lobby_Game_Finish()
    end
    Online.LeaveRoom()
end

-- One input is shown at a time: keys reach the first shown input.
function Online.EditAccount()
    XGUIEng.ShowWidget("NetworkMenuOnlinePasswordBox", 0)
    XGUIEng.ShowWidget("NetworkMenuOnlineAccountBox", 1)
    XGUIEng.SetText("NetworkMenuOnlineFieldLabel", LuaNetworkMenu.Text("TypeAccount"))
end

function Online.EditPassword()
    XGUIEng.ShowWidget("NetworkMenuOnlineAccountBox", 0)
    XGUIEng.ShowWidget("NetworkMenuOnlinePasswordBox", 1)
    XGUIEng.SetText("NetworkMenuOnlineFieldLabel", LuaNetworkMenu.Text("TypePassword"))
end

function NetworkMenu_Online_AccountEntered(account, widget)
    if XNetworkVexlink.Account_IsAccountNameOk(account) ~= 1 then
        Online.SetStatus(LuaNetworkMenu.Text("BadAccount"))
        Online.EditAccount()
        return
    end
    Online.Account = account
    Online.SetStatus("")
    GDB.SetString(LuaNetworkMenu.AccountKey, account)
    XGUIEng.SetText("NetworkMenuOnlineAccountText", account)
    Online.EditPassword()
end

-- The password goes to the online session at once and is kept nowhere else:
-- the input empties itself when it closes.
function NetworkMenu_Online_PasswordEntered(password, widget)
    XNetworkVexlink.User_SetPassword(password)
    XGUIEng.SetText("NetworkMenuOnlineFieldLabel", "")
    Online.LogIn()
end

function Online.LogIn()
    if Online.Account == "" then
        Online.SetStatus(LuaNetworkMenu.Text("TypeAccount"))
        Online.EditAccount()
        return
    end
    if XNetworkVexlink.Manager_DoesExist() == 1 then
        XNetworkVexlink.Manager_Destroy()
    end
    -- What an earlier attempt or input left there is no reason of this one.
    Online.SetStatus("")
    XNetworkVexlink.Manager_Create()
    if XNetworkVexlink.Manager_LogIn_Connect() ~= 1 or XNetworkVexlink.Manager_LogIn_Start() ~= 1 then
        -- The session has told the error callback why, where it knows.
        if Online.Status == "" then
            Online.SetStatus(LuaNetworkMenu.Text("NoServer"))
        end
        return
    end
    Online.Phase = "login"
    Online.Results = ""
    Online.Chat = {}
    XGUIEng.SetText("NetworkMenuOnlineChat", "")
    XGUIEng.ShowWidget("NetworkMenuOnlineResults", 0)
    Online.SetStatus(LuaNetworkMenu.Text("LoggingIn"))
    XGUIEng.ShowWidget("NetworkMenuOnlinePasswordBox", 0)
    XGUIEng.ShowWidget("NetworkMenuOnlineAccountBox", 0)
end

function Online.ShowLobby()
    XGUIEng.ShowWidget("NetworkMenuOnlineLogIn", 0)
    XGUIEng.ShowWidget("NetworkMenuOnlineLobby", 1)
end

function Online.LogOut()
    LuaNetworkMenu.StopSession()
    Online.Session = nil
    if XNetworkVexlink.Manager_DoesExist() == 1 then
        XNetworkVexlink.Lobby_Disconnect()
        XNetworkVexlink.Manager_Destroy()
    end
    Online.Phase = nil
end

function Online.Back()
    Online.LogOut()
    LuaMainMenu.Show("Start")
end

function Online.InRoom()
    return XNetworkVexlink.Lobby_Group_IsRoom(XNetworkVexlink.Lobby_Group_GetIndexOfCurrent()) == 1
end

function Online.Enter(index)
    local group = Online.Groups[index + 1]
    if group == nil then
        return
    end
    if XNetworkVexlink.Lobby_Group_IsRoom(group) == 1 then
        XNetworkVexlink.Lobby_SetInitialMatchInfo(2, 0)
    end
    if XNetworkVexlink.Lobby_Group_Enter(group) ~= 1 then
        Online.SetStatus(LuaNetworkMenu.Text("EnterFailed"))
    end
end

function Online.CreateRoom()
    if Online.InRoom() then
        return
    end
    XNetworkVexlink.Lobby_SetInitialMatchInfo(1, 0)
    if XNetworkVexlink.Lobby_Room_Create(false) ~= 1 then
        Online.SetStatus(LuaNetworkMenu.Text("RoomFailed"))
    end
end

function Online.LeaveRoom()
    if not Online.InRoom() then
        return
    end
    if XNetworkVexlink.Lobby_Group_IsLocalUserGroupMaster(XNetworkVexlink.Lobby_Group_GetIndexOfCurrent()) == 1 then
        XNetworkVexlink.Lobby_Room_HostClosesRoom()
    else
        XNetworkVexlink.Lobby_Group_LeaveCurrent()
    end
end

-- The room's master starts its game: the room's members then meet in a
-- multiplayer session at the master's address.
function Online.StartGame()
    local room = XNetworkVexlink.Lobby_Group_GetIndexOfCurrent()
    if not Online.InRoom() or XNetworkVexlink.Lobby_Group_IsLocalUserGroupMaster(room) ~= 1 then
        Online.SetStatus(LuaNetworkMenu.Text("OnlyMasterStarts"))
        return
    end
    if XNetworkVexlink.Lobby_Game_Start() ~= 1 then
        Online.SetStatus(LuaNetworkMenu.Text("StartFailed"))
    end
end

-- A lobby has a chat channel, a room none; "/send <name> <text>" sends a private line.
function NetworkMenu_Online_ChatEntered(text, widget)
    if XNetworkVexlink.Chat_CanSend() == 1 or string.sub(text, 1, 1) == "/" then
        XNetworkVexlink.Chat_Send(text)
    else
        Online.SetStatus(LuaNetworkMenu.Text("NoChat"))
    end
end

function Online.AddChatLine(line)
    table.insert(Online.Chat, line)
    while table.getn(Online.Chat) > LuaNetworkMenu.MaxChatLines do
        table.remove(Online.Chat, 1)
    end
    XGUIEng.SetText("NetworkMenuOnlineChat", table.concat(Online.Chat, " @cr "))
end

-- The lobby's groups as buttons, its users as lines.
function Online.ShowGroups()
    local current = XNetworkVexlink.Lobby_Group_GetIndexOfCurrent()
    XGUIEng.SetText("NetworkMenuOnlineGroupName", LuaNetworkMenu.Plain(XNetworkVexlink.Lobby_Group_GetName(current)))
    Online.Groups = {XNetworkVexlink.Lobby_Group_GetCurrentAccessibleSubGroups()}
    for i = 0, LuaNetworkMenu.MaxGroups - 1 do
        local button = "NetworkMenuOnlineGroup" .. i
        local group = Online.Groups[i + 1]
        if group ~= nil then
            local name = LuaNetworkMenu.Plain(XNetworkVexlink.Lobby_Group_GetName(group))
            if XNetworkVexlink.Lobby_Group_IsRoom(group) == 1 then
                name = LuaNetworkMenu.Text("Room") .. " " .. name
            end
            XGUIEng.SetText(button, name)
            XGUIEng.ShowWidget(button, 1)
        else
            XGUIEng.ShowWidget(button, 0)
        end
    end
    local users = {}
    for _, user in ipairs({XNetworkVexlink.Lobby_Group_GetCurrentUsers()}) do
        table.insert(users, LuaNetworkMenu.Plain(XNetworkVexlink.GroupUser_GetName(user)))
    end
    XGUIEng.SetText("NetworkMenuOnlineUsers", table.concat(users, " @cr "))
    local inRoom = Online.InRoom()
    XGUIEng.ShowWidget("NetworkMenuOnlineCreateRoom", inRoom and 0 or 1)
    XGUIEng.ShowWidget("NetworkMenuOnlineLeaveRoom", inRoom and 1 or 0)
    XGUIEng.ShowWidget("NetworkMenuOnlineStartGame",
        (inRoom and XNetworkVexlink.Lobby_Group_IsLocalUserGroupMaster(current) == 1) and 1 or 0)
end

-- Logged in: the first lobby of the service is entered.
function Online.EnterFirstLobby()
    for _, index in ipairs({XNetworkVexlink.Lobby_Group_GetCurrentAccessibleSubGroups()}) do
        if XNetworkVexlink.Lobby_Group_IsRoom(index) ~= 1 then
            XNetworkVexlink.Lobby_Group_Enter(index)
            return true
        end
    end
    return false
end

-- The room's game started: its members meet at the master's address.
function Online.StartSession()
    local room = XNetworkVexlink.Lobby_Group_GetIndexOfCurrent()
    local host = XNetworkVexlink.Lobby_Group_IsLocalUserGroupMaster(room) == 1
    local a, b, c, d = XNetworkVexlink.Lobby_Room_GetHostIP(room, 1)
    Online.Players = {}
    for _, user in ipairs({XNetworkVexlink.Lobby_Group_GetCurrentUsers()}) do
        table.insert(Online.Players, XNetworkVexlink.GroupUser_GetName(user))
    end
    LuaNetworkMenu.StopSession()
    XNetwork.StartUp_Network_SetServerFlag(host and 1 or 0)
    XNetwork.StartUp_Session_SetServerIP(a, b, c, d)
    XNetwork.StartUp_Game_SetNumberOfMPPlayers(table.getn(Online.Players))
    XNetwork.Manager_Create()
    if XNetwork.Manager_StartNetwork() ~= 1 then
        LuaNetworkMenu.StopSession()
        Online.SetStatus(LuaNetworkMenu.Text("NetworkFailed"))
        return
    end
    Online.Session = host and "host" or "client"
    Online.SetStatus(LuaNetworkMenu.Text("MeetingPlayers"))
    if host then
        XNetwork.Manager_StartSession()
        local map = "Greenvale"
        local _, players, options, guid = Framework.GetMapMultiplayerInformation(map, LuaNetworkMenu.MapType, "")
        XNetwork.GameInformation_SetMap(map, players, options, guid or "", LuaNetworkMenu.MapType)
    end
end

-- The host gives the room's members their slots by account, in the room's
-- order, and starts once all of them are in the session.
function Online.UpdateHostSession()
    local joined = 0
    for index = 0, XNetwork.UserInSession_GetNumber() - 1 do
        local address = XNetwork.UserInSession_GetNetworkAddressByIndex(index)
        local account = XNetwork.UserInSession_GetVexlinkAccountNameByNetworkAddress(address)
        if XNetwork.UserInSession_IsNetworkAddressAValidUser(address) == 1 and account ~= "" then
            for slot, name in ipairs(Online.Players) do
                if string.lower(name) == string.lower(account) then
                    joined = joined + 1
                    if XNetwork.GameInformation_GetPlayerIDByNetworkAddress(address) ~= slot then
                        XNetwork.GameInformation_SetLogicPlayerNetworkAddress(slot, address)
                    end
                end
            end
        end
    end
    if joined == table.getn(Online.Players) and XNetwork.GameInformation_CanStartGame(false) == 1 then
        XNetwork.Host_StartGame()
        Online.Session = "started"
    end
end

function Online.UpdateSession()
    XNetwork.Manager_Update()
    local state = LuaNetworkMenu.SessionState()
    if Online.Session == "client" and state == XNetworkConstants.StateNetworkStarted then
        -- The host may not listen yet: the client tries again.
        XNetwork.Manager_StartSession()
    elseif Online.Session == "host" and state == XNetworkConstants.StateSessionStarted then
        Online.UpdateHostSession()
    end
end

-- Every frame while the page is shown.
function Online.Update()
    if XNetworkVexlink.Manager_DoesExist() == 1 then
        local state = XNetworkVexlink.Manager_GetState()
        if state == 4 and Online.Phase == "login" then
            Online.Phase = "lobbies"
            XNetworkVexlink.Manager_Lobby_Start()
            Online.SetStatus(LuaNetworkMenu.Text("LoggedIn") .. " " ..
                XNetworkVexlink.Manager_GetLocalUserVexlinkAccountName())
        elseif Online.Phase == "lobbies" and XNetworkVexlink.Lobby_State_IsInLobby() == 1 then
            if Online.EnterFirstLobby() then
                Online.Phase = "entering"
            end
        elseif Online.Phase == "entering" and XNetworkVexlink.Lobby_State_IsInLobby() == 1 and
            XNetworkVexlink.Lobby_Group_GetIndexOfCurrent() >= 0 then
            Online.Phase = "lobby"
            Online.ShowLobby()
        end
        if Online.Phase == "lobby" then
            Online.ShowGroups()
            if Online.Session == nil and XNetworkVexlink.Lobby_State_IsGameStarted() == 1 then
                Online.StartSession()
            end
        end
    end
    if Online.Session ~= nil and XNetwork.Manager_DoesExist() == 1 then
        Online.UpdateSession()
    end
    XGUIEng.SetText("NetworkMenuOnlineStatus", Online.Status)
    if Online.Results ~= "" then
        XGUIEng.SetText("NetworkMenuOnlineResults", Online.Results)
        XGUIEng.ShowWidget("NetworkMenuOnlineResults", 1)
    end
end

-------------------------------------------------------------------------------
-- What the sessions tell the menu
-------------------------------------------------------------------------------

-- The host started the game: every machine loads the map.
function MPMenu_ApplicationCallback_StartGame(name, mapType)
    Framework.StartMultiPlayer(name, mapType)
end

-- A client's map check: 0 unknown, 1 another version, 2 known.
function MPGame_ApplicationCallback_IsMPMapKnown(name, guid, mapType)
    local mpFlag, players, options, ownGuid = Framework.GetMapMultiplayerInformation(name, mapType, "")
    if mpFlag ~= 1 then
        return 0
    end
    if (ownGuid or "") ~= guid then
        return 1
    end
    return 2
end

-- The host's display name of a map for the local network's announcement.
function MPMenu_ApplicationAccess_GetRealMPMapName(name, mapType)
    local title = Framework.GetMapNameAndDescription(name, mapType, "")
    if title == nil or title == "" then
        return name
    end
    return title
end

function MPMenu_ApplicationCallback_LocalUserKickSelf(reason)
    Lan.Ended(reason)
    Online.SetStatus(reason)
end

function MPGame_ApplicationCallback_ClientLostHost()
    Lan.Ended(LuaNetworkMenu.Text("HostLost"))
end

-- The online session's errors: a title and the detail.
function MPMenu_ApplicationCallback_VexlinkCriticalErrorOccured(title, detail)
    if detail ~= nil and detail ~= "" then
        Online.SetStatus(title .. " " .. detail)
    else
        Online.SetStatus(title)
    end
end

function MPMenu_ApplicationCallback_VexlinkVersionUpdateNeeded(title, detail)
    MPMenu_ApplicationCallback_VexlinkCriticalErrorOccured(title, detail)
end

function MPMenu_ApplicationCallback_LostVexlinkConnection(text)
    Online.SetStatus(text)
    Online.Phase = nil
    if XGUIEng ~= nil then
        XGUIEng.ShowWidget("NetworkMenuOnlineLobby", 0)
        XGUIEng.ShowWidget("NetworkMenuOnlineLogIn", 1)
    end
end

function MPMenu_ApplicationCallback_VexlinkMOTD(text)
    if text ~= nil and text ~= "" then
        Online.AddChatLine(text)
    end
end

-- Chat lines of the channel and private lines (the session marks those in colour).
function MPGame_ApplicationCallback_ReceivedVexlinkChatMessage(line)
    Online.AddChatLine(line)
end

-- The final results of the last match.
function MPGame_ApplicationCallback_PGChatMessage(text)
    Online.Results = string.gsub(text, "\n", " @cr ")
end
