-- load, loadfile and dofile take source text only: a precompiled chunk,
-- whole or with bytes changed (which Lua would run as they are and so
-- corrupt the heap), is refused with Lua's own error whatever mode the
-- script asks for, and source text loads as before.
local refusal = "attempt to load a binary chunk (mode is 't')"
local binary = string.dump(function(a) return (a or 1) * 2 end)
local damaged = {binary:sub(1, #binary // 2)}
for _, at in ipairs({13, 20, 40, #binary // 2, #binary - 3}) do
    damaged[#damaged + 1] = binary:sub(1, at - 1) .. string.char((binary:byte(at) + 77) % 256) .. binary:sub(at + 1)
end

local function refusedLoad(...)
    local chunk, message = load(...)
    assert(chunk == nil, "loaded")
    assert(message:find(refusal, 1, true), message)
end

local function fileOf(bytes)
    local path = os.tmpname()
    local file = assert(io.open(path, "wb"))
    file:write(bytes)
    file:close()
    return path
end
local binaryFile, textFile = fileOf(binary), fileOf("return 7, ...")

local cases = {
    {"a whole chunk", function() refusedLoad(binary) end},
    {"mode b", function() refusedLoad(binary, "=x", "b") end},
    {"mode bt with an environment", function() refusedLoad(binary, "=x", "bt", {}) end},
    {"from a reader function", function()
        local given = false
        refusedLoad(function()
            if given then return nil end
            given = true
            return binary
        end)
    end},
    {"loadfile", function()
        local chunk, message = loadfile(binaryFile, "b")
        assert(chunk == nil and message:find(refusal, 1, true), message)
    end},
    {"dofile", function() expect_error(function() dofile(binaryFile) end, refusal) end},
    {"text", function() assert(load("return 1 + ...")(2) == 3) end},
    {"text with an environment", function() assert(load("return x", "=env", "t", {x = 5})() == 5) end},
    {"text from a reader", function()
        local parts, i = {"return ", "42"}, 0
        assert(load(function() i = i + 1 return parts[i] end)() == 42)
    end},
    {"text that does not compile", function()
        local chunk, message = load("x = = 1", "=bad")
        assert(chunk == nil and message:find("unexpected symbol", 1, true), message)
    end},
    {"a text file", function()
        local a, b = loadfile(textFile)(3)
        assert(a == 7 and b == 3)
        assert(dofile(textFile) == 7)
    end},
}
for i, bytes in ipairs(damaged) do
    cases[#cases + 1] = {"damaged bytes " .. i, function() refusedLoad(bytes, "=damaged", "b") end}
end

local failures = {}
for _, case in ipairs(cases) do
    local ok, message = pcall(case[2])
    if not ok then failures[#failures + 1] = case[1] .. ": " .. tostring(message) end
end
os.remove(binaryFile)
os.remove(textFile)
assert(#failures == 0, table.concat(failures, "\n"))
