-- The click sound, when this build can load and play sounds from the
-- script tree; otherwise the demo stays silent.
local sound = {}

function sound.load(name)
    if not oxy.ResSound then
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
        pcall(res.play, res)
    end
end

return sound
