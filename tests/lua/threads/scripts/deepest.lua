-- Each way a script nests native calls, driven to the depth at which Lua or
-- the host refuses to go deeper, at the top of the script and again under
-- as many levels of native calls as Lua allows; a stack too small for that
-- ends the process instead of giving the errors. board.outcome tells how many
-- were refused, or what went wrong.
local board = oxy.share.get("deepest")

local function nested(depth)
    local t = {}
    for _ = 1, depth do t = {t} end
    return t
end

local forms = {
    pcall = function()
        local function down() local ok, err = pcall(down); error(err, 0) end
        down()
    end,
    index = function()
        local t = setmetatable({}, {__index = function(self, key) return self[key .. "x"] end})
        return t.k
    end,
    tostring = function()
        local meta = {}
        meta.__tostring = function() return tostring(setmetatable({}, meta)) end
        return tostring(setmetatable({}, meta))
    end,
    gsub = function()
        local function down(text) return (text:gsub(".", down)) end
        down("ab")
    end,
    pattern = function() return string.match(string.rep("a", 10000), string.rep("a?", 10000) .. "b") end,
    compile = function() assert(load("return " .. string.rep("(", 1000) .. "1" .. string.rep(")", 1000))) end,
    sort = function()
        local function down() table.sort({3, 2, 1}, function(a, b) down() return a < b end) end
        down()
    end,
    coroutine = function()
        local function down() coroutine.wrap(down)() end
        down()
    end,
    shareLock = function()
        local function down() oxy.share.lock(down) end
        down()
    end,
    serialToStr = function() return oxy.utils.serialToStr(nested(100000)) end,
    serialFromStr = function()
        local deep = oxy.utils.serialToStr(nested(199))
        return oxy.utils.serialFromStr(deep:sub(1, 1):rep(5000) .. deep)
    end,
    toJSON = function() return oxy.utils.toJSON(nested(100000)) end,
    fromJSON = function() assert(oxy.utils.fromJSON(string.rep("[", 100000) .. string.rep("]", 100000))) end,
    send = function() oxy.os.thisThread():send(nested(100000)) end,
}

-- How many levels of pcall Lua allows here.
local function deepestLevel()
    local level = 0
    local function down(n)
        level = math.max(level, n)
        pcall(down, n + 1)
    end
    down(1)
    return level
end

-- f run under `levels` levels of pcall.
local function under(levels, f)
    if levels == 0 then return f() end
    local ok, err = pcall(under, levels - 1, f)
    if not ok then error(err, 0) end
end

local ok, err = pcall(function()
    local levels = deepestLevel()
    assert(levels > 150, "only " .. levels .. " levels")
    local refused = 0
    for _, name in ipairs({"pcall", "index", "tostring", "gsub", "pattern", "compile", "sort", "coroutine",
                           "shareLock", "serialToStr", "serialFromStr", "toJSON", "fromJSON", "send"}) do
        for _, depth in ipairs({0, levels - 10}) do
            assert(not pcall(under, depth, forms[name]), name .. " under " .. depth .. " levels: no refusal")
            refused = refused + 1
        end
    end
    return refused
end)
board.outcome = ok and ("refused " .. err) or tostring(err)
