-- What pairs lists of every module, class and table of constants the name
-- walk found (its list is the chunk's argument): each name a read of the
-- table finds, with the value the read gives, and no name a read does not
-- find. Returns the faults, one text each.
local found = ...
local faults = {}
local function fault(text) faults[#faults + 1] = text end

-- The same value, as far as two reads can give it: a getter may make a new
-- object or table at each read.
local function same(a, b)
    if type(a) ~= type(b) then return false end
    if type(a) == "userdata" or type(a) == "table" then return true end
    return a == b or a ~= a and b ~= b
end

local function check(path, t, members)
    local listed = {}
    local walked, why = pcall(function()
        for key, value in pairs(t) do listed[key] = value end
    end)
    if not walked then
        fault(path .. ": pairs raises " .. tostring(why))
        return
    end
    for _, member in ipairs(members) do
        local name = member[1]
        if #name > #path + 1 and name:sub(1, #path + 1) == path .. "." then
            local key = name:sub(#path + 2)
            local read, value = pcall(function() return t[key] end)
            if read and value ~= nil then
                if listed[key] == nil then
                    fault(path .. ": pairs does not list " .. key)
                elseif not same(listed[key], value) then
                    fault(path .. ": pairs lists " .. key .. " as " .. tostring(listed[key]) .. ", a read gives " .. tostring(value))
                end
            end
        end
    end
    for key in next, listed do
        local read, value = pcall(function() return t[key] end)
        if not read or value == nil then
            fault(path .. ": pairs lists " .. tostring(key) .. ", which a read does not find")
        end
    end
end

for _, entry in ipairs(found) do
    local path, kind, value = entry[1], entry[2], entry[4]
    if type(value) == "table" then
        if kind == "module" or kind == "class" then
            check(path, value, found)
        elseif kind == "constants" and entry[5] then
            check(path, value, entry[5])
        end
    end
end
return faults
