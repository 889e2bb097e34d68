-- Small scripts where the terminal's script worlds and Lua's own
-- interpreter could differ, each a row "row <name>: <what it gave>". The
-- test runs this file under the stock interpreter and in each world of the
-- terminal and compares the rows (tests/app/process_stock_lua_test.cpp).

-- Values as text that reads the same from every world: strings quoted with
-- every byte outside printable ASCII as \ddd.
local function show(...)
    local parts = {}
    for i = 1, select("#", ...) do
        local v = select(i, ...)
        if type(v) == "string" then
            v = '"' .. v:gsub('[^%w%p ]', function(c) return ("\\%d"):format(c:byte()) end) .. '"'
        elseif type(v) == "table" or type(v) == "function" then
            v = type(v)
        else
            v = tostring(v)
        end
        parts[#parts + 1] = v
    end
    return table.concat(parts, ", ")
end

local function row(name, f)
    print(("row %s: %s"):format(name, show(pcall(f))))
end

-- Lua's libraries come from package.loaded, whatever file of their name
-- lies beside the script (this folder has table.lua, math.lua and utf8.lua).
row("standard names", function()
    return require("table") == table, require("math") == math, require("string") == string
end)
row("require utf8", function() return require("utf8").charpattern end)

-- A module asks for its neighbour by its own folder.
row("require beside a required module", function() return (require("sub/a")) end)
row("require beside a dofile'd script", function() return dofile("sub/c.lua") end)

-- What a script stores in package.loaded or package.preload is found.
row("package.loaded by name", function()
    package.loaded.pre = "set by the script"
    return require("pre")
end)
row("package.preload", function()
    package.preload.pl = function(name, data) return "preloaded " .. name .. " " .. tostring(data) end
    return (require("pl"))
end)

-- A missing module: Lua's message, with the places looked in.
row("missing module", function()
    local ok, e = pcall(require, "nowhere")
    return ok, e:match("^[^\n]*"), e:match("\n\t(no field[^\n]*)"), e:find("\n\tno file '[^']*nowhere.lua'") ~= nil
end)
row("appended searcher", function()
    package.searchers[#package.searchers + 1] = function(name)
        if name ~= "virtual" then return "\n\tnot virtual" end
        return function() return "from the appended searcher" end
    end
    return (require("virtual"))
end)
row("module that does not compile", function()
    local ok, e = pcall(require, "unfinished")
    return ok, e:match("^error loading module '[^']*unfinished' from file '[^']*unfinished.lua':\n\t") ~= nil,
        e:match(":%d+: (.*)$")
end)

-- Lua's require gives the module and where its loader found it; the rows
-- take the module alone.

-- A module is loaded once, and again after its entry is cleared.
row("loaded once", function() return require("m") == require("m"), counter end)
row("cleared entry loads again", function()
    local first = require("m")
    package.loaded.m = nil
    return require("m") ~= first
end)

-- A first line starting with "#" is skipped; the lines keep their numbers.
row("# first line", function() return (require("shebang")) end)

-- A module's error names its file and line.
row("error's line", function()
    local ok, e = pcall(require, "broken")
    return ok, e:match(":(%d+): at three$")
end)
row("error's chunk name", function() return select(2, pcall(require, "broken")) end)

row("math.random with three bounds", function() return select(2, pcall(math.random, 1, 2, 3)) end)
row("math.randomseed", function()
    local function draws()
        local d = {}
        for i = 1, 8 do d[i] = math.random(1, 1000000) end
        return table.concat(d, " ")
    end
    math.randomseed(42)
    local first = draws()
    math.randomseed(42)
    return first == draws()
end)

row("utf8.len lax", function() return utf8.len("ab\xff", 1, -1, true) end)

row("C library", function()
    local f, e, where = package.loadlib(os.getenv("STOCK_LUA_C_MODULE"), "luaopen_tiny_module")
    if not f then return where, e:find("undefined symbol", 1, true) ~= nil end
    return f().answer
end)
print("rows done")
