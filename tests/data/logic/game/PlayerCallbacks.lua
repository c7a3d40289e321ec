-- The game callbacks of the player status, for the tests: each call is noted
-- in Calls; a tribute is answered from TributeAnswers (0 when not listed).
Calls = ""
TributeAnswers = {}

function GameCallback_PlayerStateChanged(player, state)
    Calls = Calls .. "state " .. player .. " " .. state .. ";"
end

function GameCallback_FulfillTribute(player, tribute)
    Calls = Calls .. "tribute " .. player .. " " .. tribute .. ";"
    return TributeAnswers[tribute] or 0
end
