-- A multiplayer game's messages on the in-game screen, loaded by
-- XLocalScript.lua: whether the machines still run in step (the desync and
-- the resync the network layer reports) and the players' chat lines appear
-- among the notes. The network window shows the same state and why a game
-- waits. Map scripts may define the callbacks again.

function MPGame_ApplicationCallback_SyncChanged(text, inSync)
    if GUI ~= nil and text ~= nil and text ~= "" then
        GUI.AddNote(text)
    end
end

function MPGame_ApplicationCallback_ReceivedChatMessage(text, allied, player)
    if GUI ~= nil and text ~= nil and text ~= "" then
        GUI.AddNote(text)
    end
end

-- The host removed this machine, or the online service was lost.
function MPGame_ApplicationCallback_LocalUserKickSelf(reason)
    if GUI ~= nil and reason ~= nil and reason ~= "" then
        GUI.AddStaticNote(reason)
    end
end

function MPGame_ApplicationCallback_LostVexlinkConnection(text)
    if GUI ~= nil and text ~= nil and text ~= "" then
        GUI.AddNote(text)
    end
end
