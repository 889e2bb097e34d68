-- The back-office link on the services page: where it sends (or that no
-- server is configured), how many queries wait, and the client's last error.
-- Refreshed twice a second; a build without srv shows one line saying so.
local status = {}

function status.show(line)
    if not (srv and srv.status) then
        line("back office: not in this build")
        return
    end
    local where = line("back office")
    local queue = line("")
    local last = line("")
    local function refresh()
        local ok, s = pcall(srv.status)
        if not ok then
            where:setText("back office: no client")
            queue:setText("")
            last:setText("")
            return
        end
        where:setText(s.url == "" and "back office: no URL configured" or ("back office: " .. s.url))
        queue:setText(string.format("queries waiting: %d%s", s.pending, s.sending and ", a batch under way" or ""))
        local failed, code, text = srv.isError()
        last:setText(failed and string.format("last error: %d %s", code, text) or "last error: none")
    end
    require("status_refresh")(30, refresh)
end

return status
