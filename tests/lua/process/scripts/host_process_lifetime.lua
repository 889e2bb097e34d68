-- A child whose value was collected goes on running to its end.
local folder = make_folder("lifetime")
do
    oxy.HostProcess("sleep 0.1; echo done > finished", folder)
end
collectgarbage()
collectgarbage()
poll_until(function() return read_file(folder .. "/finished") == "done\n" end)
