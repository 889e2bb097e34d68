-- The working folder: the command runs in it whatever its name holds; a
-- folder that cannot be entered runs nothing.
local names = {"plain", "it's", "two ' quotes '' here", "'", "semi;colon $(touch injected) `touch injected`",
               "quote' && touch injected && echo '", "dollar $HOME"}
for _, name in ipairs(names) do
    local folder = make_folder(name)
    local child = oxy.HostProcess("pwd > ../where", folder)
    poll_until(function() return child:getExitStatus() ~= nil end)
    assert(child:getExitStatus() == 0, name)
    local where = read_file(folder .. "/../where")
    assert(where == folder .. "\n", name .. " ran in " .. tostring(where))
    assert(read_file(folder .. "/../injected") == nil and read_file("injected") == nil, name)
end

local tmp = oxy.HostProcess("pwd > '" .. scratch .. "/tmp-where'", "/tmp")
poll_until(function() return tmp:getExitStatus() ~= nil end)
assert(read_file(scratch .. "/tmp-where") == "/tmp\n")

-- nil and "" mean no folder: the host's own.
for _, none in ipairs({{}, {nil}, {""}}) do
    local child = oxy.HostProcess("pwd > '" .. scratch .. "/own-where'", table.unpack(none))
    poll_until(function() return child:getExitStatus() ~= nil end)
    assert(read_file(scratch .. "/own-where") == host_folder .. "\n", read_file(scratch .. "/own-where"))
end

local missing = oxy.HostProcess("touch ran", scratch .. "/no such folder")
poll_until(function() return missing:getExitStatus() ~= nil end)
assert(missing:getExitStatus() ~= 0)
assert(read_file(scratch .. "/no such folder/ran") == nil and read_file("ran") == nil)
