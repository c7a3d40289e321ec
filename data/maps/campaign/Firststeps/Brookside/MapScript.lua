-- Brookside: the traveller crosses the brook and back, every ten seconds.
Seconds = 0
Crossings = 0

function GameCallback_NewGame()
	Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_SECOND, nil, "Brookside_EverySecond", 1)
end

function Brookside_EverySecond()
	Seconds = Seconds + 1
	if math.fmod(Seconds, 10) == 0 then
		Crossings = Crossings + 1
		local y = 600
		if math.fmod(Crossings, 2) == 1 then
			y = 2600
		end
		Logic.MoveEntity(Logic.GetEntityIDByName("Traveller"), 800, y)
	end
	return false
end
