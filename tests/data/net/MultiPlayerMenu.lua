-- A headless game over the local network, driven from the main menu's user
-- script (MainMenuUserScript.lua). The host waits for its players, attaches
-- them to the slots in the order they came and starts multiplayer Greenvale;
-- a client joins the host at MPTest_Address. Nothing in the menu updates the
-- session each frame yet, so the script does it itself while it waits, for
-- at most MPTest_WaitSeconds. Set before this text (the test writes them in):
--   MPTest_Host     1 hosts, 0 joins
--   MPTest_Address  the host's IPv4 address, "a.b.c.d"
--   MPTest_Players  the machines in the game, the host among them

MPTest_Host = MPTest_Host or 1
MPTest_Address = MPTest_Address or "127.0.0.1"
MPTest_Players = MPTest_Players or 2
MPTest_WaitSeconds = MPTest_WaitSeconds or 60
MPTest_Map = "Greenvale"
MPTest_MapType = 2 -- maps\multiplayer

-- Seconds of the day from the system's "YYYY-MM-DD-hh-mm-ss".
function MPTest_Clock()
	local _, _, h, m, s = string.find(Framework.GetSystemTimeDateString(), "(%d+)%-(%d+)%-(%d+)$")
	return tonumber(h) * 3600 + tonumber(m) * 60 + tonumber(s)
end

-- Updates the session until done() holds; false when the time ran out.
function MPTest_Wait(what, done)
	local start = MPTest_Clock()
	local passes = 0
	while true do
		XNetwork.Manager_Update()
		if done() then
			return true
		end
		passes = passes + 1
		if passes >= 1000 then
			passes = 0
			-- Past midnight the clock starts again at 0.
			local elapsed = MPTest_Clock() - start
			if elapsed < 0 then
				elapsed = elapsed + 86400
			end
			if elapsed > MPTest_WaitSeconds then
				Script.Debug_DumpVariables("MPTest: gave up waiting for " .. what)
				return false
			end
		end
	end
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

function MPTest_EveryoneJoined()
	if XNetwork.UserInSession_GetNumber() ~= MPTest_Players then
		return false
	end
	for index = 0, MPTest_Players - 1 do
		local address = XNetwork.UserInSession_GetNetworkAddressByIndex(index)
		if XNetwork.UserInSession_IsNetworkAddressAValidUser(address) ~= 1 then
			return false
		end
	end
	return true
end

function MPTest_GameStarting()
	return XNetwork.State_Get() == XNetworkConstants.StateGameStarting
end

function MPTest_Host_Start()
	XNetwork.Manager_StartSession()
	local _, players, options, guid = Framework.GetMapMultiplayerInformation(MPTest_Map, MPTest_MapType, "")
	XNetwork.GameInformation_SetMap(MPTest_Map, players, options, guid, MPTest_MapType)
	if not MPTest_Wait("the players", MPTest_EveryoneJoined) then
		return
	end
	for index = 0, MPTest_Players - 1 do
		XNetwork.GameInformation_SetLogicPlayerNetworkAddress(index + 1,
			XNetwork.UserInSession_GetNetworkAddressByIndex(index))
	end
	if XNetwork.GameInformation_CanStartGame(false) ~= 1 then
		Script.Debug_DumpVariables("MPTest: the game cannot start")
		return
	end
	XNetwork.Host_StartGame()
	MPTest_Wait("the start", MPTest_GameStarting)
end

function MPTest_Client_Join()
	-- The host may not listen yet: the client tries again.
	if not MPTest_Wait("the host", function() return XNetwork.Manager_StartSession() == 1 end) then
		return
	end
	Script.Debug_DumpVariables("MPTest: joined the host")
	MPTest_Wait("the start", MPTest_GameStarting)
end

XNetwork.StartUp_Network_SetServerFlag(MPTest_Host)
XNetwork.StartUp_Session_SetServerIP(XNetwork.Tool_ConvertStringToIPAddress(MPTest_Address))
XNetwork.StartUp_Game_SetNumberOfMPPlayers(MPTest_Players)
XNetwork.Manager_Create()
if XNetwork.Manager_StartNetwork() ~= 1 then
	Script.Debug_DumpVariables("MPTest: the network did not start")
elseif MPTest_Host == 1 then
	MPTest_Host_Start()
else
	MPTest_Client_Join()
end
