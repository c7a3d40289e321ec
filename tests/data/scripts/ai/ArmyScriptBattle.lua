-- Two computer players whose armies a map script sets up with the table AI:
-- player 1 makes four leaders, staffs army 0 before it starts and walks it
-- along two waypoints; player 2 makes four, anchors army 0 and staffs it
-- with the leaders nearest its anchor once they stand on their cells.
Reached = 0

function OnWaypoint(index)
    Reached = Reached + 1
    return 1
end

function Deploy(leaderType, markA, markB)
    for i = 0, 3 do
        AI.Entity_CreateFormation(1, leaderType, 0, 2, 300 + i * 100, 800, 300 + i * 100, 2000, i, 3)
        AI.Entity_CreateFormation(2, leaderType, 0, 2, 300 + i * 100, 2200, 300 + i * 100, 500, 3 - i, 3)
    end
    for i = 1, 4 do
        AI.Entity_ConnectUnemployedLeaderToArmy(1, 0, 3)
    end
    AI.Army_SetScatterTolerance(1, 0, 2)
    AI.Army_AddWaypoint(1, 0, markA)
    AI.Army_AddWaypoint(1, 0, markB)
    AI.Army_SetWaypointCallback(1, 0, "OnWaypoint")
    AI.Army_SetAnchor(2, 0, 800, 2100, 600)
    AI.Army_BeAlwaysAggressive(2, 0)
end

function Staff()
    for i = 1, 5 do
        AI.Entity_ConnectUnemployedLeader(2, 3)
    end
end
