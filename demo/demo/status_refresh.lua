-- Calls fn now and then every `frames` frames, for the services page's
-- status lines (without application events: only now).
return function(frames, fn)
    fn()
    if not oxy.getAppEvents then
        return
    end
    local count = 0
    oxy.getAppEvents():addOnUpdate(function()
        count = count + 1
        if count % frames == 0 then
            fn()
        end
    end)
end
