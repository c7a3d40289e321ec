-- Main menu script, run once in the application state at start-up.
-- The framework calls LuaMainMenu.Init() after the menu's GUI is loaded and
-- LuaMainMenu.Reinit() each time the player returns to the menu.

LuaMainMenu = {
    Screen = "Start",
    Visits = 0,
    -- The list page: what it lists ("Maps" or "Saves"), its entries, the
    -- first entry shown and the selected one (0: none).
    List = { Kind = "Maps", Entries = {}, First = 1, Selected = 0 },
    -- The screen modes the display offers and the shown one.
    Modes = {},
    Mode = 0,
}

-- The page widget of each screen in Data\Menu\Projects\MainMenu.xml.
LuaMainMenu.Pages = {
    Start = "MainMenuStart",
    Maps = "MainMenuListPage",
    Saves = "MainMenuListPage",
    Keys = "MainMenuKeysPage",
    Options = "MainMenuOptionsPage",
    Statistics = "MainMenuStatisticsPage",
}

-- Where the options page keeps the player's name.
LuaMainMenu.NameKey = "Config\\User\\Callsign"
LuaMainMenu.ResolutionKey = "Config\\Display\\Resolution"

-- A game started from a list (by the menu, or by the in-game menu's load)
-- names itself here until the game's first frame clears it; back in the menu
-- with the names still set, the start failed.
LuaMainMenu.StartingKindKey = "Menu\\StartingKind"
LuaMainMenu.StartingNameKey = "Menu\\StartingName"
-- The in-game menu's "Load" asks the menu to open this page.
LuaMainMenu.OpenPageKey = "Menu\\OpenPage"

-- The map folders the single-player list shows (singleplayer, development,
-- user) and the campaigns whose maps follow them.
LuaMainMenu.MapTypes = { 0, 1, 3 }
LuaMainMenu.Campaigns = { "Firststeps" }

LuaMainMenu.Rows = 10
LuaMainMenu.Video = "Videos\\Intro.vid"

-- A game started from the command line comes to the menu first through Init:
-- its in-game menu's "Load" asks for the save list here too.
function LuaMainMenu.Init()
    LuaMainMenu.Visits = 1
    LuaMainMenu.ClearStarting()
    LuaMainMenu.Show(LuaMainMenu.TakeOpenPage() or "Start")
end

-- The page the in-game menu asked for, once; nil when none.
function LuaMainMenu.TakeOpenPage()
    if GDB == nil or GDB.GetString(LuaMainMenu.OpenPageKey) == "" then
        return nil
    end
    local page = GDB.GetString(LuaMainMenu.OpenPageKey)
    GDB.SetStringNoSave(LuaMainMenu.OpenPageKey, "")
    return page
end

-- Back from a game, the menu opens on that game's result; back from a start
-- that failed, on the list it was started from with the failure.
function LuaMainMenu.Reinit()
    LuaMainMenu.Visits = LuaMainMenu.Visits + 1
    local kind, name = LuaMainMenu.Starting()
    LuaMainMenu.ClearStarting()
    if kind ~= "" then
        LuaMainMenu.Show(kind)
        local key = "MainMenu/MapFailed"
        if kind == "Saves" then
            key = "MainMenu/SaveFailed"
        end
        LuaMainMenu.SetMessage(XGUIEng.GetStringTableText(key) .. " " .. LuaMainMenu.Plain(name))
        return
    end
    LuaMainMenu.Show(LuaMainMenu.TakeOpenPage() or "Statistics")
end

function LuaMainMenu.Starting()
    if GDB == nil then
        return "", ""
    end
    return GDB.GetString(LuaMainMenu.StartingKindKey), GDB.GetString(LuaMainMenu.StartingNameKey)
end

function LuaMainMenu.SetStarting(kind, name)
    if GDB ~= nil then
        GDB.SetStringNoSave(LuaMainMenu.StartingKindKey, kind)
        GDB.SetStringNoSave(LuaMainMenu.StartingNameKey, name)
    end
end

function LuaMainMenu.ClearStarting()
    LuaMainMenu.SetStarting("", "")
end

-- Switches the menu to another screen by name: its page is shown, the others
-- hidden (flags are numbers: 1 shows, 0 hides). Without the GUI, or for a
-- screen without a page, only the name is kept.
function LuaMainMenu.Show(screen)
    LuaMainMenu.Screen = screen
    if XGUIEng == nil or LuaMainMenu.Pages[screen] == nil then
        return
    end
    local shown = LuaMainMenu.Pages[screen]
    for name, page in pairs(LuaMainMenu.Pages) do
        if page ~= shown then
            XGUIEng.ShowWidget(page, 0)
        end
    end
    XGUIEng.ShowWidget(shown, 1)
    if screen == "Options" then
        LuaMainMenu.FillOptions()
    elseif screen == "Maps" or screen == "Saves" then
        LuaMainMenu.FillList(screen)
    end
end

-- --- The list page -----------------------------------------------------------

-- The names of a map list (type, campaign).
function LuaMainMenu.MapNames(mapType, campaign)
    local count = Framework.GetNumberOfMaps(mapType, campaign)
    local result = { Framework.GetMapNames(0, count, mapType, campaign) }
    local names = {}
    for i = 2, table.getn(result) do
        table.insert(names, result[i])
    end
    return names
end

-- Every map of the map lists, then the campaigns' maps; each shown by the
-- name its information gives, else by its folder's name.
function LuaMainMenu.MapEntries()
    local entries = {}
    local function add(mapType, campaign)
        for _, name in ipairs(LuaMainMenu.MapNames(mapType, campaign)) do
            local title = Framework.GetMapNameAndDescription(name, mapType, campaign)
            if title == nil or title == "" then
                title = name
            elseif string.lower(title) ~= string.lower(name) then
                -- Two maps may share a title (a packed copy, say): the folder tells them apart.
                title = title .. " (" .. name .. ")"
            end
            if campaign ~= "" then
                title = campaign .. ": " .. title
            end
            table.insert(entries, { Name = name, Type = mapType, Campaign = campaign, Title = title })
        end
    end
    for _, mapType in ipairs(LuaMainMenu.MapTypes) do
        add(mapType, "")
    end
    for _, campaign in ipairs(LuaMainMenu.Campaigns) do
        add(-1, campaign)
    end
    return entries
end

function LuaMainMenu.SaveEntries()
    local result = { Framework.GetSaveGameNames(0, 1000) }
    local entries = {}
    for i = 2, table.getn(result) do
        table.insert(entries, { Name = result[i], Title = LuaMainMenu.Plain(result[i]) })
    end
    return entries
end

-- A name the player typed (a save's) as it stands on the screen: a word of
-- a GUI text that begins with "@" is a code, "@@" the word without its first "@".
function LuaMainMenu.Plain(text)
    local plain = string.gsub(text or "", "^@", "@@")
    plain = string.gsub(plain, "([ \t\r\n])@", "%1@@")
    return plain
end

function LuaMainMenu.FillList(kind)
    local list = LuaMainMenu.List
    list.Kind = kind
    list.First = 1
    list.Selected = 0
    if kind == "Maps" then
        list.Entries = LuaMainMenu.MapEntries()
        XGUIEng.SetTextKeyName("MainMenuListTitle", "MainMenu/MapsTitle")
        XGUIEng.SetTextKeyName("MainMenuListAction", "MainMenu/Start")
    else
        list.Entries = LuaMainMenu.SaveEntries()
        XGUIEng.SetTextKeyName("MainMenuListTitle", "MainMenu/SavesTitle")
        XGUIEng.SetTextKeyName("MainMenuListAction", "MainMenu/Load")
    end
    LuaMainMenu.SetMessage("")
    if table.getn(list.Entries) == 0 and kind == "Saves" then
        LuaMainMenu.SetMessage(XGUIEng.GetStringTableText("MainMenu/NoSaves"))
    end
    LuaMainMenu.Select(1)
end

function LuaMainMenu.SetMessage(text)
    XGUIEng.SetText("MainMenuListMessage", text)
end

-- Shows the rows from the first entry on; the selected one highlighted.
function LuaMainMenu.ShowRows()
    local list = LuaMainMenu.List
    local count = table.getn(list.Entries)
    for row = 1, LuaMainMenu.Rows do
        local widget = string.format("MainMenuListRow%02d", row)
        local entry = list.Entries[list.First + row - 1]
        if entry == nil then
            XGUIEng.ShowWidget(widget, 0)
        else
            XGUIEng.ShowWidget(widget, 1)
            XGUIEng.SetText(widget, entry.Title)
            local selected = 0
            if list.First + row - 1 == list.Selected then
                selected = 1
            end
            XGUIEng.HighLightButton(widget, selected)
        end
    end
    XGUIEng.DisableButton("MainMenuListPrevious", LuaMainMenu.Flag(list.First <= 1))
    XGUIEng.DisableButton("MainMenuListNext", LuaMainMenu.Flag(list.First + LuaMainMenu.Rows > count))
end

function LuaMainMenu.Flag(condition)
    if condition then
        return 1
    end
    return 0
end

-- Selects an entry by index and shows its name and description.
function LuaMainMenu.Select(index)
    local list = LuaMainMenu.List
    local entry = list.Entries[index]
    if entry == nil then
        list.Selected = 0
        XGUIEng.SetText("MainMenuListName", "")
        XGUIEng.SetText("MainMenuListDescription", "")
        XGUIEng.DisableButton("MainMenuListAction", 1)
        LuaMainMenu.ShowRows()
        return
    end
    list.Selected = index
    local description
    local usable = true
    if list.Kind == "Maps" then
        local _, text = Framework.GetMapNameAndDescription(entry.Name, entry.Type, entry.Campaign)
        description = text or ""
    else
        -- The in-game menu writes the date into a save's description.
        description = Framework.GetSaveGameString(entry.Name) or ""
        if not Framework.IsSaveGameValid(entry.Name) then
            usable = false
            description = description .. " @cr " .. XGUIEng.GetStringTableText("MainMenu/SaveMapMissing")
        end
    end
    XGUIEng.SetText("MainMenuListName", entry.Title)
    XGUIEng.SetText("MainMenuListDescription", description)
    XGUIEng.DisableButton("MainMenuListAction", LuaMainMenu.Flag(not usable))
    LuaMainMenu.ShowRows()
end

function LuaMainMenu.SelectRow(row)
    LuaMainMenu.Select(LuaMainMenu.List.First + row - 1)
end

function LuaMainMenu.Scroll(pages)
    local list = LuaMainMenu.List
    local first = list.First + pages * LuaMainMenu.Rows
    if first < 1 or first > table.getn(list.Entries) then
        return
    end
    list.First = first
    LuaMainMenu.ShowRows()
end

-- Starts the selected map or loads the selected save after this frame.
function LuaMainMenu.Act()
    local list = LuaMainMenu.List
    local entry = list.Entries[list.Selected]
    if entry == nil then
        return
    end
    -- A save deleted since the list was read would load nothing and say
    -- nothing: the list is read again and tells.
    if list.Kind == "Saves" and not Framework.IsSaveGameValid(entry.Name) then
        LuaMainMenu.FillList("Saves")
        LuaMainMenu.SetMessage(XGUIEng.GetStringTableText("MainMenu/SaveFailed") .. " " .. LuaMainMenu.Plain(entry.Name))
        return
    end
    LuaMainMenu.SetMessage("")
    LuaMainMenu.SetStarting(list.Kind, entry.Name)
    if list.Kind == "Maps" then
        Framework.StartMap(entry.Name, entry.Type, entry.Campaign)
    else
        Framework.LoadGame(entry.Name)
    end
end

-- --- The options page --------------------------------------------------------

-- The display's usable screen modes, by their texts.
function LuaMainMenu.ScreenModes()
    local modes = {}
    if DisplayOptions == nil then
        return modes
    end
    local index = 0
    while true do
        local found, text = DisplayOptions.GetResolutionNames(index)
        if found ~= 1 then
            break
        end
        table.insert(modes, text)
        index = index + 1
    end
    return modes
end

-- The options page shows the stored name, the volumes (0-100) and the screen mode.
function LuaMainMenu.FillOptions()
    if GDB ~= nil then
        XGUIEng.SetStringInputCustomWidgetString("MainMenuOptionsName", GDB.GetString(LuaMainMenu.NameKey) or "")
    end
    XGUIEng.SetCustomScrollBarSliderValue("MainMenuOptionsVolume", Volumes.Get(Volumes.MusicKey, 50))
    XGUIEng.SetCustomScrollBarSliderValue("MainMenuOptionsSound", Volumes.Get(Volumes.SoundKey, 100))
    LuaMainMenu.Modes = LuaMainMenu.ScreenModes()
    LuaMainMenu.Mode = 0
    local current = ""
    if GDB ~= nil then
        current = GDB.GetString(LuaMainMenu.ResolutionKey)
    end
    for i, text in ipairs(LuaMainMenu.Modes) do
        if text == current then
            LuaMainMenu.Mode = i
        end
    end
    if LuaMainMenu.Mode == 0 and table.getn(LuaMainMenu.Modes) > 0 then
        LuaMainMenu.Mode = 1
    end
    LuaMainMenu.ShowMode()
end

function LuaMainMenu.ShowMode()
    XGUIEng.SetText("MainMenuOptionsMode", "@center " .. (LuaMainMenu.Modes[LuaMainMenu.Mode] or ""))
    local count = table.getn(LuaMainMenu.Modes)
    XGUIEng.DisableButton("MainMenuOptionsModePrevious", LuaMainMenu.Flag(LuaMainMenu.Mode <= 1))
    XGUIEng.DisableButton("MainMenuOptionsModeNext", LuaMainMenu.Flag(LuaMainMenu.Mode >= count))
end

-- The arrows step through the modes; the shown one is stored for the next start.
function LuaMainMenu.StepMode(step)
    local mode = LuaMainMenu.Mode + step
    if LuaMainMenu.Modes[mode] == nil then
        return
    end
    LuaMainMenu.Mode = mode
    LuaMainMenu.ShowMode()
    if GDB ~= nil then
        GDB.SetString(LuaMainMenu.ResolutionKey, LuaMainMenu.Modes[mode])
    end
end

-- Enter in the name input (its callback).
function MainMenu_Options_NameEntered(name, widget)
    if GDB ~= nil then
        GDB.SetString(LuaMainMenu.NameKey, name)
    end
end

function MainMenu_Options_VolumeChanged(value, widget)
    Volumes.Set(Volumes.MusicKey, value)
end

function MainMenu_Options_SoundChanged(value, widget)
    Volumes.Set(Volumes.SoundKey, value)
end

-- --- The start page ----------------------------------------------------------

function LuaMainMenu.PlayVideo()
    Framework.PlayVideo(LuaMainMenu.Video, true)
end

function LuaMainMenu.Quit()
    Framework.ExitGame()
end

-- The multiplayer and online sessions read and write option values by key
-- ("Config\User\Callsign", "Config\Internet\Connection", "Config\Vexlink\...").
function MPMenu_ApplicationAccess_GetGlobalString(key)
    return GDB.GetString(key)
end

function MPMenu_ApplicationAccess_GetGlobalValue(key)
    return GDB.GetValue(key)
end

function MPMenu_ApplicationAccess_SetGlobalString(key, text)
    GDB.SetString(key, text)
end

function MPMenu_ApplicationAccess_SetGlobalValue(key, value)
    GDB.SetValue(key, value)
end

function MPMenu_ApplicationAccess_DoesGlobalValueExist(key)
    if GDB.IsKeyValid(key) then
        return 1
    end
    return 0
end

-- The volumes the options page sets, and the multiplayer and online pages.
if Script ~= nil then
    Script.Load("Data\\Script\\XVolumes.lua")
    Script.Load("Data\\Script\\XNetworkMenu.lua")
end
