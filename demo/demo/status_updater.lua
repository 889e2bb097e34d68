-- The updater on the services page: whether a newer build has been
-- downloaded, verified and staged (it starts at the next start-up).
-- Refreshed every few seconds.
local status = {}

function status.show(line)
    if not oxy.appUpdateReady then
        line("updater: not in this build")
        return
    end
    local state = line("")
    local function refresh()
        state:setText(oxy.appUpdateReady() and "updater: a new build is staged, it starts at the next start-up"
                          or "updater: running build is current")
    end
    require("status_refresh")(120, refresh)
end

return status
