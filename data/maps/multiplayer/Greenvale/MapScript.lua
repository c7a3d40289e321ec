-- Greenvale for up to four players over the network: four villages, and
-- walkers that wander the valley. Every machine runs this script alike: it
-- reads only the game information the host sent to all (XNetwork) and draws
-- only from the logic's random numbers. A slot that no machine plays is
-- given to a computer player, as Westmoor is in the single-player valley.
-- Lists are walked by index, never with pairs.

Walkers = {}
Seconds = 0

-- The four villages: names, colours, and where a computer player builds.
Greenvale_Players = {
	{name = "Eastfold", r = 40, g = 90, b = 200, residenceX = 1000, residenceY = 8200},
	{name = "Westmoor", r = 200, g = 50, b = 40, residenceX = 10000, residenceY = 3600},
	{name = "Southmere", r = 60, g = 160, b = 60, residenceX = 1800, residenceY = 10800},
	{name = "Lakeside", r = 220, g = 190, b = 40, residenceX = 11400, residenceY = 11800},
}

-- A machine is attached to the slot: a human plays it.
function Greenvale_IsHuman(player)
	return XNetwork ~= nil and XNetwork.GameInformation_IsHumanPlayerAttachedToPlayerID(player) == 1
end

function GameCallback_NewGame()
	for player = 1, table.getn(Greenvale_Players) do
		local setup = Greenvale_Players[player]
		Logic.SetPlayerRawName(player, setup.name)
		Logic.PlayerSetPlayerColor(player, setup.r, setup.g, setup.b)
		Logic.PlayerSetGameStateToPlaying(player)
		Greenvale_StartingStock(player)
		if Greenvale_IsHuman(player) then
			Logic.PlayerSetIsHumanFlag(player, 1)
		else
			Logic.PlayerSetIsHumanFlag(player, 0)
			Greenvale_ComputerStart(player)
		end
	end
	for player = 1, 2 do
		for n = 1, 8 do
			local id = Logic.GetEntityIDByName("Walker" .. player .. "_" .. n)
			if id ~= 0 then
				table.insert(Walkers, id)
			end
		end
	end
	for n = 1, 2 do
		Logic.SetTaskList(Logic.GetEntityIDByName("Beacon" .. n), TaskLists.TL_BEACON_BURN)
		Logic.SetTaskList(Logic.GetEntityIDByName("Watchman" .. n), TaskLists.TL_WATCHMAN_IDLE)
	end
	Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_SECOND, nil, "Greenvale_EverySecond", 1)
end

-- Goods by number: 1 gold, 5 stone, 11 clay, 13 wood.
function Greenvale_StartingStock(player)
	Logic.AddToPlayersGlobalResource(player, 1, 500)
	Logic.AddToPlayersGlobalResource(player, 5, 100)
	Logic.AddToPlayersGlobalResource(player, 11, 300)
	Logic.AddToPlayersGlobalResource(player, 13, 400)
end

-- A computer player: goods and refresh rates, serfs up to six, a residence
-- beside its headquarters, then a farm, and what is destroyed rebuilt.
function Greenvale_ComputerStart(player)
	local setup = Greenvale_Players[player]
	AI.Player_EnableAi(player)
	-- Goods in the order gold, clay, iron, sulfur, stone, wood.
	AI.Player_SetResources(player, 800, 400, 0, 0, 300, 700)
	AI.Player_SetResourceLimits(player, 3000, 1500, 800, 300, 1500, 2500)
	AI.Player_SetResourceRefreshRates(player, 120, 60, 60, 20, 80, 120, 10)
	AI.Village_SetSerfLimit(player, 6)
	AI.Village_EnableExtracting(player, 0)
	AI.Village_StartConstruction(player, Entities.PB_Residence1, setup.residenceX, setup.residenceY, 0)
	AI.Village_StartConstruction(player, Entities.PB_Farm1, -1, 0, 0)
	AI.Entity_ActivateRebuildBehaviour(player, 5, 10)
end

function Greenvale_RandomPoint()
	return 400 + Logic.GetRandom(12000), 400 + Logic.GetRandom(12000)
end

-- Every second a walker is sent somewhere; now and then one joins a village
-- or leaves the valley.
function Greenvale_EverySecond()
	Seconds = Seconds + 1
	local draw = Logic.GetRandom(100)
	local count = table.getn(Walkers)
	if count > 0 then
		local x, y = Greenvale_RandomPoint()
		Logic.MoveEntity(Walkers[1 + Logic.GetRandom(count)], x, y)
	end
	if draw < 25 and count < 40 then
		local x, y = Greenvale_RandomPoint()
		local id = Logic.CreateEntity(Entities.PU_Walker, x, y, 0, 1 + Logic.GetRandom(4))
		if id ~= 0 then
			table.insert(Walkers, id)
		end
	elseif draw > 80 and count > 8 then
		local index = 1 + Logic.GetRandom(count)
		Logic.DestroyEntity(Walkers[index])
		table.remove(Walkers, index)
	end
	return false
end

-- Each machine's screen controls its own player, and its camera starts close
-- on that player's village, as in the single-player valley; a machine that
-- plays no slot looks at Eastfold's. Only the screen differs between the
-- machines, never the game. The machine's slot is known once the game has
-- started, after the new game's callback: the game's start callback sets both.
Greenvale_Villages = {{x = 2300, y = 5800}, {x = 11200, y = 3400}, {x = 2800, y = 11900}, {x = 9800, y = 11600}}

function GameCallback_OnGameStart()
	local own = 0
	if XNetwork then
		own = XNetwork.Manager_GetLocalMachineLogicPlayerID()
	end
	if GUI and own > 0 then
		GUI.SetControlledPlayer(own)
	end
	if not Camera then
		return
	end
	local village = Greenvale_Villages[own] or Greenvale_Villages[1]
	Camera.ZoomSetFactor(0.2)
	Camera.ScrollSetLookAt(village.x, village.y)
end
