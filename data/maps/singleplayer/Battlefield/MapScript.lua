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
	-- The camera starts on Eastfold's army (a program without a display has no table Camera).
	if Camera then
		Camera.ScrollSetLookAt(5000, 8000)
	end
end

-- Groups in rows of twelve, 400 apart: Eastfold west of the middle facing
-- east, Westmoor east of it facing west. Rows come closer together when
-- an army would reach the woods in the north and south, so that every unit
-- stands on open grass. Each soldier is taken into its leader's group by a
-- command, as a leader takes a free soldier.
Battle_OpenHeight = 10800

function Battle_RaiseArmy(player)
	local units = 0
	local n = 0
	local rows = math.ceil(Battle_UnitsPerSide / 18 * 4 / 12)
	local rowGap = math.min(400, math.floor(Battle_OpenHeight / rows))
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
		local y = 8000 + (row - rows / 2) * rowGap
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
	local count = 0
	local leaders = Battle_Leaders[player]
	local IsAlive = Logic.IsEntityAlive
	for i = 1, table.getn(leaders) do
		local leader = leaders[i]
		if IsAlive(leader) then
			count = count + 1
			living[count] = leader
		end
	end
	return living
end

-- Whether a player has a living leader.
function Battle_HasLiving(player)
	local leaders = Battle_Leaders[player]
	local IsAlive = Logic.IsEntityAlive
	for i = 1, table.getn(leaders) do
		if IsAlive(leaders[i]) then
			return true
		end
	end
	return false
end

-- The enemy leaders of a reorder filed in square cells of Battle_CellSize,
-- so that a leader looks at the cells around it first and stops once no
-- farther cell can hold a nearer enemy. The cells span the enemies' box,
-- column by column; first[cell] is the cell's first enemy and nextOf[e]
-- the one after e (0 ends a cell), so a grid takes a few tables only.
Battle_CellSize = 1000

function Battle_Grid(leaders)
	local GetPosition = Logic.GetEntityPosition
	local floor = math.floor
	local size = Battle_CellSize
	local count = table.getn(leaders)
	local xs, ys, cxs, cys = {}, {}, {}, {}
	local lowX, lowY, highX, highY
	for i = 1, count do
		local x, y = GetPosition(leaders[i])
		xs[i] = x
		ys[i] = y
		local cx = floor(x / size)
		local cy = floor(y / size)
		cxs[i] = cx
		cys[i] = cy
		if i == 1 then
			lowX, lowY, highX, highY = cx, cy, cx, cy
		else
			if cx < lowX then lowX = cx end
			if cx > highX then highX = cx end
			if cy < lowY then lowY = cy end
			if cy > highY then highY = cy end
		end
	end
	local grid = {xs = xs, ys = ys, lowX = lowX, lowY = lowY, highX = highX, highY = highY}
	if count == 0 then
		return grid
	end
	local height = highY - lowY + 1
	local first = {}
	for c = 1, (highX - lowX + 1) * height do
		first[c] = 0
	end
	-- Filed backwards, so that each cell lists its enemies in list order.
	local nextOf = {}
	for i = count, 1, -1 do
		local c = (cxs[i] - lowX) * height + cys[i] - lowY + 1
		nextOf[i] = first[c]
		first[c] = i
	end
	grid.height = height
	grid.first = first
	grid.nextOf = nextOf
	return grid
end

-- How far the cells of column (or row) `cell` lie at least from a leader at
-- `position` in `leaderCell`, along that axis.
function Battle_Gap(cell, leaderCell, position, size)
	if cell > leaderCell then
		return cell * size - position
	elseif cell < leaderCell then
		return position - (cell + 1) * size
	end
	return 0
end

-- The nearest enemy leader; of equally near ones the one first in the list.
function Battle_Nearest(leader, enemies, grid)
	local lowX = grid.lowX
	if lowX == nil then
		return 0
	end
	local lowY, highX, highY = grid.lowY, grid.highX, grid.highY
	local x, y = Logic.GetEntityPosition(leader)
	local size = Battle_CellSize
	local cx = math.floor(x / size)
	local cy = math.floor(y / size)
	local reach = math.max(cx - lowX, highX - cx, cy - lowY, highY - cy)
	local xs, ys, first, nextOf, height = grid.xs, grid.ys, grid.first, grid.nextOf, grid.height
	local Gap = Battle_Gap
	local best = 0
	local bestDistance = 0
	for r = 0, reach do
		if best ~= 0 and r > 0 then
			-- Every point of a cell r rings out lies beyond the square of the
			-- nearer rings: at least the leader's distance to that square's
			-- nearest side away.
			local gap = x - (cx - r + 1) * size
			local side = (cx + r) * size - x
			if side < gap then gap = side end
			side = y - (cy - r + 1) * size
			if side < gap then gap = side end
			side = (cy + r) * size - y
			if side < gap then gap = side end
			if gap * gap > bestDistance then
				break
			end
		end
		-- The ring's columns inside the grid: all of the outer two, the
		-- top and bottom cell of those between. The outer columns are
		-- walked from the leader's row outwards, so that the cells beyond
		-- a near enemy are skipped.
		local fromX = cx - r
		if fromX < lowX then fromX = lowX end
		local toX = cx + r
		if toX > highX then toX = highX end
		for i = fromX, toX do
			-- How far across the column's cells lie at least.
			local gapX = Gap(i, cx, x, size)
			gapX = gapX * gapX
			local outer = i == cx - r or i == cx + r
			local cells = 2
			if outer then
				cells = 2 * r + 1
			end
			if best ~= 0 and gapX > bestDistance then
				cells = 0
			end
			local column = (i - lowX) * height - lowY + 1
			for t = 0, cells - 1 do
				-- Outer columns: the leader's row, then the rows one, two...
				-- away on either side; the others: the ring's two cells.
				local j = cy + r
				if outer then
					local k = (t + 1 - (t + 1) % 2) / 2
					if t % 2 == 0 then
						j = cy - k
					else
						j = cy + k
					end
				elseif t == 0 then
					j = cy - r
				end
				local e = 0
				if j >= lowY and j <= highY then
					e = first[column + j]
				end
				-- A cell whose every point lies farther than the best so far
				-- holds neither a nearer enemy nor one as near.
				if e ~= 0 and best ~= 0 then
					local gapY = Gap(j, cy, y, size)
					if gapX + gapY * gapY > bestDistance then
						e = 0
					end
				end
				while e ~= 0 do
					local dx = xs[e] - x
					local dy = ys[e] - y
					local d = dx * dx + dy * dy
					if best == 0 or d < bestDistance or (d == bestDistance and e < best) then
						best = e
						bestDistance = d
					end
					e = nextOf[e]
				end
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

-- Every leader takes on the nearest enemy leader, also one it already fights.
function Battle_Reorder(living)
	for player = 1, 2 do
		local own = living[player]
		local enemies = living[3 - player]
		local grid = Battle_Grid(enemies)
		local Nearest = Battle_Nearest
		local GroupAttack = Logic.GroupAttack
		for i = 1, table.getn(own) do
			local target = Nearest(own[i], enemies, grid)
			if target ~= 0 then
				GroupAttack(own[i], target)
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
	-- Between reorders it only matters whether each army still has a leader.
	local reorder = Battle_Seconds - math.floor(Battle_Seconds / 5) * 5 == 0
	local living = nil
	local alive1 = false
	local alive2 = false
	if reorder then
		living = {Battle_Living(1), Battle_Living(2)}
		alive1 = table.getn(living[1]) > 0
		alive2 = table.getn(living[2]) > 0
	else
		alive1 = Battle_HasLiving(1)
		alive2 = Battle_HasLiving(2)
	end
	if not alive1 or not alive2 then
		local winner = 1
		if not alive1 then
			winner = 2
		end
		Battle_Winner = winner
		Battle_Over = true
		Logic.PlayerSetGameStateToWon(winner)
		Logic.PlayerSetGameStateToLost(3 - winner)
		return true
	end
	if reorder then
		Battle_Reorder(living)
	end
	return false
end
