-- The army and entity functions of the table AI on the computer players'
-- test world. The test fills Ids (entities and types, player 1 is the
-- computer player, player 2 its enemy) and runs the steps in this order with
-- turns in between; every failed check is appended to Failures.
Failures = ""
Calls = ""

function Expect(what, got, want)
    if got ~= want then
        Failures = Failures .. what .. ": got " .. tostring(got) .. ", want " .. tostring(want) .. "\n"
    end
end

function OnWaypoint(index)
    Calls = Calls .. index .. " "
    return 1
end

-- Before the first turn: no army has started.
function StepSettings()
    Expect("valid", AI.Entity_IsValid(Ids.first), 1)
    Expect("valid unknown", AI.Entity_IsValid(Ids.unknown), 0)
    Expect("dead id 0", AI.Entity_IsDead(0), 1)
    Expect("dead unknown", AI.Entity_IsDead(Ids.unknown), 1)
    Expect("dead alive", AI.Entity_IsDead(Ids.first), 0)

    -- World units in, cells kept, cells x 100 out.
    AI.Army_SetAnchor(1, 0, 650, 849, 1000)
    local x, y = AI.Army_GetPosition(1, 0)
    Expect("position x", x, 700)
    Expect("position y", y, 800)
    Expect("rode", AI.Army_GetAnchorRodeLength(1, 0), 1000)
    AI.Army_SetAnchorRodeLength(1, 0, 1549)
    Expect("rode set", AI.Army_GetAnchorRodeLength(1, 0), 1500)

    AI.Army_SetScatterTolerance(1, 0, 3)
    AI.Army_SetScatterTolerance(1, 0, 6)
    AI.Army_SetSize(1, 1, 1)
    AI.Army_SetSize(1, 1, 2)
    AI.Army_BeAlwaysAggressive(1, 2)

    AI.Entity_ConnectWithArmy(Ids.third, 4)
    Expect("connected", AI.Entity_GetConnectedArmy(Ids.third), 4)
    Expect("not connected", AI.Entity_GetConnectedArmy(Ids.second), -1)
    AI.Entity_SetMaxNumberOfSoldiers(Ids.first, 10)

    Expect("distance without enemy", AI.Army_GetDistanceBetweenAnchorAndEnemy(1, 0), 1.0)
    Expect("enemy without enemy", AI.Army_GetEntityIdOfEnemy(1, 0), 0)
    Expect("enemy player without enemy", AI.Army_GetPlayerIdOfEnemy(1, 0), 0)
    Expect("search without enemy", AI.Army_SearchClosestEnemy(1, 0, 650, 850, 5000), 0)
    Expect("runs", AI.Army_GetWaypointRuns(1, 0), 0)
    Expect("troops", AI.Army_GetNumberOfTroops(1, 0), 0)
    Expect("rate", AI.Army_GetOccupancyRate(1, 0), 0)
    Expect("refreshing", AI.Army_IsRefreshing(1, 0), false)
end

-- The armies run: leaders join them.
function StepStaff()
    AI.Entity_ConnectLeader(Ids.first, 0)
    -- The third waits for army 4, so the second is the unemployed one.
    AI.Entity_ConnectUnemployedLeaderToArmy(1, 0, 2)
    Expect("second connected", AI.Entity_GetConnectedArmy(Ids.second), 0)
    Expect("troops of two", AI.Army_GetNumberOfTroops(1, 0), 2)
    Expect("rate of two", AI.Army_GetOccupancyRate(1, 0), 25)
    Formed = AI.Entity_CreateFormation(1, Ids.leaderType, 0, 2, 1000, 1200, 1000, 2000, 2, 1)
    Expect("formation made", AI.Entity_IsValid(Formed), 1)
    Plain = AI.Entity_CreateFormation(1, Ids.leaderType, 0, 0, 300, 2500, 300, 2000, 4, 0)
    Expect("plain formation made", AI.Entity_IsValid(Plain), 1)
end

-- The new leaders stand on their cells: the one nearest an anchor joins.
function StepUnemployed()
    AI.Entity_ConnectUnemployedLeader(1, 3)
    Expect("formed connected", AI.Entity_GetConnectedArmy(Formed), 0)
    Expect("plain not connected", AI.Entity_GetConnectedArmy(Plain), -1)
    Expect("troops of three", AI.Army_GetNumberOfTroops(1, 0), 3)
    Expect("rate of three", AI.Army_GetOccupancyRate(1, 0), 37)
end

-- The third (connected to army 4, without soldiers) goes to refill.
function StepRefill()
    AI.Entity_SetMaxNumberOfSoldiers(Ids.third, 3)
end

function StepRefreshing()
    Expect("army 4 refreshing", AI.Army_IsRefreshing(1, 4), true)
    Expect("army 0 not refreshing", AI.Army_IsRefreshing(1, 0), false)
end

function StepWaypoints()
    -- 300 cells: every member counts as near, so each turn moves on.
    AI.Army_SetScatterTolerance(1, 0, 5)
    AI.Army_AddWaypoint(1, 0, Ids.markA)
    AI.Army_AddWaypoint(1, 0, Ids.markB)
    AI.Army_SetWaypointCallback(1, 0, "OnWaypoint")
end

function StepWaypointRuns()
    Expect("a run", AI.Army_GetWaypointRuns(1, 0) >= 1, true)
    Expect("callbacks", string.sub(Calls, 1, 7), "-1 0 1 ")
    AI.Army_ClearWaypoints(1, 0)
    Expect("runs cleared", AI.Army_GetWaypointRuns(1, 0), 0)
end

function StepEnemyAppears()
    AI.Army_EnableLeaderAi(Ids.enemy, 0)
end

function StepEnemy()
    Expect("enemy", AI.Army_GetEntityIdOfEnemy(1, 0), Ids.enemy)
    Expect("enemy player", AI.Army_GetPlayerIdOfEnemy(1, 0), 2)
    Expect("search", AI.Army_SearchClosestEnemy(1, 0, Ids.enemyX, Ids.enemyY, 500), Ids.enemy)
    Expect("search out of range", AI.Army_SearchClosestEnemy(1, 0, 1000, 1000, 100), 0)
    Expect("search range 0", AI.Army_SearchClosestEnemy(1, 0, Ids.enemyX, Ids.enemyY, 0), 0)
    Distance = AI.Army_GetDistanceBetweenAnchorAndEnemy(1, 0)
end

-- What to buy is named by its leader type.
function StepBuy()
    -- Anchored: the barracks nearest the anchor; unanchored: the first one.
    AI.Army_BuyLeader(1, 0, Ids.swordType)
    AI.Army_BuyLeader(1, 1, Ids.swordType)
    AI.Army_BuyLeader(1, 0, Ids.cannonType)
    -- No archery: nothing.
    AI.Army_BuyLeader(1, 0, Ids.bowType)
    -- The nearest barracks is unfinished: nothing.
    AI.Army_SetAnchor(1, 3, 300, 1300, 500)
    AI.Army_BuyLeader(1, 3, Ids.swordType)
end

function StepRebuild()
    AI.Entity_ActivateRebuildBehaviour(1, 10, 5)
end

-- Each call is refused with one script error and changes nothing.
function StepErrors()
    local nan = 0 / 0
    local calls = {
        function() AI.Army_AddWaypoint(1, 12, Ids.markA) end,
        function() AI.Army_AddWaypoint(9, 0, Ids.markA) end,
        function() AI.Army_AddWaypoint(1, 0, Ids.unknown) end,
        function() AI.Army_SetWaypointCallback(1, -1, "OnWaypoint") end,
        function() AI.Army_SetWaypointCallback(1, 0, {}) end,
        function() AI.Army_ClearWaypoints(9, 0) end,
        function() Expect("runs of 12", AI.Army_GetWaypointRuns(1, 12), 0) end,
        function() Expect("enemy of 12", AI.Army_GetEntityIdOfEnemy(1, 12), 0) end,
        function() AI.Army_SetAnchor(1, 10, 100, 100, 100) end,
        function() AI.Army_SetAnchor(1, 0, nan, 100, 100) end,
        function() AI.Army_SetAnchor(1, 0, 100, 100, 1 / 0) end,
        function()
            local x, y = AI.Army_GetPosition(9, 0)
            Expect("x of 9", x, 0)
            Expect("y of 9", y, 0)
        end,
        function() AI.Army_BeAlwaysAggressive(9, 3) end,
        function() AI.Army_EnableLeaderAi(Ids.worker, 0) end,
        function() AI.Army_EnableLeaderAi(0, 0) end,
        function() AI.Army_SetScatterTolerance(9, 0, 1) end,
        function() AI.Army_SetAnchorRodeLength(1, 12, 100) end,
        function() Expect("rode of 9", AI.Army_GetAnchorRodeLength(9, 0), 0) end,
        function() AI.Army_SetSize(1, 12, 0) end,
        function() Expect("distance of 9", AI.Army_GetDistanceBetweenAnchorAndEnemy(9, 0), 0) end,
        function() Expect("search of 12", AI.Army_SearchClosestEnemy(1, 12, 100, 100, 100), 0) end,
        function() Expect("rate of 9", AI.Army_GetOccupancyRate(9, 0), 0) end,
        function() Expect("troops of 12", AI.Army_GetNumberOfTroops(1, 12), 0) end,
        function() Expect("refreshing of 9", AI.Army_IsRefreshing(9, 0), false) end,
        function() AI.Army_BuyLeader(1, 12, Ids.swordType) end,
        function() AI.Army_BuyLeader(1, 0, Ids.unknownType) end,
        function() AI.Army_BuyLeader(1, 0, -3) end,
        function() Expect("enemy player of 9", AI.Army_GetPlayerIdOfEnemy(9, 0), 0) end,
        function() Expect("formation of 9", AI.Entity_CreateFormation(9, Ids.leaderType, 0, 2, 500, 500, 500, 600, 1, 3), 0) end,
        function() Expect("formation of no type", AI.Entity_CreateFormation(1, Ids.unknownType, 0, 2, 500, 500, 500, 600, 1, 3), 0) end,
        function() Expect("formation at nan", AI.Entity_CreateFormation(1, Ids.leaderType, 0, 2, nan, 500, 500, 600, 1, 3), 0) end,
        function() AI.Entity_SetMaxNumberOfSoldiers(Ids.worker, 4) end,
        function() AI.Entity_SetMaxNumberOfSoldiers(0, 4) end,
        function() AI.Entity_ConnectUnemployedLeaderToArmy(1, 12, 4) end,
        function() AI.Entity_ConnectUnemployedLeaderToArmy(9, 0, 4) end,
        function() AI.Entity_ConnectUnemployedLeader(9, 4) end,
        function() AI.Entity_ConnectLeader(Ids.worker, 0) end,
        function() AI.Entity_ConnectLeader(Plain, 12) end,
        function() AI.Entity_ConnectWithArmy(Ids.worker, 0) end,
        function() AI.Entity_ConnectWithArmy(Plain, -2) end,
        function() Expect("army of a worker", AI.Entity_GetConnectedArmy(Ids.worker), nil) end,
        function() AI.Entity_ActivateRebuildBehaviour(9, 10, 5) end,
        function() AI.Entity_ActivateRebuildBehaviour(1, nan, 5) end,
    }
    for _, call in ipairs(calls) do
        call()
    end
    BadCalls = table.getn(calls)
end

-- A leader bought at a real barracks: trained there, then taken into the army.
function StepRecruitAnchor()
    AI.Army_SetAnchor(1, 0, 900, 1000, 500)
end

function StepRecruit()
    AI.Army_BuyLeader(1, 0, Ids.swordType)
end

function StepRecruitNoArchery()
    AI.Army_BuyLeader(1, 0, Ids.bowType)
end

function StepRecruitUnknown()
    AI.Army_BuyLeader(1, 0, Ids.unknownType)
    AI.Army_BuyLeader(1, 0, Ids.poleArmType)
end

function StepRecruitJoins()
    Expect("leaders", AI.Player_GetNumberOfLeaders(1), 1)
    AI.Entity_ConnectUnemployedLeaderToArmy(1, 0, 0)
    Expect("recruit in army", AI.Army_GetNumberOfTroops(1, 0), 1)
end
