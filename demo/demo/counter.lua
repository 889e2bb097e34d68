-- The touches of all the demo's runs, kept in a flat-memory image: it stays
-- in memory across restarts of the script world, and its file in the data
-- folder carries it to the next start. Nil when flat memory is not part of
-- this build.
local counter = {}

function counter.open()
    if not (oxy.flat_memory and oxy.flat_memory.Storage) then
        oxy.log("demo: flat memory is not part of this build; touches are not kept")
        return nil
    end
    local storage = oxy.flat_memory.Storage("demo_counter")
    -- The layout first, then the file: load fits the file to the layout.
    local kept = storage:create_Map()
    kept.touches = storage:create("uint32")
    local loaded, why = storage:load()
    if not loaded then
        oxy.log("demo: touches could not be read: ", tostring(why))
    end
    -- Saved once per change, while the image is still locked.
    storage:on_unlock(function()
        local saved, reason = storage:save()
        if not saved then
            oxy.log("demo: touches not saved: ", reason)
        end
    end)
    return {
        total = function() return kept.touches end,
        add = function()
            storage:LOCK(function() kept.touches = kept.touches + 1 end)
            return kept.touches
        end,
    }
end

return counter
