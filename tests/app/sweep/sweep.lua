-- The sweep of a script world's names: every name the world registers,
-- beyond plain Lua's own library, is called with hostile values and wrong
-- selves, each call in a pcall, and each call written to the world's log
-- file before it is made, so that a call that ends the process is named by
-- the log's last line.
--
-- Log lines (one write each, unbuffered):
--   name <name> <kind>            a name the sweep takes up
--   left out <name>: <reason>     a name not called, and why
--   call <name> <values>          the call about to be made
--   fault <name> <values>: <text> a call whose error text is a C++ library's
--   form <name> <values>: <text>  a call that refused an argument in a text
--                                 not of Lua's form with the caller's place
--   slow <name> <ms>              a name whose calls took long
--   took <ms>                     the time from the start to the end
--   memory <MiB>                  the largest resident size seen
--   done <names> names <calls> calls <faults> faults <forms> forms
--
-- sweep.new(settings) takes: log (a file name), walk (the name walk's
-- script), lists (the test's lists: plain, leftOut, last, ownForm,
-- memoryBoundMiB), take (whether to sweep a name) and objects (a list of the
-- world's own objects to call methods on), and returns the sweeper, whose
-- step() makes one call and returns false when all are made.
local sweep = {}

local rawget, type, pcall, select, tostring = rawget, type, pcall, select, tostring
local getmetatable = debug.getmetatable

-- Texts of the C++ library's own exceptions: an error that holds one tells
-- the script what failed inside, not which argument is wrong.
local libraryTexts = {
    "_M_range_check", "array::at", "numeric cast", "bad_numeric_cast", "std::bad_alloc", "bad_alloc",
    "basic_string", "vector::", "stoi", "stol", "stoul", "stod", "stof", "bad_function_call", "map::at",
    "unordered_map", "bad_optional_access", "bad_variant_access", "bad_any_cast", "bad_weak_ptr",
    "bad_array_new_length", "std::bad_cast", "std::", "__n (which is", "_M_", "invalid stoi",
    "out_of_range", "length_error", "invalid_argument",
}

local function libraryText(message)
    for _, text in ipairs(libraryTexts) do
        if message:find(text, 1, true) then
            return text
        end
    end
end

-- Lua's form of an argument's refusal, as its own library raises it: the
-- caller's place (a line of this file, where asScript and the property
-- reads and writes call), then "bad argument #2 to 'f' (...)" or, for the
-- object of a call written with a colon, "calling 'f' on bad self (...)".
local here = debug.getinfo(1, "S").short_src
local function inLuaForm(message)
    if message:sub(1, #here + 1) ~= here .. ":" or not message:find("^:%d+: ", #here + 1) then
        return false
    end
    return message:find("bad argument #%d+ to '[^']*' %(") ~= nil or message:find("calling '[^']*' on bad self") ~= nil
end

-- A text that tells what was expected and what came instead refuses an
-- argument's type ("number expected, got table", "expect userdata, got
-- nil"), whatever function wrote it; so does Lua's failed call of a value
-- that is no function ("attempt to call a number value"): the sweep hands
-- over no function that makes one, so the call took an argument it did
-- not check.
local function refusesArgument(message)
    return message:find("expected, got ", 1, true) ~= nil or message:find("expect userdata, got ", 1, true) ~= nil
        or message:find("attempt to call a %a+ value") ~= nil
end

-- A generator of its own, so that the combinations are the same whatever
-- the host's math.random (itself a name of the sweep) was given.
local function generator(seed)
    local state = seed % 2147483647
    if state <= 0 then
        state = state + 2147483646
    end
    return function(n)
        state = state * 48271 % 2147483647
        return state % n + 1
    end
end

local function hash(text)
    local h = 5381
    for i = 1, #text do
        h = (h * 33 + text:byte(i)) % 2147483647
    end
    return h
end

-- The hostile values: each {label, make}; make gives a fresh value, so that
-- a table a call filled or a coroutine it ran is not handed to the next.
-- The function hands what it is called with (an engine's handler is given
-- its event) to `heard`, so that the objects of handlers are swept too.
local function hostileValues(foreign, heard)
    local raising = {__index = function() error("sweep: a table whose __index raises", 0) end}
    return {
        {"nil", function() return nil end},
        {"true", function() return true end},
        {"0", function() return 0 end},
        {"-1", function() return -1 end},
        {"2^31", function() return 2147483648 end},
        {"2^53", function() return 9007199254740992 end},
        {"2.0^53", function() return 2.0 ^ 53 end},
        {"maxinteger", function() return math.maxinteger end},
        {"mininteger", function() return math.mininteger end},
        {"NaN", function() return 0 / 0 end},
        {"inf", function() return math.huge end},
        {"-inf", function() return -math.huge end},
        {"1e308", function() return 1e308 end},
        {"-0.0", function() return -0.0 end},
        {"''", function() return "" end},
        {"'\\0'", function() return "\0" end},
        {"bad UTF-8", function() return "\xff\xfe\xc0\x80a\xed\xa0\x80" end},
        {"{}", function() return {} end},
        {"raising table", function() return setmetatable({}, raising) end},
        {"function", function() return heard end},
        {"coroutine", function() return coroutine.create(function() end) end},
        {"foreign object", foreign},
    }
end

-- Values given once per name: each costs time in every call that reads it.
local oneMiB = string.rep("x", 1 << 20)
local deepTable = {}
do
    local t = deepTable
    for _ = 1, 10000 do
        local inner = {}
        t[1] = inner
        t = inner
    end
end
local onceValues = {
    {"1 MiB text", function() return oneMiB end},
    {"10000-deep table", function() return deepTable end},
}

-- Ordinary first arguments, for the calls that put a hostile value second
-- (most names refuse a wrong first argument before they read the second).
local ordinary = {
    {"1", function() return 1 end},
    {"'a'", function() return "a" end},
}

-- The lists of values of the calls of one name: none, each value alone and
-- after an ordinary one, the values given once, and a few seeded
-- combinations of 2 to 5.
local combinations = 5
local function argumentLists(name, values)
    local lists = {{}}
    for i, v in ipairs(values) do
        lists[#lists + 1] = {v}
        lists[#lists + 1] = {ordinary[i % #ordinary + 1], v}
    end
    for _, v in ipairs(onceValues) do
        lists[#lists + 1] = {v}
    end
    local pick = generator(hash(name))
    for _ = 1, combinations do
        local list = {}
        for _ = 1, pick(4) + 1 do
            list[#list + 1] = values[pick(#values)]
        end
        lists[#lists + 1] = list
    end
    return lists
end

local function labelOf(list, prefix)
    local labels = {prefix}
    for _, v in ipairs(list) do
        labels[#labels + 1] = v[1]
    end
    return "(" .. table.concat(labels, ", ") .. ")"
end

-- Calls f as a script calls it: from a line of Lua code (this one), not as
-- a tail call, so that an error names the caller's place.
local function asScript(f, ...)
    local results = table.pack(f(...))
    return table.unpack(results, 1, results.n)
end

local function make(list)
    local args = {}
    for i, v in ipairs(list) do
        args[i] = v[2]()
    end
    return args, #list
end

local function resolve(path)
    local t = nil
    for part in path:gmatch("[^.]+") do
        if t == nil then
            t = rawget(_G, part)
            if t == nil then
                t = rawget(package.loaded, part)
            end
        elseif type(t) == "table" then
            t = rawget(t, part)
        else
            return nil
        end
    end
    return t
end

-- A test of names for a list of {name, reason}: a "*" in a name stands for
-- any run of characters ("oxy.sdl.*Window*"); the reason of the first entry
-- that takes the name.
local function globMatches(glob, name)
    local pattern = "^" .. glob:gsub("[%^%$%(%)%%%.%[%]%+%-%?]", "%%%0"):gsub("%*", ".*") .. "$"
    return name:find(pattern) ~= nil
end

local function matcher(entries)
    return function(name)
        for _, entry in ipairs(entries) do
            if globMatches(entry[1], name) then
                return entry[2]
            end
        end
    end
end

-- Objects made for the sweep with ordinary arguments, of the classes that
-- no hostile value makes (an emitter takes an image and a whole number, a
-- memory image's ring and log a count and a type's name): those the world
-- has.
function sweep.ordinaryObjects()
    local makers = {
        function() return oxy.Particles(nil, 8) end,
        function() return oxy.flat_memory.Storage("sweep"):create_Queue(4, "uint8") end,
        function() return oxy.flat_memory.Storage("sweep"):create_Log(4, "uint8") end,
    }
    local objects = {}
    for _, make in ipairs(makers) do
        local ok, object = pcall(make)
        if ok then
            objects[#objects + 1] = object
        end
    end
    return objects
end

function sweep.new(settings)
    local lists = {
        plain = settings.lists.plain,
        leftOut = settings.lists.leftOut,
        last = matcher(settings.lists.last),
        ownForm = matcher(settings.lists.ownForm),
        memoryBoundMiB = settings.lists.memoryBoundMiB,
    }
    local log = assert(io.open(settings.log, "w"))
    log:setvbuf("no")
    local function say(text)
        log:write(text .. "\n")
    end

    local walk = assert(loadfile(settings.walk))
    local entries = walk(function() return nil end)

    -- The objects calls gave, by class: each class's first few, and how to
    -- make another (the call that gave one), so that every method starts
    -- on an object that no other method of the sweep destroyed.
    local objects = {}
    local foreignClass = {}
    local classNames = {}
    local function classesOf(value)
        local metatable = getmetatable(value)
        if type(metatable) ~= "table" then
            return {}
        end
        if foreignClass[metatable] then
            return {foreignClass[metatable]}
        end
        local classes = {}
        while type(metatable) == "table" do
            local text = rawget(metatable, "___type")
            local path = type(text) == "string" and (text:match("^class<(.*)>$") or text:match("^const_class<(.*)>$"))
            if path then
                classes[#classes + 1] = path
            end
            metatable = rawget(metatable, "___super")
        end
        return classes
    end
    local function keep(value, remake, madeBy, ownClassOnly)
        for i, class in ipairs(classesOf(value)) do
            if ownClassOnly and i > 1 then
                break
            end
            local held = objects[class]
            if not held then
                held = {remake = remake, list = {}, madeBy = madeBy}
                objects[class] = held
            end
            if #held.list < 3 then
                held.list[#held.list + 1] = value
            end
        end
    end
    local function keepResults(remake, madeBy, ...)
        for i = 1, select("#", ...) do
            local value = select(i, ...)
            if type(value) == "userdata" then
                keep(value, remake, madeBy)
            end
        end
    end

    -- Objects of the world's own that no call of the sweep can make (the
    -- one oxy.ImGuiActor a world may have), for the methods of their own
    -- class only: those of the classes above take objects the sweep made.
    for _, object in ipairs(settings.objects or {}) do
        keep(object, nil, "the world", true)
    end

    local foreignObject = oxy.share.Map()
    local function foreign()
        return foreignObject
    end
    local function heard(...)
        keepResults(nil, "a handler's arguments", ...)
    end
    local values = hostileValues(foreign, heard)
    local wrongSelves = {
        {"self=nil", function() return nil end},
        {"self={}", function() return {} end},
        {"self=0", function() return 0 end},
        {"self=foreign object", foreign},
        -- of another class for oxy.share.Map's methods too
        {"self=a file", function() return io.stdout end},
    }

    local calls, names, faults, forms = 0, 0, 0, 0
    local largestMiB = 0
    local statm = "/proc/self/statm"
    local function checkMemory(where)
        local file = io.open(statm)
        if not file then
            return
        end
        local _, resident = file:read("n", "n")
        file:close()
        local mib = (resident or 0) * 4096 // (1 << 20)
        if mib > largestMiB then
            largestMiB = mib
        end
        if mib > lists.memoryBoundMiB then
            faults = faults + 1
            say("fault " .. where .. ": resident size " .. mib .. " MiB over the bound of " .. lists.memoryBoundMiB)
        end
    end

    local function judge(name, label, ok, message)
        calls = calls + 1
        if calls % 500 == 0 then
            checkMemory(name .. " " .. label)
        end
        if ok then
            return
        end
        local shown, text = pcall(tostring, message)
        text = shown and text or "an error value whose text raises"
        local library = libraryText(text)
        if library then
            faults = faults + 1
            say("fault " .. name .. " " .. label .. ": " .. text:gsub("\n", " "))
        elseif not inLuaForm(text) and (refusesArgument(text) or text:find("bad argument", 1, true))
            and not lists.ownForm(name) then
            forms = forms + 1
            say("form " .. name .. " " .. label .. ": " .. text:gsub("\n", " "))
        end
    end

    -- One call: logged, made, judged; the objects it gave are kept.
    local function call(name, label, f, args, n, remake)
        say("call " .. name .. " " .. label)
        local results = table.pack(pcall(asScript, f, table.unpack(args, 1, n)))
        judge(name, label, results[1], results[2])
        if results[1] then
            keepResults(remake, name .. " " .. label, table.unpack(results, 2, results.n))
        end
    end

    -- The steps of one name, as functions made when the name comes up.
    local function functionSteps(name, f)
        local steps = {}
        for _, list in ipairs(argumentLists(name, values)) do
            steps[#steps + 1] = function()
                local args, n = make(list)
                call(name, labelOf(list, nil), f, args, n, function() return f(table.unpack(args, 1, n)) end)
            end
        end
        return steps
    end

    -- A member name whose class has no object yet is taken up again after
    -- every other name: a method of a class swept later may make one
    -- (oxy.os.ThreadClass:send makes the oxy.os.OsThreadQuery).
    local queue = {}
    local current
    local function noObject(class, name)
        if current.again then
            say("no object of " .. class .. " for " .. name)
        elseif not current.deferred then
            current.deferred = true
            say("no object yet of " .. class .. " for " .. name .. ": again at the end")
            queue[#queue + 1] = {name = current.name, kind = current.kind, value = current.value, again = true}
        end
    end

    local function selfFor(class)
        local held = objects[class]
        if not held then
            return nil
        end
        say("self of " .. class .. " from " .. held.madeBy)
        if held.remake then
            local ok, fresh = pcall(function()
                local results = table.pack(held.remake())
                for i = 1, results.n do
                    for _, c in ipairs(classesOf(results[i])) do
                        if c == class then
                            return results[i]
                        end
                    end
                end
            end)
            if ok and fresh ~= nil then
                return fresh
            end
        end
        return held.list[1]
    end

    local function wrongSelfSteps(name, f)
        local steps = {}
        for _, bad in ipairs(wrongSelves) do
            steps[#steps + 1] = function()
                call(name, "(" .. bad[1] .. ")", f, {bad[2]()}, 1)
            end
        end
        return steps
    end

    -- The calls of f with an object of the class first: the first step
    -- finds the object, each of the others makes one call.
    local function selfSteps(name, class, f)
        local self
        local steps = {function()
            self = selfFor(class)
            if self == nil then
                noObject(class, name)
            end
        end}
        for _, list in ipairs(argumentLists(name, values)) do
            steps[#steps + 1] = function()
                if self == nil then
                    return
                end
                local args, n = make(list)
                table.insert(args, 1, self)
                call(name, labelOf(list, "self"), f, args, n + 1)
            end
        end
        return steps
    end

    local function methodSteps(name, class, f)
        local steps = wrongSelfSteps(name, f)
        for _, step in ipairs(selfSteps(name, class, f)) do
            steps[#steps + 1] = step
        end
        return steps
    end

    local function assignSteps(name, read, assign, original)
        local steps = {}
        steps[#steps + 1] = function() call(name, "(read)", read, {}, 0) end
        local assigned = {}
        for _, v in ipairs(values) do
            assigned[#assigned + 1] = v
        end
        for _, v in ipairs(onceValues) do
            assigned[#assigned + 1] = v
        end
        for _, v in ipairs(assigned) do
            steps[#steps + 1] = function()
                call(name, "(= " .. v[1] .. ")", assign, {v[2]()}, 1)
            end
        end
        if original then
            steps[#steps + 1] = function() call(name, "(= the value it had)", assign, {original()}, 1) end
        end
        return steps
    end

    -- A field of a module or a class's static table: read, assigned each
    -- value, and given back what it had.
    local function fieldSteps(name, kind)
        local path, key = name:match("^(.*)%.([^.]+)$")
        local owner = path and resolve(path)
        if owner == nil then
            return {}
        end
        local read = function() return owner[key] end
        local assign = function(v) owner[key] = v end
        if kind == "read-only" then
            return {function() call(name, "(read)", read, {}, 0) end,
                    function() call(name, "(= 0)", assign, {0}, 1) end}
        end
        local had = {pcall(read)}
        return assignSteps(name, read, assign, had[1] and function() return had[2] end or nil)
    end

    -- A property of a class's objects: read and assigned on an object, and
    -- its getter and setter called with wrong selves.
    local function memberSteps(name, kind, getter)
        local class, key = name:match("^(.*):([^:]+)$")
        local steps = {}
        if type(getter) == "function" then
            for _, step in ipairs(wrongSelfSteps(name .. " (getter)", getter)) do
                steps[#steps + 1] = step
            end
        end
        local static = resolve(class)
        local setters = type(static) == "table" and rawget(static, "___class")
        setters = type(setters) == "table" and rawget(setters, "___setters")
        local setter = type(setters) == "table" and rawget(setters, key)
        if type(setter) == "function" then
            for _, step in ipairs(wrongSelfSteps(name .. " (setter)", setter)) do
                steps[#steps + 1] = step
            end
        end
        local self
        steps[#steps + 1] = function()
            self = selfFor(class)
            if self == nil then
                noObject(class, name)
            end
        end
        local read = function() return self[key] end
        local assign = function(v) self[key] = v end
        local own
        if kind == "read-only" then
            own = {function() call(name, "(read)", read, {}, 0) end,
                   function() call(name, "(= 0)", assign, {0}, 1) end}
        else
            own = assignSteps(name, read, assign)
        end
        for _, step in ipairs(own) do
            steps[#steps + 1] = function()
                if self ~= nil then
                    step()
                end
            end
        end
        return steps
    end

    local function stepsOf(name, kind, value)
        if kind == "function" then
            local steps = functionSteps(name, value)
            -- A function of a class's static table may take the class's
            -- object first (ImGui.ImDrawList.ChannelsSplit(list, n)).
            local owner = name:match("^(.*)%.[^.]+$")
            if owner and classNames[owner] then
                for _, step in ipairs(selfSteps(name, owner, value)) do
                    steps[#steps + 1] = step
                end
            end
            return steps
        elseif kind == "class" then
            if type(value) == "table" and getmetatable(value) and rawget(getmetatable(value), "__call") then
                return functionSteps(name, value)
            end
            return {}
        elseif kind == "method" then
            return methodSteps(name, name:match("^(.*):"), value)
        elseif kind == "property" or kind == "read-only" then
            if name:find(":", 1, true) then
                return memberSteps(name, kind, value)
            end
            return fieldSteps(name, kind)
        elseif kind == "object" then
            return {function() keep(value, nil, name) end}
        end
        return {}
    end

    -- The names in their order: what makes objects (functions, classes,
    -- fields) before what takes them (methods, properties of objects), and
    -- the names the lists call last after all.
    local plan = {}
    for _, entry in ipairs(entries) do
        local name, kind = entry[1], entry[2]
        if kind == "class" then
            classNames[name] = true
            local registryClass = debug.getregistry()[name]
            if type(registryClass) == "table" then
                foreignClass[registryClass] = name
            end
        end
        if not lists.plain[name] and kind ~= "module" and kind ~= "table" and kind ~= "alias"
            and kind ~= "constant" and kind ~= "constants" then
            local member = name:find(":", 1, true) ~= nil
            plan[#plan + 1] = {name = name, kind = kind, value = entry[4], late = member}
        end
    end
    local ordered = {}
    for _, item in ipairs(plan) do
        item.order = lists.last(item.name) and 3 or item.late and 2 or 1
    end
    for order = 1, 3 do
        for _, item in ipairs(plan) do
            if item.order == order then
                ordered[#ordered + 1] = item
            end
        end
    end

    local sweeper = {}
    -- The names this sweeper takes: those settings.take(name) accepts.
    for _, item in ipairs(ordered) do
        if settings.take(item.name) then
            queue[#queue + 1] = item
        end
    end

    -- A name whose calls take long is noted, for keeping the sweep short.
    local slowMs = 300
    local index, steps, stepIndex = 0, {}, 1
    local nameStarted
    function sweeper.step()
        while stepIndex > #steps do
            if nameStarted and oxy.getTimeMS() - nameStarted > slowMs then
                say("slow " .. queue[index].name .. " " .. (oxy.getTimeMS() - nameStarted) .. " ms")
            end
            nameStarted = oxy.getTimeMS()
            index = index + 1
            local item = queue[index]
            if not item then
                return false
            end
            names = names + 1
            current = item
            steps, stepIndex = {}, 1
            local reason = lists.leftOut[item.name]
            if reason then
                say("left out " .. item.name .. ": " .. reason)
            else
                say("name " .. item.name .. " " .. item.kind)
                steps = stepsOf(item.name, item.kind, item.value)
            end
            if names % 50 == 0 then
                collectgarbage()
            end
        end
        stepIndex = stepIndex + 1
        steps[stepIndex - 1]()
        return true
    end

    -- A line of the caller's own in the log ("frame 12").
    function sweeper.note(text)
        say(text)
    end

    local started = oxy.getTimeMS()
    function sweeper.finish()
        say("took " .. (oxy.getTimeMS() - started) .. " ms")
        collectgarbage()
        checkMemory("the end")
        say("memory " .. largestMiB)
        say("done " .. names .. " names " .. calls .. " calls " .. faults .. " faults " .. forms .. " forms")
        log:close()
    end

    return sweeper
end

return sweep
