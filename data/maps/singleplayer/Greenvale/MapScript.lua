-- Greenvale: two villages, and walkers that wander the valley. Every second
-- one of them is sent to a random point; now and then a walker joins one of
-- the two players or leaves again.
-- Two watchmen keep watch by two beacons, whose glow the script switches.
-- Lists are walked by index, never with pairs, so that every machine walks
-- them alike.

Walkers = {}
Seconds = 0
DrawTotal = 0

-- The two villages: their names and colours, who plays them, and both in the game.
Greenvale_Players = {
	{name = "Eastfold", human = 1, r = 40, g = 90, b = 200},
	{name = "Westmoor", human = 0, r = 200, g = 50, b = 40},
}

function Greenvale_SetupPlayers()
	for player = 1, table.getn(Greenvale_Players) do
		local setup = Greenvale_Players[player]
		Logic.SetPlayerRawName(player, setup.name)
		Logic.PlayerSetPlayerColor(player, setup.r, setup.g, setup.b)
		Logic.PlayerSetIsHumanFlag(player, setup.human)
		Logic.PlayerSetGameStateToPlaying(player)
	end
end

function GameCallback_NewGame()
	Greenvale_SetupPlayers()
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
	Greenvale_WeatherCycle()
	Greenvale_Heroes()
	Greenvale_StartingStock()
end

-- Each village starts with enough to place a residence and a farm and to buy
-- a few serfs. Goods by number: 1 gold, 5 stone, 11 clay, 13 wood.
function Greenvale_StartingStock()
	for player = 1, 2 do
		Logic.AddToPlayersGlobalResource(player, 1, 500)
		Logic.AddToPlayersGlobalResource(player, 5, 100)
		Logic.AddToPlayersGlobalResource(player, 11, 300)
		Logic.AddToPlayersGlobalResource(player, 13, 400)
	end
end

-- What work has gained, summed by player and good: Gained[player][good].
Gained = {{}, {}}

function GameCallback_GainedResources(player, good, amount)
	local gains = Gained[player]
	if gains ~= nil then
		gains[good] = (gains[good] or 0) + amount
	end
end

-- The valley's weather: 9 seconds dry, 8 of rain, 7 of snow, over and over.
-- Arguments: state, seconds, periodic, graphics set, fore-run and blend in seconds.
function Greenvale_WeatherCycle()
	Logic.AddWeatherElement(1, 9, 1, 1, 1, 2)
	Logic.AddWeatherElement(2, 8, 1, 2, 2, 3)
	Logic.AddWeatherElement(3, 7, 1, 3, 1, 1.5)
end

-- After 35 seconds the villages go to war south of the hill: Eastfold's sword
-- leader attacks Westmoor's spear leader, who fights back; the log tells who
-- engages whom and who falls.
function Greenvale_Skirmish()
	Logic.SetDiplomacyState(1, 2, Diplomacy.Hostile)
	local sword = Logic.CreateEntity(Entities.PU_LeaderSword1, 4000, 11000, 0, 1)
	local spear = Logic.CreateEntity(Entities.PU_LeaderSpear1, 4600, 11650, 180, 2)
	Greenvale_SkirmishSoldiers(sword, spear)
	Logic.GroupAttack(sword, spear)
end

-- The map's cutscenes are loaded once the map is: the opening flight starts
-- here, with the valley's music (a program without sound has no table Music).
function GameCallback_OnGameStart()
	Greenvale_GfxSets()
	Cutscene.Start("Overview")
	if Music then
		Music.Start("music\\Greenvale_Morning.wav", 100, true)
	end
end

-- The valley's sunlight and sky for each graphics set of the weather: 0
-- and 1 dry, 2 rain, 3 snow. The light blends over the whole change of the
-- weather; the sky is the same dome in every set. Only the display reads
-- these (a program without a display has no table Display).
-- Light: set, blend begin and end, direction x y z, ambient r g b, diffuse r g b.
function Greenvale_GfxSets()
	if not Display then
		return
	end
	Display.GfxSetSetLightParams(0, 0, 1, 0.5, 0.8, -1.1, 95, 95, 105, 225, 215, 190)
	Display.GfxSetCloneLightParams(1, 0)
	Display.GfxSetSetLightParams(2, 0, 1, 0.3, 0.5, -1.6, 70, 75, 85, 140, 140, 150)
	Display.GfxSetSetLightParams(3, 0, 1, 0.5, 0.8, -1.4, 110, 110, 120, 200, 205, 215)
	Display.GfxSetSetSkyBox(1, 0, 1)
	Display.GfxSetCloneSkyBox(2, 1)
	Display.GfxSetCloneSkyBox(3, 1)
end

-- The opening flight over the valley runs by drawn frames, beside the logic:
-- its functions touch only the key bindings, never the game. Escape cuts it short.
function Cutscene_Overview_Start()
	Input.CutsceneMode()
	Input.KeyBindDown(Keys.Escape, "Cutscene.Cancel()", 4)
end

function Cutscene_Overview_Finished()
	Input.KeyBindDown(Keys.Escape, "")
	Input.GameMode()
end

Cutscene_Overview_Cancel = Cutscene_Overview_Finished

-- The beacons glow for two seconds of every four, in turn.
function Greenvale_SwitchGlow()
	local phase = Seconds - math.floor(Seconds / 4) * 4
	if phase == 0 then
		Logic.ActivateParticleEffect(Logic.GetEntityIDByName("Beacon1"), 1)
		Logic.DeactivateParticleEffect(Logic.GetEntityIDByName("Beacon2"), 1)
	elseif phase == 2 then
		Logic.DeactivateParticleEffect(Logic.GetEntityIDByName("Beacon1"), 1)
		Logic.ActivateParticleEffect(Logic.GetEntityIDByName("Beacon2"), 1)
	end
end

function Greenvale_RandomPoint()
	return 400 + Logic.GetRandom(12000), 400 + Logic.GetRandom(12000)
end

function Greenvale_EverySecond()
	Seconds = Seconds + 1
	if Seconds == 35 then
		Greenvale_Skirmish()
	end
	Greenvale_SwitchGlow()
	Greenvale_HeroesEverySecond()
	Greenvale_RangedHeroesEverySecond()
	local draw = Logic.GetRandom(100)
	DrawTotal = DrawTotal + draw
	local count = table.getn(Walkers)
	if count > 0 then
		local x, y = Greenvale_RandomPoint()
		Logic.MoveEntity(Walkers[1 + Logic.GetRandom(count)], x, y)
	end
	if draw < 25 and count < 40 then
		local x, y = Greenvale_RandomPoint()
		local id = Logic.CreateEntity(Entities.PU_Walker, x, y, 0, 1 + Logic.GetRandom(2))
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

-- Heroes: Eastfold's knight "Hero1" and a ranger, "Hero5", who calls up
-- wolves. The ranger is sent to the knight; at 12 seconds the knight falls
-- into a coma, and the serfs and the ranger beside it wake it again after
-- "HeroResurrectionTime". The knight's camouflage starts empty and fills.
function Greenvale_Heroes()
	local ranger = Logic.CreateEntity(Entities.PU_Hero5, 3400, 5000, 0, 1)
	Logic.SetEntityName(ranger, "Hero5")
	Logic.HeroSetAbilityChargeSeconds(Logic.GetEntityIDByName("Hero1"), Abilities.AbilityCamouflage, 0)
end

function Greenvale_HeroesEverySecond()
	if Seconds == 3 then
		Logic.MoveDorvain(Logic.GetEntityIDByName("Hero5"), 2900, 5500)
	elseif Seconds == 12 then
		local knight = Logic.GetEntityIDByName("Hero1")
		Logic.HurtEntity(knight, Logic.GetEntityHealth(knight))
	end
end

-- Soldiers: each skirmish leader takes three soldiers into its group before
-- the attack, so that the groups fight in formation. The soldiers stand
-- behind their leader; each command lets the leader take the nearest free one.
function Greenvale_SkirmishSoldiers(sword, spear)
	for n = 1, 3 do
		Logic.CreateEntity(Entities.PU_SoldierSword1, 3850, 10800 + n * 100, 0, 1)
		Logic.LeaderGetOneSoldier(sword)
		Logic.CreateEntity(Entities.PU_SoldierSpear1, 4750, 11450 + n * 100, 180, 2)
		Logic.LeaderGetOneSoldier(spear)
	end
end

-- Hero abilities: Eastfold's scout "Hero3" comes with its hawk, which circles
-- it. When the villages are at war, Eastfold's warlord "Hero4" joins the
-- skirmish, strikes all around at 38 seconds and makes the enemies flee at
-- 42; the log tells whom it hit and how many ran.
AbilitySeconds = 0
Greenvale_NewGameBeforeAbilities = GameCallback_NewGame

function GameCallback_NewGame()
	Greenvale_NewGameBeforeAbilities()
	local scout = Logic.CreateEntity(Entities.PU_Hero3, 3000, 5200, 0, 1)
	Logic.SetEntityName(scout, "Hero3")
	Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_SECOND, nil, "Greenvale_AbilitiesEverySecond", 1)
end

function Greenvale_AbilitiesEverySecond()
	AbilitySeconds = AbilitySeconds + 1
	if AbilitySeconds == 37 then
		local warlord = Logic.CreateEntity(Entities.PU_Hero4, 4300, 11300, 0, 1)
		Logic.SetEntityName(warlord, "Hero4")
	elseif AbilitySeconds == 38 then
		Logic.SetTaskList(Logic.GetEntityIDByName("Hero4"), TaskLists.TL_HERO_CIRCULAR_ATTACK)
	elseif AbilitySeconds == 42 then
		Logic.SetTaskList(Logic.GetEntityIDByName("Hero4"), TaskLists.TL_HERO_INFLICT_FEAR)
	end
	return false
end
-- Ranged heroes: at 20 seconds Eastfold's thrower "Thrower" joins beside the
-- ranger, and at 25 seconds it rallies the workers around (TL_HERO_MOTIVATE);
-- the log tells how many it spurred on.
function Greenvale_RangedHeroesEverySecond()
	if Seconds == 20 then
		local thrower = Logic.CreateEntity(Entities.PU_HeroThrower, 3600, 5000, 0, 1)
		Logic.SetEntityName(thrower, "Thrower")
	elseif Seconds == 25 then
		Logic.SetTaskList(Logic.GetEntityIDByName("Thrower"), TaskLists.TL_HERO_MOTIVATE)
	end
end

-- Nature and trade: the field plants its crops on the first turn and the
-- palisade drowns the walker caught on its ground; the deer keeps to its
-- territory, which moves east at 30 seconds, and both animals flee from the
-- walkers. The technology trader offers alchemy for 300 gold, twice, and the
-- mercenary camp sword leaders for 200 gold, without end; each brings out its
-- trader when a hero comes near. At 45 seconds Eastfold asks to buy from both:
-- they sell only while their trader stands at its offer position. Alchemy is
-- bought only once the settlement replay's farm stands (at 200 seconds).
Greenvale_NewGameBeforeNature = GameCallback_NewGame
NatureSeconds = 0

function GameCallback_NewGame()
	Greenvale_NewGameBeforeNature()
	Logic.AddTechOffer(Logic.GetEntityIDByName("TechTrader1"), Technologies.GT_Alchemy, 2, 1, 300)
	Logic.AddMercenaryOffer(Logic.GetEntityIDByName("MercenaryCamp1"), Entities.PU_LeaderSword1, -1, 1, 200)
	Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_SECOND, nil, "Greenvale_NatureEverySecond", 1)
end

function Greenvale_NatureEverySecond()
	NatureSeconds = NatureSeconds + 1
	if NatureSeconds == 30 then
		Logic.SetAnimalTerritoryCenter(Logic.GetEntityIDByName("Deer1"), 9600, 6400)
	elseif NatureSeconds == 45 then
		Logic.BuyMerchantOffer(Logic.GetEntityIDByName("MercenaryCamp1"), 1, 1)
	elseif NatureSeconds == 200 then
		Logic.BuyMerchantOffer(Logic.GetEntityIDByName("TechTrader1"), 1, 1)
	end
	return false
end

-- Bombs: at 45 seconds a bomb of Eastfold's goes off between Westmoor's
-- headquarters and residence, 4 seconds after it was set; the log tells of
-- the blast and of the serfs and walkers it hit directly.
BombSeconds = 0
Greenvale_NewGameBeforeBombs = GameCallback_NewGame

function GameCallback_NewGame()
	Greenvale_NewGameBeforeBombs()
	Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_SECOND, nil, "Greenvale_BombsEverySecond", 1)
end

function Greenvale_BombsEverySecond()
	BombSeconds = BombSeconds + 1
	if BombSeconds == 41 then
		Logic.CreateEntity(Entities.XD_Bomb1, 11500, 3800, 0, 1)
	end
	return false
end

-- Weather effects: rain falls from 5 seconds, a lightning strike hits the
-- meadow between the villages at 10, the rain stops at 16, snow falls from 22
-- and stops at 30; the log tells when each effect starts and ends.
WeatherEffectSeconds = 0
Greenvale_NewGameBeforeWeatherEffects = GameCallback_NewGame

function GameCallback_NewGame()
	Greenvale_NewGameBeforeWeatherEffects()
	Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_SECOND, nil, "Greenvale_WeatherEffectsEverySecond", 1)
end

function Greenvale_WeatherEffectsEverySecond()
	WeatherEffectSeconds = WeatherEffectSeconds + 1
	if WeatherEffectSeconds == 5 then
		Logic.StartRain()
	elseif WeatherEffectSeconds == 10 then
		Logic.Lightning(4200, 6000)
	elseif WeatherEffectSeconds == 16 then
		Logic.StopPrecipitation()
	elseif WeatherEffectSeconds == 22 then
		Logic.StartSnow()
	elseif WeatherEffectSeconds == 30 then
		Logic.StopPrecipitation()
	end
	return false
end

-- Rain and snow as the display shows them: the rain covers the view in the
-- weather cycle's graphics set 2, the snow in set 3, each from the start of
-- the change to its set. The set after each (3 after the rain, 1 after the
-- snow) lets it fall until the end of that change. Arguments: set, blend
-- begin, blend end, status. The game's start drops every graphics-set value
-- once the map is loaded, so they are given as the game starts, beside the
-- light's (a program without a display has no table Display).
Greenvale_OnGameStartBeforeWeatherLooks = GameCallback_OnGameStart

function GameCallback_OnGameStart()
	Greenvale_OnGameStartBeforeWeatherLooks()
	if Display then
		Display.GfxSetSetRainEffectStatus(2, 0, 1, 1)
		Display.GfxSetSetRainEffectStatus(3, 0, 1, 0)
		Display.GfxSetSetSnowEffectStatus(3, 0, 1, 1)
		Display.GfxSetSetSnowEffectStatus(1, 0, 1, 0)
	end
end

-- ======================================================================
-- Westmoor's computer player: player 2 is given to the computer through
-- the table AI. It gets goods, levels it is refilled to and refresh rates,
-- buys serfs up to six, builds a residence west of its headquarters and
-- then a farm near that site, rebuilds what is destroyed, and at 60
-- seconds (its time line) upgrades a farm. Its army 0 is anchored south of
-- the headquarters and takes on unemployed leaders (at 1 and 5 seconds, by
-- the time line), a sword leader with three soldiers made by the script
-- first. The army is sent on a round from the deer's pasture to
-- the field; its callback lets it go on until it has walked the round
-- twice, then it stays at the field. The log tells what the computer
-- player does.
-- Its village then grows along its plan (Westmoor_Plan): more serfs, a
-- barracks, an archery and a stable, mines on the stone pile and the clay
-- pit east of the river, a brickworks and a sawmill, towers, upgrades. From
-- 120 seconds its army 1, anchored east of the village, buys leaders of
-- four kinds in turn, one every 20 seconds, and takes them on once they are
-- trained and filled with soldiers; at 420 seconds it is sent against
-- Eastfold's village.
-- ======================================================================
Westmoor_Player = 2
Westmoor_Seconds = 0
Westmoor_WaypointsReached = 0
Greenvale_NewGameBeforeComputer = GameCallback_NewGame

function GameCallback_NewGame()
	Greenvale_NewGameBeforeComputer()
	Westmoor_Start()
	Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_SECOND, nil, "Westmoor_EverySecond", 1)
end

function Westmoor_Start()
	local p = Westmoor_Player
	AI.Player_EnableAi(p)
	-- Goods in the order gold, clay, iron, sulfur, stone, wood.
	AI.Player_SetResources(p, 800, 400, 0, 0, 300, 700)
	AI.Player_SetResourceLimits(p, 3000, 1500, 800, 300, 1500, 2500)
	AI.Player_SetResourceRefreshRates(p, 120, 60, 60, 20, 80, 120, 10)
	AI.Village_SetSerfLimit(p, 6)
	-- Its serfs build and repair only: the valley's wood and stone lie in Eastfold's land.
	AI.Village_EnableExtracting(p, 0)
	AI.Village_StartConstruction(p, Entities.PB_Residence1, 10000, 3600, 0)
	AI.Village_StartConstruction(p, Entities.PB_Farm1, -1, 0, 0)
	AI.Entity_ActivateRebuildBehaviour(p, 5, 10)
	AI.TimeLine_AddEvent("WestmoorArmy", 1, "Westmoor_Army")
	AI.TimeLine_AddEvent("WestmoorSpear", 5, "Westmoor_Spear")
	AI.TimeLine_AddEvent("WestmoorUpgrade", 60, "Westmoor_Upgrade")
	AI.TimeLine_AddEvent("WestmoorPlan", 90, "Westmoor_Plan")
	AI.TimeLine_AddEvent("WestmoorAttack", 420, "Westmoor_Attack")
end

-- The army: anchored with a rode of 8 cells and given its round. A sword
-- leader with three soldiers is made west of the anchor, facing it, at
-- experience level 1; it stands unemployed until the army takes it on.
function Westmoor_Army()
	local p = Westmoor_Player
	AI.Army_SetAnchor(p, 0, 10500, 6000, 800)
	Westmoor_Leader = AI.Entity_CreateFormation(p, Entities.PU_LeaderSword1, 0, 3, 10000, 6000, 10500, 6000, 1, 3)
	AI.Entity_ConnectUnemployedLeaderToArmy(p, 0, 3)
	-- A waypoint is the cell its entity stands on now.
	AI.Army_AddWaypoint(p, 0, Logic.GetEntityIDByName("Deer1"))
	AI.Army_AddWaypoint(p, 0, Logic.GetEntityIDByName("Field1"))
	AI.Army_SetWaypointCallback(p, 0, "Westmoor_WaypointReached")
end

-- A leader that has stood for a while: the computer player knows where.
function Westmoor_Spear()
	AI.Entity_ConnectUnemployedLeader(Westmoor_Player, 2)
end

-- Called with the waypoint reached (-1 before the first); 1 goes on. After
-- one full round the second waypoint ends the walk.
function Westmoor_WaypointReached(index)
	if index == 1 and AI.Army_GetWaypointRuns(Westmoor_Player, 0) >= 1 then
		return 0
	end
	Westmoor_WaypointsReached = Westmoor_WaypointsReached + 1
	return 1
end

-- The skirmish's spear leader fights as the skirmish has it, not as the
-- computer player would.
Greenvale_SkirmishSoldiersBeforeComputer = Greenvale_SkirmishSoldiers

function Greenvale_SkirmishSoldiers(sword, spear)
	AI.Army_EnableLeaderAi(spear, 0)
	Greenvale_SkirmishSoldiersBeforeComputer(sword, spear)
end

-- The time line runs on the script's seconds.
function Westmoor_EverySecond()
	Westmoor_Seconds = Westmoor_Seconds + 1
	AI.TimeLine_Update(Westmoor_Seconds)
	return false
end

-- A farm of type PB_Farm1 is upgraded: every 3 seconds a draw with a chance
-- of 50 % decides whether it is tried now.
function Westmoor_Upgrade()
	AI.Village_StartResearch(Westmoor_Player, Entities.PB_Farm1, 50, 0, 0)
end

-- The village's plan, queued at 90 seconds: each construction waits for the
-- one before it; the last number is how many levels it is upgraded once its
-- site stands. The mines need their pile and pit east of the river.
Westmoor_Plan_Steps = {
	{type = Entities.PB_Barracks1, x = 10400, y = 5000, levels = 0},
	{type = Entities.PB_Residence1, x = -1, y = 0, levels = 1},
	{type = Entities.PB_Archery1, x = 9600, y = 2000, levels = 0},
	{type = Entities.PB_StoneMine1, x = 8000, y = 3400, levels = 0},
	{type = Entities.PB_Stable1, x = 12000, y = 1400, levels = 0},
	{type = Entities.PB_Farm1, x = -1, y = 0, levels = 2},
	{type = Entities.PB_Tower1, x = 9200, y = 4600, levels = 2},
	{type = Entities.PB_ClayMine1, x = 7000, y = 6100, levels = 0},
	{type = Entities.PB_Brickworks1, x = 9600, y = 6400, levels = 1},
	{type = Entities.PB_Sawmill1, x = -1, y = 0, levels = 1},
	{type = Entities.PB_Tower1, x = 8800, y = 1600, levels = 1},
}

function Westmoor_Plan()
	local p = Westmoor_Player
	AI.Village_SetSerfLimit(p, 10)
	for step = 1, table.getn(Westmoor_Plan_Steps) do
		local order = Westmoor_Plan_Steps[step]
		AI.Village_StartConstruction(p, order.type, order.x, order.y, order.levels)
	end
	AI.Army_SetAnchor(p, 1, 11000, 6600, 1000)
end

-- Army 1's leaders, bought in turn at whichever building recruits each.
Westmoor_Troops = {Entities.LeaderSword, Entities.LeaderBow, Entities.LeaderCavalry, Entities.LeaderPoleArm}
Westmoor_TroopsOrdered = 0

function Westmoor_Recruit()
	local p = Westmoor_Player
	local kind = Westmoor_Troops[1 + Westmoor_TroopsOrdered - math.floor(Westmoor_TroopsOrdered / 4) * 4]
	AI.Army_BuyLeader(p, 1, kind)
	Westmoor_TroopsOrdered = Westmoor_TroopsOrdered + 1
end

-- The attack: army 1 is anchored in Eastfold's village and fights whatever
-- it meets there.
function Westmoor_Attack()
	local p = Westmoor_Player
	AI.Army_BeAlwaysAggressive(p, 1)
	AI.Army_SetAnchor(p, 1, 3900, 6200, 1500)
end

Westmoor_EverySecondBeforeRecruiting = Westmoor_EverySecond

function Westmoor_EverySecond()
	Westmoor_EverySecondBeforeRecruiting()
	if Westmoor_Seconds >= 120 and Westmoor_Seconds < 420
		and Westmoor_Seconds - math.floor(Westmoor_Seconds / 20) * 20 == 0 then
		Westmoor_Recruit()
	end
	-- Leaders out of their training, or back from refilling their groups at
	-- the barracks, join army 1 again, each filled up to four soldiers.
	if Westmoor_Seconds >= 120 and Westmoor_Seconds - math.floor(Westmoor_Seconds / 5) * 5 == 0 then
		AI.Entity_ConnectUnemployedLeaderToArmy(Westmoor_Player, 1, 4)
	end
	return false
end

-- The camera starts on Eastfold's village, the player's, and comes back to it
-- after the opening flight: close enough that the village by the map's west
-- edge fills the view (a program without a display has no table Camera).
Greenvale_NewGameBeforeCamera = GameCallback_NewGame

function GameCallback_NewGame()
	Greenvale_NewGameBeforeCamera()
	if Camera then
		Camera.ZoomSetFactor(0.2)
		Camera.ScrollSetLookAt(2300, 5800)
	end
end
