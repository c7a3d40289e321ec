-- A headless game through the online service, driven from the main menu's
-- user script (MainMenuUserScript.lua): the player logs in, enters the
-- service's lobby, and the host creates a room that the others join. Once
-- every member is in the room the host starts the room's game; then every
-- machine starts or joins the multiplayer session at the room's host address,
-- the host gives the slots to the players and multiplayer Greenvale runs.
-- Nothing in the menu updates the sessions each frame yet, so the script does
-- it itself while it waits, for at most MPVexlink_WaitSeconds each time.
--
-- On a development machine the same text as "Script\UserScript.lua" runs in
-- the game: after MPVexlink_ReportSeconds it reports every member's match
-- result and, once the service has answered, shows the final results.
--
-- Set before this text (the test writes them in):
--   MPVexlink_Account    the account; with MPVexlink_Password it is stored
--                        first (else the stored account and password log in)
--   MPVexlink_Host       1 creates the room and hosts, 0 joins
--   MPVexlink_Players    the accounts that get a slot, the host's first
--   MPVexlink_Members    every account that joins the room (the players and
--                        any who only watch: they hold no slot)
--   MPVexlink_ReportSeconds  game seconds before the results; 0: none
--   MPVexlink_BeforeRoom     optional: the host creates its room once this
--                            function holds (called while it waits in the lobby)
-- Lines of progress go to the log, each starting with "MPVexlink: ".

MPVexlink_Host = MPVexlink_Host or 0
MPVexlink_Players = MPVexlink_Players or {}
MPVexlink_Members = MPVexlink_Members or MPVexlink_Players
MPVexlink_WaitSeconds = MPVexlink_WaitSeconds or 60
MPVexlink_ReportSeconds = MPVexlink_ReportSeconds or 5
MPVexlink_Map = "Greenvale"
MPVexlink_MapType = 2 -- maps\multiplayer

function MPVexlink_Log(text)
	Script.Debug_DumpVariables("MPVexlink: " .. text)
end

function MPVexlink_IsPlayer(account)
	for _, name in ipairs(MPVexlink_Players) do
		if string.lower(name) == string.lower(account) then
			return true
		end
	end
	return false
end

-- The session's lost connection reaches the menu and the game alike.
function MPMenu_ApplicationCallback_LostVexlinkConnection(text)
	MPVexlink_Log("the menu lost the online service: " .. text)
end

function MPGame_ApplicationCallback_LostVexlinkConnection(text)
	MPVexlink_Log("the game lost the online service: " .. text)
end

-- The final results of the match, shown in the menu.
function MPGame_ApplicationCallback_PGChatMessage(text)
	MPVexlink_Log("final results: " .. string.gsub(text, "\n", " | "))
end

-- The game's part: the match results, reported once and then shown.
function MPVexlink_Game()
	MPVexlink_Seconds = 0
	MPVexlink_Reported = false
	MPVexlink_Shown = false
	function MPVexlink_EverySecond()
		MPVexlink_Seconds = MPVexlink_Seconds + 1
		if MPVexlink_Seconds == MPVexlink_ReportSeconds then
			-- Who plays: the host let go those it gave no slot.
			MPVexlink_Log("game session accounts " .. table.concat(MPVexlink_SessionAccounts(), " "))
			-- The host won, everyone else who played lost; a watcher has no result.
			for _, name in ipairs(MPVexlink_Members) do
				local a, b = 0, 0
				if name == MPVexlink_Players[1] then
					a, b = 25, 1
				elseif MPVexlink_IsPlayer(name) then
					a, b = -25, 0
				end
				XNetworkVexlink.Match_SetSingleResult(name, a, b)
			end
			MPVexlink_Reported = true
			MPVexlink_Log("match results reported")
		elseif MPVexlink_Reported and not MPVexlink_Shown and not XNetworkVexlink.Lobby_IsMatch() then
			MPVexlink_Shown = true
			XNetworkVexlink.Match_OutputFinalResult()
		end
		return false
	end
	MPVexlink_Log("the game's script runs")
	if MPVexlink_ReportSeconds > 0 then
		Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_SECOND, nil, "MPVexlink_EverySecond", 1)
	end
end

-- Seconds of the day from the system's "YYYY-MM-DD-hh-mm-ss".
function MPVexlink_Clock()
	local _, _, h, m, s = string.find(Framework.GetSystemTimeDateString(), "(%d+)%-(%d+)%-(%d+)$")
	return tonumber(h) * 3600 + tonumber(m) * 60 + tonumber(s)
end

-- Updates both sessions until done() holds; false when the time ran out or
-- the online session failed.
function MPVexlink_Wait(what, done)
	local start = MPVexlink_Clock()
	local passes = 0
	while true do
		XNetworkVexlink.Manager_Update()
		XNetwork.Manager_Update()
		if done() then
			return true
		end
		if XNetworkVexlink.Manager_GetState() == -1 then
			MPVexlink_Log("the online session failed while waiting for " .. what)
			return false
		end
		passes = passes + 1
		if passes >= 200 then
			passes = 0
			-- Past midnight the clock starts again at 0.
			local elapsed = MPVexlink_Clock() - start
			if elapsed < 0 then
				elapsed = elapsed + 86400
			end
			if elapsed > MPVexlink_WaitSeconds then
				MPVexlink_Log("gave up waiting for " .. what)
				return false
			end
		end
	end
end

function MPVexlink_Count(...)
	return select("#", ...)
end

-- Logged in and in the first lobby of the service.
function MPVexlink_EnterLobby()
	XNetworkVexlink.Manager_Create()
	if XNetworkVexlink.Manager_LogIn_Connect() ~= 1 or XNetworkVexlink.Manager_LogIn_Start() ~= 1 then
		MPVexlink_Log("no router")
		return false
	end
	if not MPVexlink_Wait("the log-in", function() return XNetworkVexlink.Manager_GetState() == 4 end) then
		return false
	end
	MPVexlink_Log("logged in as " .. XNetworkVexlink.Manager_GetLocalUserVexlinkAccountName())
	if XNetworkVexlink.Manager_Lobby_Start() ~= 1 then
		return false
	end
	local lobby = -1
	local function LobbyListed()
		if XNetworkVexlink.Lobby_State_IsInLobby() ~= 1 then
			return false
		end
		for _, index in ipairs({XNetworkVexlink.Lobby_Group_GetCurrentAccessibleSubGroups()}) do
			if XNetworkVexlink.Lobby_Group_IsRoom(index) ~= 1 then
				lobby = index
				return true
			end
		end
		return false
	end
	if not MPVexlink_Wait("the lobbies", LobbyListed) or XNetworkVexlink.Lobby_Group_Enter(lobby) ~= 1 then
		return false
	end
	if not MPVexlink_Wait("the lobby", function()
			return XNetworkVexlink.Lobby_State_IsInLobby() == 1 and XNetworkVexlink.Lobby_Group_GetIndexOfCurrent() >= 0
		end) then
		return false
	end
	MPVexlink_Log("in the lobby " .. XNetworkVexlink.Lobby_Group_GetName(XNetworkVexlink.Lobby_Group_GetIndexOfCurrent()))
	return true
end

-- The host's room: made, filled with the members, its game started.
function MPVexlink_HostRoom()
	if MPVexlink_BeforeRoom and not MPVexlink_Wait("the lobby", MPVexlink_BeforeRoom) then
		return false
	end
	XNetworkVexlink.Lobby_SetInitialMatchInfo(1, 0)
	if XNetworkVexlink.Lobby_Room_Create(false) ~= 1 or
		not MPVexlink_Wait("the room", function() return XNetworkVexlink.Lobby_State_IsInRoom() == 1 end) then
		return false
	end
	MPVexlink_Log("created the room " .. XNetworkVexlink.Lobby_Group_GetName(XNetworkVexlink.Lobby_Group_GetIndexOfCurrent()))
	if not MPVexlink_Wait("the members", function()
			return MPVexlink_Count(XNetworkVexlink.Lobby_Group_GetCurrentUsers()) == table.getn(MPVexlink_Members)
		end) then
		return false
	end
	return XNetworkVexlink.Lobby_Game_Start() == 1
end

-- A guest's room: the first one listed in the lobby.
function MPVexlink_JoinRoom()
	local room = -1
	local function RoomListed()
		for _, index in ipairs({XNetworkVexlink.Lobby_Group_GetCurrentAccessibleSubGroups()}) do
			if XNetworkVexlink.Lobby_Group_IsRoom(index) == 1 then
				room = index
				return true
			end
		end
		return false
	end
	-- Set first: the match may start as soon as the room's game does.
	XNetworkVexlink.Lobby_SetInitialMatchInfo(2, 0)
	-- The host may start the game in the same update that lets this player
	-- in, so the room's state may pass unseen: in the room is what counts.
	local function InRoom()
		return XNetworkVexlink.Lobby_State_IsJoiningRoom() ~= 1 and
			XNetworkVexlink.Lobby_Group_IsRoom(XNetworkVexlink.Lobby_Group_GetIndexOfCurrent()) == 1
	end
	if not MPVexlink_Wait("a room", RoomListed) or XNetworkVexlink.Lobby_Group_Enter(room) ~= 1 or
		not MPVexlink_Wait("the room", InRoom) then
		return false
	end
	MPVexlink_Log("joined the room " .. XNetworkVexlink.Lobby_Group_GetName(XNetworkVexlink.Lobby_Group_GetIndexOfCurrent()))
	return true
end

-- A client's map check: 0 unknown, 1 another version, 2 known.
function MPGame_ApplicationCallback_IsMPMapKnown(name, guid, mapType)
	local mpFlag, players, options, ownGuid = Framework.GetMapMultiplayerInformation(name, mapType, "")
	if mpFlag ~= 1 then
		return 0
	end
	if ownGuid ~= guid then
		return 1
	end
	return 2
end

-- The host started the game: every machine loads the map.
function MPMenu_ApplicationCallback_StartGame(name, mapType)
	Framework.StartMultiPlayer(name, mapType)
end

-- A machine the host did not take is disconnected.
function MPGame_ApplicationCallback_ClientLostHost()
	MPVexlink_LostHost = true
end

-- The accounts of the session's users, sorted: the host knows each user's,
-- a client reads the host's user list.
function MPVexlink_SessionAccounts()
	local names = {}
	if MPVexlink_Host == 1 then
		for index = 0, XNetwork.UserInSession_GetNumber() - 1 do
			local address = XNetwork.UserInSession_GetNetworkAddressByIndex(index)
			if XNetwork.UserInSession_IsNetworkAddressAValidUser(address) == 1 then
				local account = XNetwork.UserInSession_GetVexlinkAccountNameByNetworkAddress(address)
				if account ~= "" then
					table.insert(names, account)
				end
			end
		end
	else
		for line in string.gmatch(XNetwork.Manager_GetUserInSessionInfoString(), "[^\n]+") do
			local name = string.gsub(line, "^%* ", "")
			table.insert(names, name)
		end
	end
	table.sort(names)
	return names
end

-- Every member is in the session with the account.
function MPVexlink_EveryoneJoined()
	return table.getn(MPVexlink_SessionAccounts()) == table.getn(MPVexlink_Members)
end

function MPVexlink_GameStarting()
	return XNetwork.State_Get() == XNetworkConstants.StateGameStarting
end

-- The host gives the players their slots by account, in the order of
-- MPVexlink_Players; the others hold none and are let go at the start.
function MPVexlink_HostSession()
	XNetwork.Manager_StartSession()
	local _, players, options, guid = Framework.GetMapMultiplayerInformation(MPVexlink_Map, MPVexlink_MapType, "")
	XNetwork.GameInformation_SetMap(MPVexlink_Map, players, options, guid, MPVexlink_MapType)
	if not MPVexlink_Wait("the session's users", MPVexlink_EveryoneJoined) then
		return
	end
	MPVexlink_Log("session accounts " .. table.concat(MPVexlink_SessionAccounts(), " "))
	for index = 0, XNetwork.UserInSession_GetNumber() - 1 do
		local address = XNetwork.UserInSession_GetNetworkAddressByIndex(index)
		local account = XNetwork.UserInSession_GetVexlinkAccountNameByNetworkAddress(address)
		for slot, name in ipairs(MPVexlink_Players) do
			if string.lower(name) == string.lower(account) then
				XNetwork.GameInformation_SetLogicPlayerNetworkAddress(slot, address)
			end
		end
	end
	if XNetwork.GameInformation_CanStartGame(false) ~= 1 then
		MPVexlink_Log("the game cannot start")
		return
	end
	XNetwork.Host_StartGame()
	MPVexlink_Wait("the start", MPVexlink_GameStarting)
end

function MPVexlink_JoinSession()
	-- The host may not listen yet: the client tries again.
	if not MPVexlink_Wait("the host", function() return XNetwork.Manager_StartSession() == 1 end) then
		return
	end
	MPVexlink_Wait("the session's users", function() return MPVexlink_EveryoneJoined() or MPVexlink_LostHost end)
	if not MPVexlink_LostHost then
		MPVexlink_Log("session accounts " .. table.concat(MPVexlink_SessionAccounts(), " "))
	end
	MPVexlink_Wait("the start", function() return MPVexlink_GameStarting() or MPVexlink_LostHost end)
	if MPVexlink_LostHost then
		MPVexlink_Log("left out by the host")
	end
end

function MPVexlink_Menu()
	if MPVexlink_Account then
		GDB.SetString("Config\\Vexlink\\Account", MPVexlink_Account)
	end
	if MPVexlink_Password then
		XNetworkVexlink.User_SetPassword(MPVexlink_Password)
	end
	if not MPVexlink_EnterLobby() then
		MPVexlink_Log("no lobby")
		return
	end
	local inRoom
	if MPVexlink_Host == 1 then
		inRoom = MPVexlink_HostRoom()
	else
		inRoom = MPVexlink_JoinRoom()
	end
	if not inRoom or
		not MPVexlink_Wait("the room's game", function() return XNetworkVexlink.Lobby_State_IsGameStarted() == 1 end) then
		MPVexlink_Log("the room's game did not start")
		return
	end
	local a, b, c, d = XNetworkVexlink.Lobby_Room_GetHostIP(XNetworkVexlink.Lobby_Group_GetIndexOfCurrent(), 1)
	MPVexlink_Log("the room's game started at " .. a .. "." .. b .. "." .. c .. "." .. d)
	XNetwork.StartUp_Network_SetServerFlag(MPVexlink_Host)
	XNetwork.StartUp_Session_SetServerIP(a, b, c, d)
	XNetwork.StartUp_Game_SetNumberOfMPPlayers(table.getn(MPVexlink_Players))
	XNetwork.Manager_Create()
	if XNetwork.Manager_StartNetwork() ~= 1 then
		MPVexlink_Log("the network did not start")
	elseif MPVexlink_Host == 1 then
		MPVexlink_HostSession()
	else
		MPVexlink_JoinSession()
	end
end

-- The game's state has the logic's triggers; the menu's has none.
if Trigger then
	MPVexlink_Game()
else
	MPVexlink_Menu()
end
