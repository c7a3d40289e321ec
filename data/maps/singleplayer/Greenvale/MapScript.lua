-- Greenvale: the walkers wander the valley. Every second one of them is sent
-- to a random point; now and then a walker joins a player or leaves again.
-- Lists are walked by index, never with pairs, so that every machine walks
-- them alike.

Walkers = {}
Seconds = 0
DrawTotal = 0

function GameCallback_NewGame()
	for player = 1, 8 do
		for n = 1, 2 do
			local id = Logic.GetEntityIDByName("Walker" .. player .. "_" .. n)
			if id ~= 0 then
				table.insert(Walkers, id)
			end
		end
	end
	Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_SECOND, nil, "Greenvale_EverySecond", 1)
end

function Greenvale_RandomPoint()
	return 400 + Logic.GetRandom(12000), 400 + Logic.GetRandom(12000)
end

function Greenvale_EverySecond()
	Seconds = Seconds + 1
	local draw = Logic.GetRandom(100)
	DrawTotal = DrawTotal + draw
	local count = table.getn(Walkers)
	if count > 0 then
		local x, y = Greenvale_RandomPoint()
		Logic.MoveEntity(Walkers[1 + Logic.GetRandom(count)], x, y)
	end
	if draw < 25 and count < 40 then
		local x, y = Greenvale_RandomPoint()
		local id = Logic.CreateEntity(Entities.PU_Walker, x, y, 0, 1 + Logic.GetRandom(8))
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
