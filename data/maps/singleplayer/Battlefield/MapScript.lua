-- Battlefield: two armies of a thousand units each, raised as groups of a
-- leader and its soldiers (sword, spear, bow and cavalry in turn), face each
-- other across the plain. After a second every leader is sent against the
-- enemy group opposite; every five seconds each leader is sent against the
-- nearest enemy leader, until one army is gone: then
-- "Battle_Winner" holds the winning player, who has won, and the other lost.
-- Lists are walked by index, never with pairs, so that every machine walks
-- them alike.

-- The units of each army; a test may set a smaller army before the map loads.
Battle_UnitsPerSide = Battle_UnitsPerSide or 1000

Battle_Kinds = {
	{leader = Entities.PU_LeaderSword1, soldier = Entities.PU_SoldierSword1, soldiers = 4},
	{leader = Entities.PU_LeaderSpear1, soldier = Entities.PU_SoldierSpear1, soldiers = 4},
	{leader = Entities.PU_LeaderBow1, soldier = Entities.PU_SoldierBow1, soldiers = 3},
	{leader = Entities.PU_LeaderCavalry1, soldier = Entities.PU_SoldierCavalry1, soldiers = 3},
}

Battle_Players = {
	{name = "Eastfold", r = 40, g = 90, b = 200},
	{name = "Westmoor", r = 200, g = 50, b = 40},
}

-- Battle_Leaders[player]: the leaders in the order they were raised.
Battle_Leaders = {{}, {}}
Battle_Seconds = 0
Battle_Over = false
Battle_Winner = 0

function GameCallback_NewGame()
	for player = 1, 2 do
		local setup = Battle_Players[player]
		Logic.SetPlayerRawName(player, setup.name)
		Logic.PlayerSetPlayerColor(player, setup.r, setup.g, setup.b)
		Logic.PlayerSetIsHumanFlag(player, 0)
		Logic.PlayerSetGameStateToPlaying(player)
	end
	Logic.SetDiplomacyState(1, 2, Diplomacy.Hostile)
	for player = 1, 2 do
		Battle_RaiseArmy(player)
	end
	Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_SECOND, nil, "Battle_EverySecond", 1)
end

-- Groups in rows of twelve, 400 apart: Eastfold west of the middle facing
-- east, Westmoor east of it facing west. Each soldier is taken into its
-- leader's group by a command, as a leader takes a free soldier.
function Battle_RaiseArmy(player)
	local units = 0
	local n = 0
	local rows = math.ceil(Battle_UnitsPerSide / 18 * 4 / 12)
	while units < Battle_UnitsPerSide do
		local kind = Battle_Kinds[1 + n - math.floor(n / 4) * 4]
		local soldiers = math.min(kind.soldiers, Battle_UnitsPerSide - units - 1)
		local column = n - math.floor(n / 12) * 12
		local row = math.floor(n / 12)
		local x = 7200 - column * 400
		local angle = 0
		local back = -150
		if player == 2 then
			x = 8800 + column * 400
			angle = 180
			back = 150
		end
		local y = 8000 + (row - rows / 2) * 400
		local leader = Logic.CreateEntity(kind.leader, x, y, angle, player)
		for s = 1, soldiers do
			Logic.CreateEntity(kind.soldier, x + back, y - 150 + s * 75, angle, player)
			Logic.LeaderGetOneSoldier(leader)
		end
		table.insert(Battle_Leaders[player], leader)
		units = units + 1 + soldiers
		n = n + 1
	end
end

-- The living leaders of a player, in the order they were raised.
function Battle_Living(player)
	local living = {}
	local leaders = Battle_Leaders[player]
	for i = 1, table.getn(leaders) do
		if Logic.IsEntityAlive(leaders[i]) then
			table.insert(living, leaders[i])
		end
	end
	return living
end

-- The enemy leaders of a reorder filed in square cells of Battle_CellSize,
-- so that a leader looks at the cells around it first and stops once no
-- farther cell can hold a nearer enemy.
Battle_CellSize = 1000

function Battle_Grid(leaders)
	local grid = {xs = {}, ys = {}, cells = {}}
	local size = Battle_CellSize
	for i = 1, table.getn(leaders) do
		local x, y = Logic.GetEntityPosition(leaders[i])
		grid.xs[i] = x
		grid.ys[i] = y
		local cx = math.floor(x / size)
		local cy = math.floor(y / size)
		grid.lowX = math.min(grid.lowX or cx, cx)
		grid.lowY = math.min(grid.lowY or cy, cy)
		grid.highX = math.max(grid.highX or cx, cx)
		grid.highY = math.max(grid.highY or cy, cy)
		local key = cx * 65536 + cy
		local cell = grid.cells[key]
		if cell == nil then
			cell = {}
			grid.cells[key] = cell
		end
		table.insert(cell, i)
	end
	return grid
end

-- The nearest enemy leader; of equally near ones the one first in the list.
function Battle_Nearest(leader, enemies, grid)
	if grid.lowX == nil then
		return 0
	end
	local x, y = Logic.GetEntityPosition(leader)
	local size = Battle_CellSize
	local cx = math.floor(x / size)
	local cy = math.floor(y / size)
	local reach = math.max(cx - grid.lowX, grid.highX - cx, cy - grid.lowY, grid.highY - cy)
	local best = 0
	local bestDistance = 0
	local xs = grid.xs
	local ys = grid.ys
	local function Visit(i, j)
		local cell = grid.cells[i * 65536 + j]
		if cell == nil then
			return
		end
		for k = 1, table.getn(cell) do
			local e = cell[k]
			local dx = xs[e] - x
			local dy = ys[e] - y
			local d = dx * dx + dy * dy
			if best == 0 or d < bestDistance or (d == bestDistance and e < best) then
				best = e
				bestDistance = d
			end
		end
	end
	for r = 0, reach do
		-- Every point of a cell r rings out lies at least (r - 1) cells away.
		local gap = (r - 1) * size
		if best ~= 0 and r > 1 and gap * gap > bestDistance then
			break
		end
		if r == 0 then
			Visit(cx, cy)
		else
			for i = cx - r, cx + r do
				Visit(i, cy - r)
				Visit(i, cy + r)
			end
			for j = cy - r + 1, cy + r - 1 do
				Visit(cx - r, j)
				Visit(cx + r, j)
			end
		end
	end
	if best == 0 then
		return 0
	end
	return enemies[best]
end

-- The first order: each group against the one opposite.
function Battle_Charge()
	for player = 1, 2 do
		local own = Battle_Leaders[player]
		local enemies = Battle_Leaders[3 - player]
		for i = 1, table.getn(own) do
			if i <= table.getn(enemies) then
				Logic.GroupAttack(own[i], enemies[i])
			end
		end
	end
end

-- Every leader takes on the nearest enemy leader (an order for the target
-- it already has changes nothing).
function Battle_Reorder(living)
	for player = 1, 2 do
		local own = living[player]
		local enemies = living[3 - player]
		local grid = Battle_Grid(enemies)
		for i = 1, table.getn(own) do
			local target = Battle_Nearest(own[i], enemies, grid)
			if target ~= 0 then
				Logic.GroupAttack(own[i], target)
			end
		end
	end
end

function Battle_EverySecond()
	if Battle_Over then
		return true
	end
	Battle_Seconds = Battle_Seconds + 1
	if Battle_Seconds == 1 then
		Battle_Charge()
		return false
	end
	local living = {Battle_Living(1), Battle_Living(2)}
	local count1 = table.getn(living[1])
	local count2 = table.getn(living[2])
	if count1 == 0 or count2 == 0 then
		local winner = 1
		if count1 == 0 then
			winner = 2
		end
		Battle_Winner = winner
		Battle_Over = true
		Logic.PlayerSetGameStateToWon(winner)
		Logic.PlayerSetGameStateToLost(3 - winner)
		return true
	end
	if Battle_Seconds - math.floor(Battle_Seconds / 5) * 5 == 0 then
		Battle_Reorder(living)
	end
	return false
end
