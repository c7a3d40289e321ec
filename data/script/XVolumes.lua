-- The sound and music volumes, kept in percent in the options database: the
-- main menu's options page and the in-game menu both show and set them here.
Volumes = {
    MusicKey = "Config\\Sound\\MusicVolume",
    SoundKey = "Config\\Sound\\SoundEffectVolume",
}

-- A volume (percent), or the default when the database has none.
function Volumes.Get(key, default)
    if GDB == nil or not GDB.IsKeyValid(key) then
        return default
    end
    return math.floor(GDB.GetValue(key) + 0.5)
end

-- A slider moved: the database keeps the volume and the sound system takes it.
function Volumes.Set(key, value)
    if GDB ~= nil then
        GDB.SetValue(key, value)
    end
    if SoundOptions ~= nil then
        SoundOptions.UpdateSound()
    end
end
