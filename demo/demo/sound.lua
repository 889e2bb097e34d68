-- The click sound: a sound of the compiled bundle, played through the
-- world's sound player with a short fade in and out. Without the sound
-- classes or the item the demo stays silent.
local sound = {}

-- Fades in ms: a soft attack, and a tail that starts this long before the end.
local FADE_IN = 10
local FADE_OUT = 60

function sound.load(name)
    if not (oxy.ResSound and oxy.getSoundPlayer) then
        return nil
    end
    local ok, res = pcall(oxy.ResSound, name)
    if not ok then
        oxy.log("demo: sound '", name, "' not available: ", tostring(res))
        return nil
    end
    return res
end

function sound.play(res)
    if res then
        local options = oxy.PlayOptions():fade(FADE_IN, FADE_OUT)
        local ok, err = pcall(oxy.getSoundPlayer().play, oxy.getSoundPlayer(), res, options)
        if not ok then
            oxy.log("demo: click not played: ", tostring(err))
        end
    end
end

return sound
