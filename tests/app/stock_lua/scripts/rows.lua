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

-- Names as Lua's own searcher reads them, when the caller's folder has no
-- file of the name as it is: dots as folders, a folder's init.lua, and the
-- game's top (the working folder of the stock run).
row("dots as folders", function() return require("deep.mod")[1] end)
row("a folder's init.lua", function() return (require("pkg")) end)
row("a subfolder's script asks for a module at the top", function() return (require("sub/user")) end)
row("a chunk made from a text asks from the top", function()
    return (load("return (require('top_lib')) -- ../../../x")())
end)
row("missing module's places", function()
    local ok, e = pcall(require, "no.where")
    return ok, e:find("\n\tno file '[^']*no/where%.lua'") ~= nil, e:find("\n\tno file '[^']*no/where/init%.lua'") ~= nil
end)
row("two spellings of one module", function() return require("deep.mod") == require("deep/mod") end)

-- Lua's require gives the module and where its loader found it, and the
-- loader passes the name as asked and that file's path to the chunk.
row("loader's arguments and require's second result", function()
    local args, where = require("args")
    return args[1], args[2], where
end)

-- The rows below take the module alone.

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
-- The standard output: io.write and the stdout file give Lua's results and
-- errors, and a line written in pieces by all of its writers, numbers as
-- io.write writes them, is one line.
row("io.stdout's results", function()
    return io.write("") == io.stdout, io.stdout:write("") == io.stdout, io.output() == io.stdout,
        io.type(io.stdout), io.stdout:setvbuf("no"), io.stdout:setvbuf("full", 64), io.stdout:setvbuf("line"),
        io.stdout:flush(), io.flush(), io.stdout:close()
end)
row("io.stdout's argument errors", function()
    return select(2, pcall(io.write, {})), select(2, pcall(io.stdout.write, io.stdout, true)),
        select(2, pcall(io.stdout.setvbuf, io.stdout, "sometimes")), select(2, pcall(io.stdout.flush, 1))
end)
io.write("row one line in pieces: ", 1, " ", 2.5, " ", -0.0, " ", 1e100, " ", 1 / 3, " ", math.mininteger)
io.stdout:write(" and")
io.output():write(" more")
print("")
print("rows done")
