-- The village, player and time-line functions of the table AI, called as a
-- map script calls them. The test world sets Types (entity type ids) and
-- Technology (a known technology id) first; each Test* function notes what
-- went wrong in Failures, the C++ side checks the effects.
Failures = ""
Calls = ""

local function Check(condition, what)
    if not condition then
        Failures = Failures .. what .. "; "
    end
end

local function Values(...)
    return { n = select("#", ...), ... }
end

function TestCounts()
    local p1 = Values(AI.Village_GetNumberOfMilitaryBuildings(1))
    Check(p1.n == 4 and p1[1] == 2 and p1[2] == 1 and p1[3] == 0 and p1[4] == 1,
        "barracks, archeries, stables, foundries of player 1")
    local p2 = Values(AI.Village_GetNumberOfMilitaryBuildings(2))
    Check(p2.n == 4 and p2[1] == 0 and p2[2] == 0 and p2[3] == 0 and p2[4] == 0,
        "four zeros for a player without buildings")
    Check(AI.Player_GetNumberOfLeaders(1) == 2, "leaders of player 1")
    Check(AI.Player_GetNumberOfSerfs(1) == 3, "serfs of player 1")
    Check(AI.Player_GetNumberOfLeaders(2) == 0, "leaders of player 2")
    Check(AI.Player_GetNumberOfSerfs(2) == 1, "serfs of player 2")
end

function TestSwitchOn()
    AI.Player_EnableAi(1)
    AI.Player_EnableAi(2)
    AI.Player_DisableAi(2)
end

function TestResources()
    AI.Player_SetResources(1, 100, 200, 300, 400, 500, 600)
end

function TestResourceLimits()
    AI.Player_SetResourceLimits(1, 1000, 2000, 3000, 4000, 5000, 6000)
end

function TestRefreshRates()
    AI.Player_SetResourceRefreshRates(1, 11, 12, 13, 14, 15, 16, 7.5)
end

function TestBalance()
    Check(AI.Player_GetBalance(1, 2) == 0.5, "balance of the stronger player")
    Check(AI.Player_GetBalance(2, 1) == -0.5, "balance of the weaker player")
end

function TestVillageSettings()
    AI.Village_LimitExpansionRadius(1, 1249)
    AI.Village_SetSerfLimit(1, 7)
    AI.Village_SetResourceFocus(1, Types.Clay)
    AI.Village_EnableConstructing(1, 0)
    AI.Village_EnableExtracting(1, 2)
    AI.Village_EnableRepairing(1, 0.5)
end

function TestQueues()
    Check(AI.Village_ConstructionQueueIsEmpty(1) == 1, "an empty construction queue")
    AI.Village_StartConstruction(1, Types.Tower1, 1249, 751, 2)
    AI.Village_StartConstruction(1, Types.Barracks, -1, 5, 0)
    Check(AI.Village_GetConstructionsInQueue(1) == 2, "two constructions queued")
    Check(AI.Village_ConstructionQueueIsEmpty(1) == 0, "a construction queue with orders")
    AI.Village_StartResearch(1, Types.Tower1, 50, 0, 0)
    AI.Village_StartResearch(1, Technology, 100, 1, 7)
    AI.Village_StartResearch(1, Technology, 100, 2, 7)
end

function TestClearQueues()
    AI.Village_ClearConstructionQueue(1)
    AI.Village_ClearUpgradeQueue(1)
    AI.Village_ClearResearchQueue(1)
    Check(AI.Village_ConstructionQueueIsEmpty(1) == 1, "the cleared construction queue")
    Check(AI.Village_GetConstructionsInQueue(1) == 0, "no constructions after clearing")
end

function TestRebuildOff()
    AI.Village_IgnoreReconstructionForBuildingType(1, Types.Tower2)
    AI.Village_DeactivateRebuildBehaviour(1)
end

function OldWave() Calls = Calls .. "OldWave " end
function NewWave() Calls = Calls .. "NewWave " end
function CallA() Calls = Calls .. "A " end
function CallB() Calls = Calls .. "B " end

function TestTimeLine()
    AI.TimeLine_AddEvent("Wave", 10, "OldWave")
    AI.TimeLine_AddEvent("Wave", 20, "NewWave")
    AI.TimeLine_AddEvent("B", 30, "CallB")
    AI.TimeLine_AddEvent("A", 30, "CallA")
    AI.TimeLine_Update(10)
    Check(Calls == "", "the replaced entry is gone")
    AI.TimeLine_Update(20)
    Check(Calls == "NewWave ", "the second entry of a name runs")
    AI.TimeLine_Update(30)
    Check(Calls == "NewWave A B ", "entries of one time run in name order")
    AI.TimeLine_Update(20.5)
    Check(Calls == "NewWave A B ", "only the exact time runs an entry")
end

-- Calls a script must not be able to harm the game with: each logs one
-- script error, changes nothing and answers 0 where a number is due.
BadCalls = {
    { "Player_EnableAi", 9 },
    { "Player_DisableAi", 3 },
    { "Player_SetResources", 9, 1, 2, 3, 4, 5, 6 },
    { "Player_SetResourceLimits", 0, 1, 2, 3, 4, 5, 6 },
    { "Player_SetResourceRefreshRates", 1, 1, 2, 3, 4, 5, 6, 0 / 0 },
    { "Player_SetResourceRefreshRates", 1, 1, 2, 3, 4, 5, 6, 1e300 },
    { "Player_GetBalance", 1, 9 },
    { "Player_GetBalance", 3, 1 },
    { "Player_GetNumberOfLeaders", 9 },
    { "Player_GetNumberOfSerfs", -1 },
    { "Village_GetNumberOfMilitaryBuildings", 9 },
    { "Village_ConstructionQueueIsEmpty", 3 },
    { "Village_GetConstructionsInQueue", 9 },
    { "Village_LimitExpansionRadius", 9, 1000 },
    { "Village_LimitExpansionRadius", 1, -500 },
    { "Village_LimitExpansionRadius", 1, 1e30 },
    { "Village_ClearConstructionQueue", 9 },
    { "Village_ClearUpgradeQueue", 9 },
    { "Village_ClearResearchQueue", 9 },
    { "Village_DeactivateRebuildBehaviour", 3 },
    { "Village_StartConstruction", 9, "Tower1", 1000, 1000, 0 },
    { "Village_StartConstruction", 1, 9999, 1000, 1000, 0 },
    { "Village_StartConstruction", 1, 0, -1, 0, 0 },
    { "Village_StartConstruction", 1, "Tower1", 1e30, 1000, 0 },
    { "Village_StartConstruction", 1, "Tower1", -1e30, 1000, 0 },
    { "Village_StartConstruction", 1, "Tower1", 1000, 0 / 0, 0 },
    { "Village_StartResearch", 9, "Tower1", 50, 0, 0 },
    { "Village_StartResearch", 1, 9999, 50, 0, 0 },
    { "Village_StartResearch", 1, 99, 50, 1, 7 },
    { "Village_StartResearch", 1, 0, 50, 1, 7 },
    { "Village_StartResearch", 1, "Tower1", 0 / 0, 0, 0 },
    { "Village_SetSerfLimit", 9, 5 },
    { "Village_SetResourceFocus", 1, 9999 },
    { "Village_SetResourceFocus", 9, "Clay" },
    { "Village_EnableConstructing", 9, 1 },
    { "Village_EnableExtracting", 9, 1 },
    { "Village_EnableRepairing", 9, 1 },
    { "Village_IgnoreReconstructionForBuildingType", 1, -3 },
    { "Village_IgnoreReconstructionForBuildingType", 9, "Tower2" },
    { "TimeLine_AddEvent", nil, 3, "CallA" },
    { "TimeLine_AddEvent", "Wave", 3, {} },
}

-- Runs bad call i (type names in quotes stand for Types entries) and
-- answers its function's name.
function RunBadCall(i)
    local call = BadCalls[i]
    local arguments = {}
    for k = 2, table.maxn(call) do
        local value = call[k]
        if type(value) == "string" and Types[value] then
            value = Types[value]
        end
        arguments[k - 1] = value
    end
    local results = Values(AI[call[1]](unpack(arguments, 1, table.maxn(call) - 1)))
    for k = 1, results.n do
        Check(results[k] == 0, call[1] .. " answers 0")
    end
    return call[1]
end
