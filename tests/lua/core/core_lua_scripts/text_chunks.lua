-- load, loadfile and dofile take source text, and a binary chunk only when
-- string.dump gave it in this run, whole and unchanged: such a chunk loads in
-- modes "b" and "bt" (and by every loader), while bytes from elsewhere (a
-- dump without its seal, as another compiler writes one) or changed in any
-- byte (which Lua would run as they are and so corrupt the heap) are refused
-- with a Lua error. The modes are Lua's: "t" refuses any binary chunk, "b"
-- any text.
local unsealed = "bad binary chunk: only a function that string.dump gave in this run can be loaded"
local textInB = "attempt to load a text chunk (mode is 'b')"
local binaryInT = "attempt to load a binary chunk (mode is 't')"
local function double(a) return (a or 1) * 2 end
local binary = string.dump(double)
local stripped = string.dump(double, true)
-- The dump as Lua writes it, without the seal after it.
local foreign = binary:sub(1, #binary - 8)
local damaged = {binary:sub(1, #binary // 2), binary .. "x", foreign}
for _, at in ipairs({2, 13, 20, 40, #binary // 2, #binary - 10, #binary - 3, #binary}) do
    damaged[#damaged + 1] = binary:sub(1, at - 1) .. string.char((binary:byte(at) + 77) % 256) .. binary:sub(at + 1)
end

local function refusedLoad(refusal, ...)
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
local binaryFile, textFile, foreignFile = fileOf(binary), fileOf("return 7, ..."), fileOf(foreign)

local cases = {
    {"a dump starts as Lua's", function() assert(binary:sub(1, 4) == "\27Lua") end},
    {"a whole dump", function() assert(load(binary)(4) == 8) end},
    {"a stripped dump", function() assert(load(stripped, "=s", "b")(5) == 10) end},
    {"mode b", function() assert(load(binary, "=x", "b")() == 2) end},
    {"mode bt with an environment", function()
        local f = load(string.dump(function() return x end), "=x", "bt", {x = 9})
        assert(f() == 9)
    end},
    {"a dump of a dump's function", function() assert(load(string.dump(load(binary)))(3) == 6) end},
    {"mode t refuses a dump", function() refusedLoad(binaryInT, binary, "=x", "t") end},
    {"mode b refuses text", function() refusedLoad(textInB, "return 1", "=x", "b") end},
    {"from a reader function", function()
        local i = 0
        local f = load(function()
            i = i + 1
            return binary:sub((i - 1) * 10 + 1, i * 10)
        end)
        assert(f(21) == 42)
    end},
    {"a C function", function() expect_error(function() string.dump(print) end, "unable to dump given function") end},
    {"loadfile", function() assert(loadfile(binaryFile, "b")(1) == 2) end},
    {"loadfile mode t", function()
        local chunk, message = loadfile(binaryFile, "t")
        assert(chunk == nil and message:find(binaryInT, 1, true), message)
    end},
    {"dofile", function() assert(dofile(binaryFile) == 2) end},
    {"loadfile of foreign bytes", function()
        local chunk, message = loadfile(foreignFile)
        assert(chunk == nil and message:find(unsealed, 1, true), message)
    end},
    {"dofile of foreign bytes", function() expect_error(function() dofile(foreignFile) end, unsealed) end},
    {"a missing file", function()
        local chunk, message = loadfile("/no/such/file.lua")
        assert(chunk == nil and message == "cannot open /no/such/file.lua: No such file or directory", message)
    end},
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
    cases[#cases + 1] = {"damaged bytes " .. i, function() refusedLoad(unsealed, bytes, "=damaged", "b") end}
end

local failures = {}
for _, case in ipairs(cases) do
    local ok, message = pcall(case[2])
    if not ok then failures[#failures + 1] = case[1] .. ": " .. tostring(message) end
end
os.remove(binaryFile)
os.remove(textFile)
os.remove(foreignFile)
assert(#failures == 0, table.concat(failures, "\n"))
