-- The kill and score callbacks, for the tests: each kill is noted in Calls;
-- a player's score of a kind is player * 10 + kind.
Calls = ""

function GameCallback_DorvainKilled(attacker, target)
    Calls = Calls .. "unit " .. attacker .. " " .. target .. ";"
end

function GameCallback_BuildingDestroyed(attacker, target)
    Calls = Calls .. "building " .. attacker .. " " .. target .. ";"
end

function GameCallback_GetPlayerScore(player, kind)
    return player * 10 + kind
end
