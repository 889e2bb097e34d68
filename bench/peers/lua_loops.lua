-- Lua's own loops, the same in every world and in the stock interpreter
-- (bench/compare_lua_loops): arithmetic, calls of a Lua function, table
-- writes, string building, switches between two coroutines and errors
-- raised and caught, no C function inside the loops but for the one that
-- joins the built strings, the coroutine library's (in the terminal's
-- worlds, the replacements that tell the stop which coroutine runs) and
-- pcall and error. Each loop runs LOOP_REPEATS times (the
-- global, default 5); a line "loop <name> ms=<fastest> median=<median>" for
-- each, then "loops done". The times are the CPU time of the thread that
-- runs the loops (Linux's /proc/thread-self/schedstat, in nanoseconds),
-- where os.clock would count every thread of the process: in the terminal
-- the main thread runs its frames beside a script thread; os.clock where
-- the file cannot be read. The kernel brings that figure up to date at its
-- clock ticks and thread switches only (4 ms apart at most here): every
-- loop takes some 200 ms.
local repeats = LOOP_REPEATS or 5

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

local loops = {
    {"arithmetic", arithmetic},
    {"calls", calls},
    {"table writes", tableWrites},
    {"string building", stringBuilding},
    {"coroutine switches", coroutineSwitches},
    {"errors raised", errorsRaised},
}

for _, loop in ipairs(loops) do
    local name, run = loop[1], loop[2]
    local times = {}
    for r = 1, repeats do
        collectgarbage()
        local start = cpuMs()
        run()
        times[r] = cpuMs() - start
    end
    table.sort(times)
    print(("loop %s ms=%.3f median=%.3f"):format(name, times[1], times[(repeats + 1) // 2]))
end
print("loops done")
