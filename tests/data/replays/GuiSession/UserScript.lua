-- The user script of the recorded GUI session: the cutscene cancelled, the
-- camera on player 1's serfs, and every game second a note of where player
-- 1's serfs and hero stand, and a digest of the players' entities' positions
-- (up to 48 of each player).
local start = GameCallback_OnGameStart
function GameCallback_OnGameStart()
    if start then start() end
    Cutscene.Cancel()
end
Camera.ScrollSetLookAt(2700, 5000)
function GameCallback_Camera_CalculateZoom() end

local units = {"Serf1_1", "Serf1_2", "Serf1_3", "Hero1"}

function Test_EverySecond()
    local s = math.floor(Logic.GetTime() + 0.5)
    local key = "Test\\S" .. s .. "\\"
    for _, name in ipairs(units) do
        local id = Logic.GetEntityIDByName(name)
        local x, y = Logic.GetEntityPosition(id)
        local sx, sy = Camera.GetScreenCoord(x, y, 2060)
        GDB.SetValueNoSave(key .. name .. "\\X", x)
        GDB.SetValueNoSave(key .. name .. "\\Y", y)
        GDB.SetValueNoSave(key .. name .. "\\ScreenX", sx)
        GDB.SetValueNoSave(key .. name .. "\\ScreenY", sy)
    end
    local count, digest = 0, 0
    for player = 1, 8 do
        local list = {Logic.GetAllPlayerEntities(player, 48)}
        for n = 2, list[1] + 1 do
            local x, y = Logic.GetEntityPosition(list[n])
            count = count + 1
            digest = math.fmod(digest * 31 + math.floor(x * 64) * 7 + math.floor(y * 64) * 13 + list[n], 2147483647)
        end
    end
    GDB.SetValueNoSave(key .. "Entities", count)
    GDB.SetStringNoSave(key .. "Digest", string.format("%d", digest))
    GDB.SetValueNoSave("Test\\LastSecond", s)
    GDB.Save()
end
Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_SECOND, nil, "Test_EverySecond", 1)
