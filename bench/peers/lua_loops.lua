-- Lua's own loops, the same in every world and in the stock interpreter
-- (bench/compare_lua_loops): arithmetic, calls of a Lua function, table
-- writes, string building, many distinct new strings, switches between two
-- coroutines and errors raised and caught, no C function inside the loops
-- but for the one that joins the built strings, the coroutine library's (in
-- the terminal's worlds, the replacements that tell the stop which
-- coroutine runs) and pcall and error; then the allocation-heavy programs,
-- each checking its result: a sieve over a table, a loop-finding search over
-- a graph of small tables, binary trees, a JSON round trip of many small
-- records (encoder and decoder in Lua), collector steps and full collections
-- beside 20,000 live tables, and the sieve, collector steps and full
-- collections again under the incremental collector. Each loop runs
-- LOOP_REPEATS times (the global, default 5); LOOP_ONLY, when set, names the
-- loops to run, separated by commas. A line
-- "loop <name> ms=<fastest> median=<median>" for each, then "loops done". The times are the CPU time of the thread that
-- runs the loops (Linux's /proc/thread-self/schedstat, in nanoseconds),
-- where os.clock would count every thread of the process: in the terminal
-- the main thread runs its frames beside a script thread; os.clock where
-- the file cannot be read. The kernel brings that figure up to date at its
-- clock ticks and thread switches only (4 ms apart at most here): every
-- loop takes some 200 ms.
local repeats = LOOP_REPEATS or 5
local only = LOOP_ONLY and ("," .. LOOP_ONLY .. ",")

local function cpuMs()
    local file = io.open("/proc/thread-self/schedstat")
    if not file then
        return os.clock() * 1000
    end
    local ns = file:read("n")
    file:close()
    return ns / 1e6
end

local function arithmetic()
    local sum = 0
    for i = 1, 12000000 do
        sum = sum + i % 7 * 3 - (i // 5)
    end
    return sum
end

local function add(a, b)
    return a + b
end

local function calls()
    local sum = 0
    for i = 1, 8000000 do
        sum = add(sum, i)
    end
    return sum
end

local function tableWrites()
    local list, map = {}, {}
    for i = 1, 4000000 do
        list[i] = i
        map[i % 1000 + 1] = i
    end
    return #list + #map
end

local function stringBuilding()
    local parts = {}
    for i = 1, 250000 do
        parts[#parts + 1] = "item " .. i
    end
    return #table.concat(parts, ",")
end

-- Many new strings that are all different, as a game building names and
-- messages makes them: each iteration two (the number's text and the whole),
-- garbage at once.
local function distinctStrings()
    local length = 0
    for i = 1, 800000 do
        length = length + #("a" .. i .. "b")
    end
    return length
end

local function coroutineSwitches()
    local sum = 0
    local co = coroutine.wrap(function()
        local i = 0
        while true do
            i = i + 1
            coroutine.yield(i)
        end
    end)
    for i = 1, 1000000 do
        sum = sum + co()
    end
    return sum
end

local function raise()
    error("boom")
end

local function errorsRaised()
    local caught = 0
    for _ = 1, 200000 do
        if not pcall(raise) then
            caught = caught + 1
        end
    end
    return caught
end

-- The primes below a million, five times, each over a new table of a million
-- booleans.
local function sieve()
    local count = 0
    for _ = 1, 5 do
        local n = 1000000
        local composite = {}
        for i = 2, n do composite[i] = false end
        count = 0
        for i = 2, n do
            if not composite[i] then
                count = count + 1
                for k = i * i, n, i do composite[k] = true end
            end
        end
    end
    assert(count == 78498, "sieve counted " .. count)
    return count
end

-- A directed graph of small node tables, each with its own edge list, and a
-- depth-first search that finds every loop's closing edge.
local function graphSearch()
    local found = 0
    for round = 1, 3 do
        local n = 30000
        local nodes = {}
        for i = 1, n do nodes[i] = {id = i, edges = {}, state = 0} end
        local seed = round
        for i = 1, n do
            local edges = nodes[i].edges
            for e = 1, 3 do
                seed = (seed * 1103515245 + 12345) % 2147483648
                edges[e] = nodes[seed % n + 1]
            end
        end
        local loops = 0
        for i = 1, n do
            local root = nodes[i]
            if root.state == 0 then
                local stack = {{node = root, next = 1}}
                root.state = 1
                while #stack > 0 do
                    local top = stack[#stack]
                    local edge = top.node.edges[top.next]
                    if edge then
                        top.next = top.next + 1
                        if edge.state == 1 then
                            loops = loops + 1
                        elseif edge.state == 0 then
                            edge.state = 1
                            stack[#stack + 1] = {node = edge, next = 1}
                        end
                    else
                        top.node.state = 2
                        stack[#stack] = nil
                    end
                end
            end
        end
        found = found + loops
    end
    assert(found == 86723, "graph search found " .. found)
    return found
end

-- Trees of two-element tables made and walked, depth by depth, beside one
-- long-lived tree.
local function binaryTrees()
    local function make(depth)
        if depth == 0 then return {} end
        depth = depth - 1
        return {make(depth), make(depth)}
    end
    local function check(tree)
        if tree[1] then return 1 + check(tree[1]) + check(tree[2]) end
        return 1
    end
    local maxDepth = 13
    local longLived = make(maxDepth)
    local total = 0
    for depth = 4, maxDepth, 2 do
        local iterations = 1 << (maxDepth - depth + 4)
        for _ = 1, iterations do total = total + check(make(depth)) end
    end
    total = total + check(longLived)
    assert(total == 1316191, "binary trees checked " .. total)
    return total
end

-- JSON written and read in Lua: 8,000 small records to text, back to tables
-- and to the same text again.
local function encode(value, out)
    local kind = type(value)
    if kind == "table" then
        if value[1] ~= nil or next(value) == nil then
            out[#out + 1] = "["
            for i = 1, #value do
                if i > 1 then out[#out + 1] = "," end
                encode(value[i], out)
            end
            out[#out + 1] = "]"
        else
            local keys = {}
            for key in pairs(value) do keys[#keys + 1] = key end
            table.sort(keys)
            out[#out + 1] = "{"
            for i, key in ipairs(keys) do
                if i > 1 then out[#out + 1] = "," end
                out[#out + 1] = '"' .. key .. '":'
                encode(value[key], out)
            end
            out[#out + 1] = "}"
        end
    elseif kind == "string" then
        out[#out + 1] = '"' .. value .. '"'
    elseif kind == "number" then
        out[#out + 1] = math.type(value) == "integer" and tostring(value) or ("%.17g"):format(value)
    else
        out[#out + 1] = tostring(value)
    end
end

local decodeValue
local function skip(text, at) return text:find("[^ \n\r\t]", at) or #text + 1 end
function decodeValue(text, at)
    at = skip(text, at)
    local c = text:sub(at, at)
    if c == "{" then
        local object = {}
        at = skip(text, at + 1)
        if text:sub(at, at) == "}" then return object, at + 1 end
        while true do
            local close = text:find('"', at + 1, true)
            local key = text:sub(at + 1, close - 1)
            at = skip(text, close + 1) + 1
            object[key], at = decodeValue(text, at)
            at = skip(text, at)
            local sep = text:sub(at, at)
            at = skip(text, at + 1)
            if sep == "}" then return object, at end
        end
    elseif c == "[" then
        local array = {}
        at = skip(text, at + 1)
        if text:sub(at, at) == "]" then return array, at + 1 end
        while true do
            array[#array + 1], at = decodeValue(text, at)
            at = skip(text, at)
            local sep = text:sub(at, at)
            at = at + 1
            if sep == "]" then return array, at end
        end
    elseif c == '"' then
        local close = text:find('"', at + 1, true)
        return text:sub(at + 1, close - 1), close + 1
    elseif c == "t" then return true, at + 4
    elseif c == "f" then return false, at + 5
    elseif c == "n" then return nil, at + 4
    end
    local number = text:match("^-?[%d.eE+-]+", at)
    return math.tointeger(tonumber(number)) or tonumber(number), at + #number
end

local function jsonRoundTrip()
    local records = {}
    for i = 1, 8000 do
        records[i] = {id = i, name = "item " .. i, price = i * 1.25, active = i % 2 == 0,
                      tags = {"a" .. i % 7, "b", "c"}, pos = {x = i, y = -i}}
    end
    local out = {}
    encode(records, out)
    local text = table.concat(out)
    local back = decodeValue(text, 1)
    assert(#back == 8000 and back[8000].name == "item 8000" and back[17].pos.y == -17 and back[3].price == 3.75)
    local again = {}
    encode(back, again)
    assert(table.concat(again) == text, "round trip changed the text")
    return #text
end

-- A slot game's draws: math.random(1, 6) five million times (the terminal's
-- generator in its worlds, Lua's own in the stock interpreter).
local function randomNumbers()
    local random = math.random
    local sum = 0
    for _ = 1, 5000000 do sum = sum + random(1, 6) end
    assert(sum > 17400000 and sum < 17600000, "random numbers summed " .. sum)
    return sum
end

-- The other forms of math.random, five million draws each: a real number
-- in [0, 1), an upper bound alone, and a range of 2^31 values (a power of
-- two, which a reduction by division may reject half the draws of).
local function randomReals()
    local random = math.random
    local sum = 0
    for _ = 1, 5000000 do sum = sum + random() end
    assert(sum > 2490000 and sum < 2510000, "random reals summed " .. sum)
    return sum
end

local function randomBelow()
    local random = math.random
    local sum = 0
    for _ = 1, 5000000 do sum = sum + random(100) end
    assert(sum > 252000000 and sum < 253000000, "random bounds summed " .. sum)
    return sum
end

local function randomWide()
    local random = math.random
    local high = 0
    for _ = 1, 5000000 do
        if random(1, 2^31) > 1 << 30 then high = high + 1 end
    end
    assert(high > 2490000 and high < 2510000, "upper halves drawn " .. high)
    return high
end

-- A value serialiser of the kind games use to save their state, written as
-- the published ones are: keys sorted by a padded text of each (numbers
-- before strings, digits padded so that 10 sorts after 9), strings as %q,
-- numbers at full precision, nested tables indented, the text made of
-- parts joined with table.concat; over 2,000 records, 20 times.
local function serialiserOf()
    local order = {number = "a", string = "b"}
    local function padded(digits) return ("%012d"):format(tonumber(digits)) end
    local function sortText(key) return (order[type(key)] or "z") .. tostring(key):gsub("%d+", padded) end
    local function write(value, indent, out)
        local kind = type(value)
        if kind == "string" then
            out[#out + 1] = ("%q"):format(value)
        elseif kind == "number" then
            out[#out + 1] = math.type(value) == "integer" and tostring(value) or ("%.17g"):format(value)
        elseif kind ~= "table" then
            out[#out + 1] = tostring(value)
        else
            local keys = {}
            for key in pairs(value) do keys[#keys + 1] = key end
            table.sort(keys, function(a, b) return sortText(a) < sortText(b) end)
            local inner = indent .. "  "
            out[#out + 1] = "{\n"
            for _, key in ipairs(keys) do
                out[#out + 1] = inner
                if type(key) == "string" and key:match("^[%a_][%w_]*$") then
                    out[#out + 1] = key
                else
                    out[#out + 1] = "["
                    write(key, inner, out)
                    out[#out + 1] = "]"
                end
                out[#out + 1] = " = "
                write(value[key], inner, out)
                out[#out + 1] = ",\n"
            end
            out[#out + 1] = indent .. "}"
        end
    end
    return function(value)
        local out = {}
        write(value, "", out)
        return table.concat(out)
    end
end

local function serialiser()
    local serialise = serialiserOf()
    local records = {}
    for i = 1, 2000 do
        records[i] = {id = i, name = "player " .. i, credit = i * 0.25, wins = {i % 7, i % 11, i % 13},
                      active = i % 2 == 0, last = {reel = i % 5 + 1, stop = i % 32, [10] = "ten"}}
    end
    local length = 0
    for _ = 1, 20 do length = #serialise(records) end
    assert(length > 400000, "serialised " .. length)
    return length
end

-- A frame's collector step, `collectgarbage("step")`, beside 20,000 live
-- tables; then full collections beside them.
local function stepsBesideLiveTables(steps)
    local live = {}
    for i = 1, 20000 do live[i] = {i} end
    for _ = 1, steps do collectgarbage("step", 0) end
    assert(#live == 20000 and live[20000][1] == 20000)
    return #live
end

-- A generational step is a minor collection of what is new; an incremental
-- one walks a good part of the whole heap, its objects and the world's.
local function collectorSteps() return stepsBesideLiveTables(1000000) end
local function incrementalSteps() return stepsBesideLiveTables(1000) end

local function fullCollections()
    local live = {}
    for i = 1, 20000 do live[i] = {i} end
    for _ = 1, 500 do collectgarbage("collect") end
    assert(#live == 20000 and live[20000][1] == 20000)
    return #live
end
-- The loops a game that asks for Lua's incremental collector meets
-- (`collectgarbage("incremental")`, as games written for other engines do):
-- the runner switches the collector before the loop and back after it,
-- outside the time.
local loops = {
    {"arithmetic", arithmetic},
    {"calls", calls},
    {"table writes", tableWrites},
    {"string building", stringBuilding},
    {"distinct strings", distinctStrings},
    {"coroutine switches", coroutineSwitches},
    {"errors raised", errorsRaised},
    {"random numbers", randomNumbers},
    {"random reals", randomReals},
    {"random bound", randomBelow},
    {"random wide range", randomWide},
    {"serialiser", serialiser},
    {"sieve", sieve},
    {"graph search", graphSearch},
    {"binary trees", binaryTrees},
    {"json round trip", jsonRoundTrip},
    {"collector steps", collectorSteps},
    {"full collections", fullCollections},
    {"incremental sieve", sieve, "incremental"},
    {"incremental steps", incrementalSteps, "incremental"},
    {"incremental collections", fullCollections, "incremental"},
}

for _, loop in ipairs(loops) do
    local name, run, mode = loop[1], loop[2], loop[3]
    if only and not only:find("," .. name .. ",", 1, true) then
        goto skipped
    end
    local times = {}
    if mode then collectgarbage(mode) end
    for r = 1, repeats do
        collectgarbage()
        local start = cpuMs()
        run()
        times[r] = cpuMs() - start
    end
    if mode then collectgarbage("generational") end
    table.sort(times)
    print(("loop %s ms=%.3f median=%.3f"):format(name, times[1], times[(repeats + 1) // 2]))
    ::skipped::
end
print("loops done")
