-- Every name a script of this world can reach from its globals: one entry
-- per name, {name, kind, signature, value}; a table of kind "constants"
-- has its names' entries as a fifth field. The chunk's argument is a function that
-- gives the address of a C function (the same in every state of the process)
-- and nil for any other value.
--
-- Names: "a.b" for a field of a table or module and for what a class's
-- static table holds, "a.B:m" for the members of a class's objects (its
-- methods and properties), "a[1]" for a list entry. Kinds: module, table,
-- class, function, method, property (a field a script can read and assign),
-- read-only (a field a script reads; assigning raises), constant (a plain
-- value), object (a userdata value), alias (a table met before under another
-- name). The signature tells a plain Lua library's own entry from one the
-- host replaced: the function's address, or the value's type. The value is
-- what the walk found under the name (for a method or a property: its
-- function, the getter of a property), for the callers that use it.
--
-- The walk goes breadth first, so that a table met twice takes its shortest
-- name. "_G" only repeats the globals; package.loaded is walked last, for
-- the modules that only require reaches (named by their key: "qm_game";
-- a key that is also a global's name stands for the global).
-- A module is a table of the host's that refuses new fields: a kit module,
-- or a table made without the kit whose __newindex refuses them ("crypto").
-- A class made without the kit is a table whose metatable constructs on
-- __call and reads its constants from the __index table; its objects'
-- methods are in the __index table of the registry's metatable of its name
-- ("qm_game.deck_t").
local rawget, next, type, tostring, sort = rawget, next, type, tostring, table.sort
local getupvalue, getmetatable, registry = debug.getupvalue, debug.getmetatable, debug.getregistry()
local addressOf = ...

local found = {}
local seen = {}
local queue = {}
-- The entries of the table being visited, and the entry of each table.
local entries
local entryOf = {}
local loaded

local function emit(name, kind, value)
    local signature = type(value)
    if signature == "function" then
        signature = addressOf(value) or "a Lua function"
    elseif signature ~= "table" and signature ~= "userdata" then
        signature = signature .. ":" .. tostring(value)
    end
    entries[#entries + 1] = {name, kind, signature, value}
    return entries[#entries]
end

local function kitType(t)
    local text = rawget(t, "___type")
    return type(text) == "string" and text or nil
end

local function isKitKey(key)
    return key:sub(1, 3) == "___" or key == "__index" or key == "__newindex"
end

-- The keys of t in a fixed order: texts first, sorted, then numbers. The
-- walk is raw: a kit table's pairs lists what a read finds, not its fields.
local function keysOf(t)
    local texts, numbers = {}, {}
    for key in next, t do
        if type(key) == "string" then
            texts[#texts + 1] = key
        elseif math.type(key) == "integer" then
            numbers[#numbers + 1] = key
        end
    end
    sort(texts)
    sort(numbers)
    for _, n in ipairs(numbers) do
        texts[#texts + 1] = n
    end
    return texts
end

local function join(path, key, separator)
    if type(key) == "number" then
        return path .. "[" .. key .. "]"
    end
    if path == "" then
        return key
    end
    return path .. (separator or ".") .. key
end

-- A read-only field's setter is the kit's stub, a closure over the name
-- whose assignment it refuses; a property's setter holds its callable.
local function writable(setters, key)
    local setter = setters and rawget(setters, key)
    if type(setter) ~= "function" then
        return false
    end
    local _, first = getupvalue(setter, 1)
    return type(first) ~= "string"
end

-- The getters and setters of a kit table, under names path<separator>key.
local function emitFields(path, t, separator)
    local getters, setters = rawget(t, "___getters"), rawget(t, "___setters")
    if type(getters) == "table" then
        for _, key in ipairs(keysOf(getters)) do
            emit(join(path, key, separator), writable(setters, key) and "property" or "read-only",
                 rawget(getters, key))
        end
    end
    if type(setters) == "table" then
        for _, key in ipairs(keysOf(setters)) do
            if not (type(getters) == "table" and rawget(getters, key)) then
                emit(join(path, key, separator), "property", rawget(setters, key))
            end
        end
    end
end

-- Whether assigning a new field to t raises: assigning nil to a key no
-- table has stores nothing, whatever __newindex does with it.
local function refusesNewFields(t)
    local metatable = getmetatable(t)
    if type(metatable) ~= "table" or rawget(metatable, "__newindex") == nil then
        return false
    end
    local probe = "\0a key of the name walk"
    if rawget(t, probe) ~= nil then
        return false
    end
    return not pcall(function() t[probe] = nil end)
end

-- The metatable of a class made without the kit, or nil.
local function foreignClass(t)
    local metatable = not kitType(t) and getmetatable(t)
    if type(metatable) == "table" and type(rawget(metatable, "__call")) == "function" then
        return metatable
    end
end

local function visitForeignClass(path, metatable)
    local values = rawget(metatable, "__index")
    if type(values) == "table" then
        for _, key in ipairs(keysOf(values)) do
            local value = rawget(values, key)
            emit(join(path, key), type(value) == "function" and "function" or "read-only", value)
        end
    end
    local objects = registry[path]
    local methods = type(objects) == "table" and rawget(objects, "__index")
    if type(methods) == "table" then
        for _, key in ipairs(keysOf(methods)) do
            if type(rawget(methods, key)) == "function" then
                emit(join(path, key, ":"), "method", rawget(methods, key))
            end
        end
    end
end

local function visit(path, t)
    local kit = kitType(t)
    local foreign = foreignClass(t)
    if foreign then
        visitForeignClass(path, foreign)
    end
    for _, key in ipairs(keysOf(t)) do
        if not (type(key) == "string" and kit and (isKitKey(key) or key == "__call" or key == "__pairs")) then
            local value = rawget(t, key)
            local name = join(path, key)
            local kind = type(value)
            if kind == "function" then
                emit(name, "function", value)
            elseif kind == "table" then
                if name == "_G" then
                    -- the globals again
                elseif name == "package.loaded" then
                    loaded = value
                elseif seen[value] then
                    emit(name, "alias", value)
                else
                    seen[value] = name
                    local text = kitType(value)
                    if text and text:match("^static_class<") or foreignClass(value) then
                        entryOf[name] = emit(name, "class", value)
                    elseif text and text:match("^module<") or not text and refusesNewFields(value) then
                        entryOf[name] = emit(name, "module", value)
                    else
                        entryOf[name] = emit(name, "table", value)
                    end
                    queue[#queue + 1] = {name, value}
                end
            elseif kind == "userdata" then
                emit(name, "object", value)
            else
                emit(name, "constant", value)
            end
        end
    end
    if not kit then
        return
    end
    if kit:match("^static_class<") then
        emitFields(path, t, ".")
        local class = rawget(t, "___class")
        if type(class) == "table" then
            for _, key in ipairs(keysOf(class)) do
                local value = rawget(class, key)
                if type(key) == "string" and not isKitKey(key) and key ~= "__gc" and key ~= "__downcast" and type(value) == "function" then
                    emit(join(path, key, ":"), "method", value)
                end
            end
            emitFields(path, class, ":")
        end
    else
        emitFields(path, t, ".")
    end
end

-- Visits the table and keeps its entries, or makes it one name of kind
-- "constants" when they are all constants.
local function take(path, t)
    entries = {}
    visit(path, t)
    local onlyConstants = #entries > 0 and entryOf[path] and entryOf[path][2] ~= "class"
    for _, entry in ipairs(entries) do
        if entry[2] ~= "constant" and entry[2] ~= "read-only" then
            onlyConstants = false
        end
    end
    if onlyConstants then
        entryOf[path][2] = "constants"
        -- Its names, for the callers that check what pairs lists.
        entryOf[path][5] = entries
        return
    end
    for _, entry in ipairs(entries) do
        found[#found + 1] = entry
    end
end

seen[_G] = ""
take("", _G)
local function walkQueue(index)
    while queue[index] do
        take(queue[index][1], queue[index][2])
        index = index + 1
    end
    return index
end
local index = walkQueue(1)
if loaded then
    entries = {}
    for _, key in ipairs(keysOf(loaded)) do
        local value = rawget(loaded, key)
        -- A key that names a global too (utf8, whose global is the host's
        -- and whose package.loaded entry is Lua's own) is reached as that
        -- global, not by require.
        if type(key) == "string" and type(value) == "table" and not seen[value] and rawget(_G, key) == nil then
            seen[value] = key
            local text = kitType(value)
            local module = text and text:match("^module<") or not text and refusesNewFields(value)
            entryOf[key] = emit(key, module and "module" or "table", value)
            queue[#queue + 1] = {key, value}
        end
    end
    for _, entry in ipairs(entries) do
        found[#found + 1] = entry
    end
    walkQueue(index)
end
return found
